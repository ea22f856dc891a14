/*
 * Checks that createSolver turns a solver kind into the matching back end, writes one line naming
 * the choice to std::cout and sets the solver's name and mode. The first two tests run in a
 * fixture built on AbcTest, while the last one is a plain test that handles ABC's global state
 * itself. Because that state is shared by the whole process, the last test clears it first and
 * drops its solvers before stopping it.
 */
#include <gtest/gtest.h>

#include <string>

#include "ABCSATSolver.h"
#include "AbcState.h"
#include "AbcTestEnvironment.h"
#include "CaptureStreams.h"
#include "MiniSATSolver.h"
#include "ZchaffSATSolver.h"
#include "createSolver.h"

namespace {

class BackEndFactory : public AbcTest {};

TEST_F(BackEndFactory, EachKindGivesItsBackEndAndItsLine)
{
    struct Case {
        SolverKind kind;
        SolverMode mode;
        const char* name;
        const char* line;
    };
    // ABC and ABCLIGHT share the ABCSATSolver class and differ in the prover mode, 1 against 0;
    // CHECK, unlike FIND, negates the assertions.
    const Case cases[] = {
        {MINI, FIND, "sum_find", "sum_find = MINI\n"},
        {ZCHAFF, CHECK, "sum_check", "sum_check = ZCHAFF\n"},
        {ABC, FIND, "p_find", "p_find = ABC\n"},
        {ABCLIGHT, CHECK, "p_check", "p_check = ABC LIGHT\n"},
    };
    for (const Case& c : cases) {
        // A fresh capture per case keeps the lines of earlier cases out of the comparison.
        CaptureStream out(std::cout);
        std::unique_ptr<SATSolver> solver = createSolver(c.kind, c.mode, c.name);
        ASSERT_NE(solver, nullptr) << c.line;
        EXPECT_EQ(out.text(), c.line);
        EXPECT_EQ(solver->name, c.name);
        EXPECT_EQ(solver->negateAssertions, c.mode == CHECK) << c.line;
        auto* abc = dynamic_cast<ABCSATSolver*>(solver.get());
        EXPECT_EQ(abc != nullptr, c.kind == ABC || c.kind == ABCLIGHT) << c.line;
        if (abc) {
            EXPECT_EQ(abc->getProverMode(), c.kind == ABC ? 1 : 0);
        }
        EXPECT_EQ(dynamic_cast<ZchaffSATSolver*>(solver.get()) != nullptr, c.kind == ZCHAFF) << c.line;
        EXPECT_EQ(dynamic_cast<MiniSATSolver*>(solver.get()) != nullptr, c.kind == MINI) << c.line;
    }
}

TEST_F(BackEndFactory, UnknownKindGivesNullAndWritesNothing)
{
    CaptureStream out(std::cout);
    EXPECT_EQ(createSolver(SolverKind(7), FIND, "p_find"), nullptr);
    EXPECT_EQ(createSolver(SolverKind(-1), CHECK, "p_check"), nullptr);
    EXPECT_EQ(out.text(), "");
}

// A run without an ABC back end never pays for ABC's global state: only
// the first ABC back end starts it, and the stop takes effect once.
TEST(AbcGlobalState, OnlyAnAbcBackEndStartsIt)
{
    // An earlier test in the same process may have left ABC running, which would break the first
    // check below.
    stopAbc();
    CaptureStream out(std::cout);
    std::unique_ptr<SATSolver> mini = createSolver(MINI, FIND, "p_find");
    std::unique_ptr<SATSolver> zchaff = createSolver(ZCHAFF, CHECK, "p_check");
    EXPECT_FALSE(abcStarted());
    std::unique_ptr<SATSolver> light = createSolver(ABCLIGHT, CHECK, "q_check");
    EXPECT_TRUE(abcStarted());
    std::unique_ptr<SATSolver> prover = createSolver(ABC, FIND, "q_find");
    EXPECT_TRUE(abcStarted());
    light.reset();
    prover.reset();
    stopAbc();
    EXPECT_FALSE(abcStarted());
    stopAbc();
    EXPECT_FALSE(abcStarted());
}

}  // namespace
