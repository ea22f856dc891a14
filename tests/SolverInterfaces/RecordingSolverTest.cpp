#include <gtest/gtest.h>

#include "RecordingSolver.h"

namespace {

using Lines = std::vector<std::string>;

TEST(RecordingSolver, LogsEveryCallAsOneLine)
{
    RecordingSolver rec(CHECK, "p_check");
    EXPECT_TRUE(rec.negateAssertions);
    EXPECT_EQ(rec.name, "p_check");
    const int v = rec.freshVariable();
    // The argument is evaluated before the call, so the log shows the new variable 2 ahead of the
    // label.
    rec.labelVariables("in", rec.freshInputVariable(), 1);
    rec.defineMux(5, 1, -2, 3);
    rec.defineXor(5, 1, 2);
    rec.defineOr(5, 1, 2);
    rec.defineAnd(5, -1, 2);
    rec.defineCopy(5, -1);
    int lits[] = {6, 1, 2, 3};
    rec.defineBigOr(lits, 3);
    rec.assertEqual(1, -2);
    rec.fixLiteral(-v);
    rec.assertLiteral(2);
    rec.excludeFromBranching(3);
    EXPECT_FALSE(rec.needsReencoding());
    rec.retractClauseGroup(2);
    EXPECT_EQ(rec.solve(), SATISFIABLE);
    // A variable without a set value reads as -1, even after a satisfiable answer.
    EXPECT_EQ(rec.modelValue(1), -1);
    rec.reset();
    rec.compactDatabase();
    rec.printStats('c');
    rec.discardProblem();
    // The array's first literal is negated as in the clause back ends, yet the log line shows 6,
    // the value passed in.
    EXPECT_EQ(lits[0], -6);
    EXPECT_EQ(rec.log(), (Lines{
        "freshVariable -> 1", "freshInputVariable -> 2", "labelVariables in 2 1",
        "defineMux 5 1 -2 3", "defineXor 5 1 2", "defineOr 5 1 2", "defineAnd 5 -1 2", "defineCopy 5 -1",
        "defineBigOr 6 1 2 3", "assertEqual 1 -2", "fixLiteral -1", "assertLiteral 2",
        "excludeFromBranching 3", "needsReencoding -> false", "retractClauseGroup 2", "solve -> SATISFIABLE",
        "modelValue 1 -> -1", "reset", "compactDatabase", "printStats c", "discardProblem",
    }));
    EXPECT_EQ(rec.logOf("defineOr"), Lines{"defineOr 5 1 2"});
    // Filtering out the other method names must leave the solve line alone.
    EXPECT_EQ(rec.logExcept({"freshVariable", "freshInputVariable", "labelVariables", "defineMux", "defineXor",
                             "defineOr", "defineAnd", "defineCopy", "defineBigOr", "assertEqual", "fixLiteral",
                             "assertLiteral", "excludeFromBranching", "needsReencoding", "retractClauseGroup",
                             "modelValue", "reset", "compactDatabase", "printStats", "discardProblem"}),
              Lines{"solve -> SATISFIABLE"});
}

TEST(RecordingSolver, NumbersVariablesAsConfigured)
{
    RecordingSolver rec(FIND, "p", 2);
    EXPECT_EQ(rec.freshVariable(), 2);
    EXPECT_EQ(rec.freshInputVariable(), 3);
    rec.setVariableStep(3);
    // The new step applies after the number is handed out: this call returns 4 and the next number
    // becomes 4 + 3 = 7.
    EXPECT_EQ(rec.freshVariable(), 4);
    EXPECT_EQ(rec.nextVariable(), 7);
    rec.discardProblem();
    EXPECT_EQ(rec.freshVariable(), 2);
    rec.setNeedsReencoding(true);
    EXPECT_TRUE(rec.needsReencoding());
}

TEST(RecordingSolver, SolveAnswersTheScriptThenTheHandlerThenTheDefault)
{
    RecordingSolver rec;
    rec.setModelValue(4, 1);
    rec.queueSolve(UNSATISFIABLE);
    rec.queueSolve(SATISFIABLE, {{1, 1}, {2, -1}});
    // A result with no name is logged as its number.
    rec.queueSolve(SolverResult(7));
    EXPECT_EQ(rec.solve(), UNSATISFIABLE);
    // The value set for variable 4 before solving is gone once a queued answer without a model has
    // been used.
    EXPECT_EQ(rec.modelValue(4), -1);
    EXPECT_EQ(rec.solve(), SATISFIABLE);
    EXPECT_EQ(rec.modelValue(1), 1);
    EXPECT_EQ(rec.modelValue(2), -1);
    EXPECT_EQ(rec.solve(), SolverResult(7));

    // The three queued answers are used up and no handler is set, so the default decides.
    rec.defaultResult = MEM_OUT;
    EXPECT_EQ(rec.solve(), MEM_OUT);
    rec.setSolveHandler([](RecordingSolver& r) {
        r.setModelValue(9, r.solveCount());
        return TIME_LIMIT;
    });
    EXPECT_EQ(rec.solve(), TIME_LIMIT);
    // The count includes the solve in progress: three queued, one default, then this fifth one.
    EXPECT_EQ(rec.modelValue(9), 5);
    EXPECT_EQ(rec.logOf("solve"), (Lines{"solve -> UNSATISFIABLE", "solve -> SATISFIABLE", "solve -> 7",
                                         "solve -> MEM_OUT", "solve -> TIME_LIMIT"}));
    rec.clearModel();
    EXPECT_EQ(rec.modelValue(9), -1);
    rec.clearLog();
    EXPECT_EQ(rec.log(), Lines{});
}

}  // namespace
