/*
 * Tests the Zchaff back end mainly through what it echoes to standard output and what its models
 * say. Clauses are echoed as signed literals ending in 0, while the manager below takes each
 * literal as a code of twice the variable plus one if negated. Solving keeps its outcome until
 * reset, and CHECK mode gathers negated assertions into one clause at solve time. The manager is
 * also tested alone for literals it must refuse.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "BasicError.h"
#include "CaptureStreams.h"
#include "ZchaffManager.h"
#include "ZchaffSATSolver.h"

namespace {

// A back end with the variables 1 to n, made without echo.
void addVariables(ZchaffSATSolver& s, int n)
{
    // Numbers run from 1 only on a new or just discarded solver, which is how the tests call it.
    for (int i = 0; i < n; ++i)
        s.freshVariable();
}

std::string echoOf(const std::function<void()>& body)
{
    // Captures standard output only while body runs, so solver calls made outside it add nothing
    // to the returned text.
    CaptureStream out(std::cout);
    body();
    return out.text();
}

struct EchoCase {
    const char* gate;
    std::function<void(ZchaffSATSolver&)> define;
    const char* echo;
};

TEST(ZchaffBackEnd, EchoesEveryGateClauseInOrder)
{
    // In FIND mode assertLiteral echoes the literal, then an assert line, then the unit clause it
    // adds. The gates use literals up to 9.
    const EchoCase cases[] = {
        {"and", [](ZchaffSATSolver& s) { s.defineAnd(9, 3, -4); }, "-9 3 0\n-9 -4 0\n9 -3 4 0\n"},
        {"or", [](ZchaffSATSolver& s) { s.defineOr(9, 3, 4); }, "9 -3 0\n9 -4 0\n-9 3 4 0\n"},
        {"xor", [](ZchaffSATSolver& s) { s.defineXor(9, 3, 4); }, "-9 -3 -4 0\n-9 3 4 0\n9 -3 4 0\n9 3 -4 0\n"},
        {"mux", [](ZchaffSATSolver& s) { s.defineMux(9, 2, 3, 4); },
         "-9 -2 3 0\n-9 4 2 0\n-9 4 3 0\n9 -4 -3 0\n9 2 -4 0\n9 -2 -3 0\n"},
        {"copy", [](ZchaffSATSolver& s) { s.defineCopy(9, -3); }, "-9 -3 0\n9 3 0\n"},
        {"equal", [](ZchaffSATSolver& s) { s.assertEqual(3, -4); }, "-3 -4 0\n3 4 0\n"},
        {"fix", [](ZchaffSATSolver& s) { s.fixLiteral(-6); }, "-6 0\n"},
        {"assume", [](ZchaffSATSolver& s) { s.assumeLiteral(6); }, "6 0\n"},
        {"assert", [](ZchaffSATSolver& s) { s.assertLiteral(5); }, "5 0\n assert 5;\n5 0\n"},
    };
    for (const EchoCase& c : cases) {
        ZchaffSATSolver s("p_find", FIND);
        // The variables must exist first, or the echo would also contain a report about unknown
        // ones.
        addVariables(s, 10);
        EXPECT_EQ(echoOf([&] { c.define(s); }), c.echo) << c.gate;
    }
}

TEST(ZchaffBackEnd, WideOrLeavesTheCallersArrayInTheManagersForm)
{
    ZchaffSATSolver s("p_find", FIND);
    addVariables(s, 7);
    int lits[] = {7, 3, 4, 5};
    EXPECT_EQ(echoOf([&] { s.defineBigOr(lits, 3); }), "7 -3 0\n7 -4 0\n7 -5 0\n-7 3 4 5 0\n");
    // The long clause holds -7, 3, 4 and 5. Its codes are 2 * 7 + 1 = 15, 6, 8 and 10, so the
    // array no longer holds signed literals after the call.
    EXPECT_EQ(std::vector<int>(lits, lits + 4), (std::vector<int>{15, 6, 8, 10}));
}

TEST(ZchaffBackEnd, EchoesRanges)
{
    ZchaffSATSolver s("p_find", FIND);
    EXPECT_EQ(echoOf([&] { s.labelVariables("in", 4, 3); }), "x in 4 5 6 \n");
    // An empty range prints its name alone, and its first variable is not looked at.
    EXPECT_EQ(echoOf([&] { s.labelVariables("x", -1, 0); }), "x x \n");
}

TEST(ZchaffBackEnd, NumbersVariablesFromOneAndAgainAfterDiscard)
{
    ZchaffSATSolver s("p_find", FIND);
    EXPECT_EQ(s.freshInputVariable(), 1);
    EXPECT_EQ(s.freshVariable(), 2);
    // Input and ordinary variables share one counter.
    EXPECT_EQ(s.freshInputVariable(), 3);
    EXPECT_FALSE(s.needsReencoding());
    s.discardProblem();
    EXPECT_EQ(s.freshVariable(), 1);
    // The manager restarts along with the numbering: it knows just the variable made since the
    // discard.
    EXPECT_EQ(s.getManager().variableCount(), 1);
}

// The unknown variable is reported, then created, so the clause counts.
TEST(ZchaffBackEnd, UnknownVariableIsReportedAndTheClauseStillAdded)
{
    ZchaffSATSolver s("p_find", FIND);
    addVariables(s, 10);
    int clause[] = {3, 12};
    EXPECT_EQ(echoOf([&] { s.echoAndAddClause(clause, 2); }), "3 12  INCORRECT STUFF 10  12  1\n0\n");
    // Creating variable 12 also fills the gap at 11, so the count goes from 10 to 12.
    EXPECT_EQ(s.getManager().variableCount(), 12);
    // With 3 false, the clause (3 or 12) can hold only through 12. That proves the clause was
    // added despite the report.
    echoOf([&] { s.fixLiteral(-3); });
    ASSERT_EQ(s.solve(), SATISFIABLE);
    // This back end reports false as 0.
    EXPECT_EQ(s.modelValue(3), 0);
    EXPECT_EQ(s.modelValue(12), 1);
}

TEST(ZchaffBackEnd, CheckModeCollectsNegatedAssertionsIntoOneClause)
{
    ZchaffSATSolver s("p_check", CHECK);
    addVariables(s, 8);
    // In CHECK mode the assertion is echoed but no clause is added yet. The clause, with both
    // signs flipped, appears when solve runs.
    EXPECT_EQ(echoOf([&] { s.assertLiteral(5); }), "5 0\n");
    echoOf([&] { s.assertLiteral(-8); });
    EXPECT_EQ(echoOf([&] { EXPECT_EQ(s.solve(), SATISFIABLE); }), "-5 8 0\n");
    EXPECT_TRUE(s.modelValue(5) == 0 || s.modelValue(8) == 1);
}

// The collected literals stay the system's own: a second solve without
// reset echoes the same clause again instead of the manager's codes.
TEST(ZchaffBackEnd, SecondSolveWithoutResetEchoesTheSameClause)
{
    ZchaffSATSolver s("p_check", CHECK);
    addVariables(s, 8);
    echoOf([&] {
        s.assertLiteral(5);
        s.assertLiteral(-8);
    });
    EXPECT_EQ(echoOf([&] { s.solve(); }), "-5 8 0\n");
    EXPECT_EQ(echoOf([&] { s.solve(); }), "-5 8 0\n");
    // Manager codes mistaken for literals would name larger variables and create them, so the
    // count must stay at 8.
    EXPECT_EQ(s.getManager().variableCount(), 8);
}

TEST(ZchaffBackEnd, NothingAssertedIsUnsatisfiableToCheckAndSatisfiableToFind)
{
    ZchaffSATSolver check("p_check", CHECK);
    addVariables(check, 2);
    // With no collected literals the clause is empty, echoed as a lone 0, and cannot be satisfied.
    EXPECT_EQ(echoOf([&] { EXPECT_EQ(check.solve(), UNSATISFIABLE); }), "0\n");
    ZchaffSATSolver find("p_find", SolverMode(2));
    addVariables(find, 2);
    EXPECT_EQ(find.solve(), SATISFIABLE);
}

TEST(ZchaffBackEnd, OutcomeIsKeptUntilReset)
{
    ZchaffSATSolver s("p_find", FIND);
    addVariables(s, 2);
    std::string echo = echoOf([&] {
        // Variable 1 is defined as 2 and 2, so asserting it makes both true.
        s.defineAnd(1, 2, 2);
        s.assertLiteral(1);
        ASSERT_EQ(s.solve(), SATISFIABLE);
        EXPECT_EQ(s.modelValue(1), 1);
        EXPECT_EQ(s.modelValue(2), 1);
        s.fixLiteral(-2);
        // The added fact contradicts the model, but the stored outcome is returned until reset
        // clears it.
        EXPECT_EQ(s.solve(), SATISFIABLE);
        s.reset();
        // After reset there is no model and values read as -1, distinct from 0 for false.
        EXPECT_EQ(s.modelValue(1), -1);
        EXPECT_EQ(s.solve(), UNSATISFIABLE);
    });
    EXPECT_FALSE(echo.empty());
}

// The solver is told about no branching exclusion: all variables excluded
// must still give UNSATISFIABLE for a contradiction among them.
TEST(ZchaffBackEnd, ExclusionFromBranchingIsRecordedAndKeepsAnswersSound)
{
    ZchaffSATSolver s("p_find", FIND);
    addVariables(s, 3);
    for (int v = 1; v <= 3; ++v)
        s.excludeFromBranching(v);
    EXPECT_TRUE(s.getManager().branchingDisabled(2));
    echoOf([&] {
        s.defineXor(3, 1, 2);
        // Asserting 3 demands that 1 and 2 differ, while the next call demands that they are
        // equal.
        s.assertLiteral(3);
        s.assertEqual(1, 2);
        EXPECT_EQ(s.solve(), UNSATISFIABLE);
    });
}

TEST(ZchaffBackEnd, RetractingAGroupAndCompactingKeepEveryClause)
{
    ZchaffSATSolver find("p_find", FIND);
    addVariables(find, 1);
    ZchaffSATSolver check("p_check", CHECK);
    addVariables(check, 1);
    echoOf([&] {
        find.fixLiteral(-1);
        // Neither retracting a group nor compacting may remove the clause (-1), so asserting 1
        // afterwards must contradict it.
        find.retractClauseGroup(0);
        find.retractClauseGroup(3);
        find.compactDatabase();
        find.assertLiteral(1);
        EXPECT_EQ(find.solve(), UNSATISFIABLE);
        check.assertLiteral(1);
        check.compactDatabase();
        // Had the collected literal survived, the clause (-1) would be satisfiable by setting 1 to
        // false. Dropping it leaves the empty clause.
        EXPECT_EQ(check.solve(), UNSATISFIABLE) << "compaction drops the collected literals";
    });
}

TEST(ZchaffBackEnd, PrintsSixteenStatisticsLines)
{
    ZchaffSATSolver s("p_find", FIND);
    addVariables(s, 3);
    echoOf([&] {
        // The and gate gives three clauses with 2 + 2 + 3 = 7 literals, and the assertion adds one
        // unit clause. Hence the 4 clauses and 8 literals expected below.
        s.defineAnd(3, 1, -2);
        s.assertLiteral(3);
        s.solve();
    });
    std::istringstream text(echoOf([&] { s.printStats('f'); }));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    const std::vector<std::string> labels = {
        "f# Random Seed Used\t\t\t\t",
        "f# Max Decision Level\t\t\t\t0",
        "f# Num. of Decisions\t\t\t\t",
        "f# ( Stack + Vsids + Shrinking Decisions )\t\t0f#  + ",
        "f# Original Num Variables\t\t\t\t3",
        "f# Original Num Clauses\t\t\t\t4",
        "f# Original Num Literals\t\t\t\t8",
        "f# Added Conflict Clauses\t\t\t\t",
        "f# Num of Shrinkings\t\t\t\t0",
        "f# Deleted Conflict Clauses\t\t\t0",
        "f# Deleted Clauses\t\t\t\t\t0",
        "f# Added Conflict Literals\t\t\t\t",
        "f# Deleted (Total) Literals\t\t\t0",
        "f# Number of Implication\t\t\t\t",
        "f# Total Memory\t\t\t\t\t0",
        "f# Total Run Time\t\t\t\t\t",
    };
    ASSERT_EQ(lines.size(), labels.size());
    // Labels are compared as prefixes, since run time and search counts may vary. The lines for
    // variables, clauses and literals are then compared in full.
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].rfind(labels[i], 0), 0u) << lines[i];
    EXPECT_EQ(lines[3].substr(lines[3].size() - 4), " + 0");
    EXPECT_EQ(lines[4], labels[4]);
    EXPECT_EQ(lines[5], labels[5]);
    EXPECT_EQ(lines[6], labels[6]);
}

TEST(ZchaffManagerLayer, RejectsLiteralsOfUnknownVariables)
{
    ZchaffManager m;
    EXPECT_EQ(m.addVariable(), 1);
    // With variable 1 as the only one, the valid codes are 2 and 3. Code 4 means variable 2, code
    // 1 means variable 0, and a negative code is no literal at all.
    const int bad[][1] = {{4}, {1}, {-2}};
    for (const auto& clause : bad) {
        CaptureStream err(std::cerr);
        EXPECT_THROW(m.addClause(clause, 1), BasicError) << clause[0];
    }
    // Code 3 is 2 * 1 + 1, the negation of variable 1, so its value must be false.
    const int good[] = {3};
    m.addClause(good, 1);
    ASSERT_EQ(m.solve(), SATISFIABLE);
    EXPECT_EQ(m.variableValue(1), 0);
    // A variable the manager does not know reads as -1 instead of raising an error.
    EXPECT_EQ(m.variableValue(2), -1);
}

}  // namespace
