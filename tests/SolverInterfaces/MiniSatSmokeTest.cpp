/*
 * Checks the MiniSat library without the wrapper: (a or b) together with (not a) must leave b
 * true.
 */
#include <gtest/gtest.h>

#include <minisat/core/Solver.h>

namespace {

using Minisat::lbool;

TEST(MiniSatSmoke, MiniSatSolvesTwoClauses)
{
    Minisat::Solver s;
    Minisat::Var a = s.newVar(), b = s.newVar();
    s.addClause(Minisat::mkLit(a), Minisat::mkLit(b));
    s.addClause(~Minisat::mkLit(a));
    ASSERT_TRUE(s.solve());
    EXPECT_EQ(s.modelValue(b), l_True);
    EXPECT_EQ(s.modelValue(a), l_False);
}

}  // namespace
