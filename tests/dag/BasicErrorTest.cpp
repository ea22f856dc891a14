/*
 * Checks that an error prints itself to std::cerr once, when it is constructed from a message and
 * a kind. Copying, assigning and rethrowing it must add no output. The second printed line comes
 * from the global gSourceContext, which the first test changes under a guard.
 */
#include <gtest/gtest.h>

#include "BasicError.h"
#include "CaptureStreams.h"

namespace {

struct ContextGuard {
    // Taken when the guard is created, so the guard must come before the assignment to
    // gSourceContext.
    std::string saved = gSourceContext;
    ~ContextGuard() { gSourceContext = saved; }
};

TEST(BasicError, ReportsKindMessageAndSourceContextOnConstruction)
{
    struct Case { std::string context, message, kind, expected; } cases[] = {
        {"", "No input file specified", "Error", "Error: No input file specified\n" + std::string(26, ' ') + "\n"},
        {" ", "Err", "Err", "Err: Err\n" + std::string(27, ' ') + "\n"},
        {"// line 3: here", "x", "ERROR WAS IN THE FOLLOWING NODE",
         "ERROR WAS IN THE FOLLOWING NODE: x\n" + std::string(26, ' ') + "// line 3: here\n"},
    };
    for (const Case& c : cases) {
        ContextGuard guard;
        gSourceContext = c.context;
        CaptureStream err(std::cerr);
        BasicError e(c.message, c.kind);
        EXPECT_EQ(err.text(), c.expected);
    }
}

TEST(BasicError, CopyingAndRethrowingPrintNothing)
{
    CaptureStream err(std::cerr);
    try {
        try {
            throw BasicError("once", "Error");
        } catch (BasicError& e) {
            BasicError copy(e);
            throw;
        }
    } catch (BasicError& e) {
        BasicError another = e;
        another = e;
    }
    EXPECT_EQ(err.text(), "Error: once\n" + std::string(26, ' ') + gSourceContext + "\n");
}

}  // namespace
