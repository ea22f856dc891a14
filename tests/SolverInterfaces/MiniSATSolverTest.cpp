/*
 * Exercises the MiniSat back end directly, from gate definitions to statistics output. Gates are
 * compared with plain boolean functions over their whole truth tables. Other tests follow the life
 * of a problem: variables are created before literals name them, solve comes before model values
 * are read, reset keeps clauses and numbering, and discardProblem starts again. The difference
 * between constraining assertions and collected, negated ones in CHECK mode runs through many of
 * the cases.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "CaptureStreams.h"
#include "ErrorCapture.h"
#include "MiniSATSolver.h"
#include "VarRegistry.h"

namespace {

// A gate under test, paired with the boolean function it has to compute. Some definitions negate
// an input, so value includes that negation as well.
struct Gate {
    const char* name;
    int arity;
    std::function<void(MiniSATSolver&, int x, const std::vector<int>& in)> define;
    std::function<bool(const std::vector<bool>&)> value;
};

// Solves the gate with its inputs fixed to values and, when forceOutput is
// not 0, its output fixed to that literal's sign.
SolverResult solveGate(const Gate& g, const std::vector<bool>& values, int forceOutput, int* output)
{
    // A new solver for each call keeps the fixed inputs of one truth table row from contradicting
    // the next.
    MiniSATSolver s("gate", FIND);
    std::vector<int> in;
    for (int i = 0; i < g.arity; ++i)
        in.push_back(s.freshVariable());
    const int x = s.freshVariable();
    g.define(s, x, in);
    for (int i = 0; i < g.arity; ++i)
        s.fixLiteral(values[i] ? in[i] : -in[i]);
    if (forceOutput != 0)
        s.fixLiteral(forceOutput > 0 ? x : -x);
    const SolverResult r = s.solve();
    *output = s.modelValue(x);
    return r;
}

// Each row is solved twice. Leaving the output free must yield the expected value, and forcing the
// opposite value must be unsatisfiable. Together these show that the clauses determine the output
// fully without ruling out a legal input row.
TEST(MiniSATSolver, GatesComputeTheirFunctionAndNothingElse)
{
    const Gate gates[] = {
        {"mux", 3, [](MiniSATSolver& s, int x, const std::vector<int>& in) { s.defineMux(x, in[0], in[1], in[2]); },
         [](const std::vector<bool>& v) { return v[0] ? v[1] : v[2]; }},
        {"xor", 2, [](MiniSATSolver& s, int x, const std::vector<int>& in) { s.defineXor(x, in[0], in[1]); },
         [](const std::vector<bool>& v) { return v[0] != v[1]; }},
        {"or", 2, [](MiniSATSolver& s, int x, const std::vector<int>& in) { s.defineOr(x, in[0], -in[1]); },
         [](const std::vector<bool>& v) { return v[0] || !v[1]; }},
        {"and", 2, [](MiniSATSolver& s, int x, const std::vector<int>& in) { s.defineAnd(x, in[0], -in[1]); },
         [](const std::vector<bool>& v) { return v[0] && !v[1]; }},
        {"copy", 1, [](MiniSATSolver& s, int x, const std::vector<int>& in) { s.defineCopy(x, -in[0]); },
         [](const std::vector<bool>& v) { return !v[0]; }},
        {"bigOr", 3,
         [](MiniSATSolver& s, int x, const std::vector<int>& in) {
             int lits[] = {x, in[0], -in[1], in[2]};
             s.defineBigOr(lits, 3);
             // The array's output literal is flipped by the call, which is why it is a local copy
             // built for this one definition.
             EXPECT_EQ(lits[0], -x);
         },
         [](const std::vector<bool>& v) { return v[0] || !v[1] || v[2]; }},
    };
    for (const Gate& g : gates) {
        // Bit i of bits is input i. For bigOr, bits = 2 gives inputs (0, 1, 0), so in0 | !in1 |
        // in2 is 0, and forcing the output to 1 must fail.
        for (int bits = 0; bits < (1 << g.arity); ++bits) {
            std::vector<bool> values;
            for (int i = 0; i < g.arity; ++i)
                values.push_back((bits >> i) & 1);
            const bool expected = g.value(values);
            int output = 0;
            EXPECT_EQ(solveGate(g, values, 0, &output), SATISFIABLE) << g.name << " " << bits;
            EXPECT_EQ(output, expected ? 1 : -1) << g.name << " " << bits;
            // An unsatisfiable answer reached by search prints a line, which would clutter the
            // test output.
            CaptureStream out(std::cout);
            EXPECT_EQ(solveGate(g, values, expected ? -1 : 1, &output), UNSATISFIABLE) << g.name << " " << bits;
            // Without a model the output reads 0, neither true nor false.
            EXPECT_EQ(output, 0) << g.name << " " << bits;
        }
    }
}

TEST(MiniSATSolver, VariablesStartAtOneAndDiscardProblemRestartsThem)
{
    MiniSATSolver s("p_find", FIND);
    EXPECT_EQ(s.freshVariable(), 1);
    EXPECT_EQ(s.freshInputVariable(), 2);
    s.fixLiteral(-1);
    s.reset();
    // Numbering goes on after reset: only discardProblem takes it back to 1.
    EXPECT_EQ(s.freshVariable(), 3);
    s.discardProblem();
    EXPECT_EQ(s.freshVariable(), 1);
    // The fact about variable 1 went with the old problem.
    s.fixLiteral(1);
    EXPECT_EQ(s.solve(), SATISFIABLE);
    // Name and mode belong to the solver rather than to the problem, so they survive the discard.
    EXPECT_EQ(s.name, "p_find");
    EXPECT_FALSE(s.negateAssertions);
}

TEST(MiniSATSolver, NothingAssertedIsSatisfiableInFindAndUnsatisfiableInCheck)
{
    // The third solver has a mode value that is neither FIND nor CHECK, and it must behave like
    // FIND.
    MiniSATSolver find("p_find", FIND), check("p_check", CHECK), other("p", SolverMode(2));
    for (MiniSATSolver* s : {&find, &check, &other}) {
        const int a = s->freshVariable(), b = s->freshVariable();
        // A definition alone is not an assertion, so CHECK mode still has nothing to break.
        s->defineAnd(a, b, b);
    }
    EXPECT_EQ(find.solve(), SATISFIABLE);
    EXPECT_EQ(check.solve(), UNSATISFIABLE);
    EXPECT_EQ(other.solve(), SATISFIABLE);
    EXPECT_TRUE(check.negateAssertions);
    EXPECT_FALSE(other.negateAssertions);
}

TEST(MiniSATSolver, FindModeAssertionsAreConstraints)
{
    for (SolverMode mode : {FIND, SolverMode(2)}) {
        MiniSATSolver s("p", mode);
        const int a = s.freshVariable(), b = s.freshVariable(), x = s.freshVariable();
        // With a false, x = a ^ b reduces to b, so the equality holds, and asserting x makes both
        // b and x true.
        s.defineXor(x, a, b);
        s.assertLiteral(x);
        s.assertLiteral(-a);
        s.assertEqual(b, x);
        ASSERT_EQ(s.solve(), SATISFIABLE);
        EXPECT_EQ(s.modelValue(a), -1);
        EXPECT_EQ(s.modelValue(b), 1);
        EXPECT_EQ(s.modelValue(x), 1);
    }
}

TEST(MiniSATSolver, CheckModeModelBreaksAtLeastOneAssertion)
{
    MiniSATSolver s("p_check", CHECK);
    const int a = s.freshVariable(), b = s.freshVariable();
    s.assertLiteral(a);
    s.assertLiteral(b);
    ASSERT_EQ(s.solve(), SATISFIABLE);
    // Either assertion may be the broken one, so the test accepts any model in which a and b are
    // not both true.
    EXPECT_TRUE(s.modelValue(a) != 1 || s.modelValue(b) != 1);

    // Definitions that force both assertions true leave no counterexample.
    MiniSATSolver forced("p_check", CHECK);
    const int t = forced.freshVariable(), c = forced.freshVariable(), d = forced.freshVariable();
    forced.fixLiteral(t);
    forced.defineCopy(c, t);
    // With t fixed, c copies 1 and d = c | !t is also 1, so neither assertion can fail.
    forced.defineOr(d, c, -t);
    forced.assertLiteral(c);
    forced.assertLiteral(d);
    EXPECT_EQ(forced.solve(), UNSATISFIABLE);
}

TEST(MiniSATSolver, CheckModeAssertEqualCollectsTheXorOfBothSides)
{
    MiniSATSolver s("p_check", CHECK);
    const int a = s.freshVariable(), b = s.freshVariable();
    // Fixing a leaves one way to break the equality: b must be false, which makes the collected
    // xor true.
    s.fixLiteral(a);
    s.assertEqual(a, b);
    // assertEqual made the xor variable 3 itself.
    EXPECT_EQ(s.freshVariable(), 4);
    ASSERT_EQ(s.solve(), SATISFIABLE);
    EXPECT_EQ(s.modelValue(b), -1);
    EXPECT_EQ(s.modelValue(3), 1);
}

TEST(MiniSATSolver, TheCheckClauseStaysAfterSolveWhileResetDropsTheCollection)
{
    MiniSATSolver s("p_check", CHECK);
    const int a = s.freshVariable();
    s.assertLiteral(a);
    // Solving in CHECK mode adds a permanent clause made of the negated assertions, here (-a).
    // Reset empties the collection but not the clause database.
    ASSERT_EQ(s.solve(), SATISFIABLE);
    EXPECT_EQ(s.modelValue(a), -1);
    s.reset();
    // The clause (-a) stays; the empty collection now adds the empty clause.
    const int b = s.freshVariable();
    s.assertLiteral(b);
    ASSERT_EQ(s.solve(), SATISFIABLE);
    EXPECT_EQ(s.modelValue(a), -1);
    EXPECT_EQ(s.modelValue(b), -1);
    s.reset();
    // Nothing was asserted since the last reset, so the clause added here is empty and the problem
    // can no longer be satisfied.
    EXPECT_EQ(s.solve(), UNSATISFIABLE);

    // Discarding is what makes the solver usable again after the empty clause.
    s.discardProblem();
    const int c = s.freshVariable();
    s.assertLiteral(-c);
    ASSERT_EQ(s.solve(), SATISFIABLE);
    // The assertion was -c, so breaking it means c is true.
    EXPECT_EQ(s.modelValue(c), 1);
}

TEST(MiniSATSolver, ContradictingFactsAnswerUnsatisfiableWithoutSearch)
{
    MiniSATSolver s("p", FIND);
    const int v = s.freshVariable();
    s.fixLiteral(v);
    s.fixLiteral(-v);
    CaptureStream out(std::cout);
    EXPECT_EQ(s.solve(), UNSATISFIABLE);
    // The clash shows up while facts are added, before any search, so the line printed after a
    // failed search is absent.
    EXPECT_EQ(out.text(), "");
    // Once inconsistent, the solver ignores further clauses.
    s.fixLiteral(v);
    EXPECT_EQ(s.solve(), UNSATISFIABLE);
    EXPECT_EQ(s.modelValue(v), 0);
}

TEST(MiniSATSolver, UnsatisfiableFoundBySearchPrintsNotOkay)
{
    MiniSATSolver s("p", FIND);
    const int a = s.freshVariable(), b = s.freshVariable();
    for (int sa : {1, -1})
        for (int sb : {1, -1}) {
            // The four sign combinations exclude the four assignments of a and b: (a, -b), for
            // instance, rules out a = 0 with b = 1. No clause is a unit, so adding them exposes no
            // conflict and solve has to search.
            int clause[] = {sa * a, sb * b};
            s.addIntClause(clause, 2);
        }
    CaptureStream out(std::cout);
    EXPECT_EQ(s.solve(), UNSATISFIABLE);
    EXPECT_EQ(out.text(), " NOT OKAY2 \n");
}

TEST(MiniSATSolver, UnknownVariablesAreErrorsAndReadAsZero)
{
    MiniSATSolver s("p", CHECK);
    const int a = s.freshVariable();
    // A literal is valid when its absolute value names an existing variable. Only variable 1
    // exists here, so 2, 3, 5 and 0 are refused.
    EXPECT_EQ(basicErrorLine([&] { s.fixLiteral(-2); }), "Error: literal -2 names no variable of the solver");
    EXPECT_EQ(basicErrorLine([&] { s.defineAnd(a, a, 5); }), "Error: literal 5 names no variable of the solver");
    EXPECT_EQ(basicErrorLine([&] { s.assertLiteral(3); }), "Error: literal 3 names no variable of the solver");
    EXPECT_EQ(basicErrorLine([&] { s.fixLiteral(0); }), "Error: literal 0 names no variable of the solver");
    EXPECT_EQ(s.modelValue(a), 0);
    s.assertLiteral(-a);
    // The refused calls must leave the solver usable: the one accepted assertion, -a, can still be
    // broken by a = 1.
    ASSERT_EQ(s.solve(), SATISFIABLE);
    EXPECT_EQ(s.modelValue(a), 1);
    // Unlike the calls that take literals, reading an unknown variable gives 0 without an error.
    // The value 2 is the first number past the last variable.
    for (int bad : {0, -1, 2, 1000})
        EXPECT_EQ(s.modelValue(bad), 0) << bad;
}

TEST(MiniSATSolver, PrintStatsWritesNineTaggedLines)
{
    MiniSATSolver s("p", FIND);
    const int a = s.freshVariable(), b = s.freshVariable(), c = s.freshVariable();
    s.defineXor(c, a, b);
    s.fixLiteral(c);
    ASSERT_EQ(s.solve(), SATISFIABLE);
    CaptureStream out(std::cout);
    s.printStats('f');
    std::istringstream text(out.text());
    const char* labels[] = {
        "# assigns                : ", "# clauses                : ", "# learnts                : ",
        "# restarts              : ", "# conflicts             : ", "# decisions             : ",
        "# propagations          : ", "# inspects              : ", "# conflict literals     : ",
    };
    std::string line;
    for (const char* label : labels) {
        ASSERT_TRUE(std::getline(text, line)) << label;
        const std::string prefix = std::string("f") + label;
        ASSERT_EQ(line.substr(0, prefix.size()), prefix);
        const std::string value = line.substr(prefix.size());
        EXPECT_FALSE(value.empty()) << line;
        // Holds in two cases: the value is digits to the end, so both searches return npos, or the
        // digits run straight into four spaces before further text.
        EXPECT_EQ(value.find_first_not_of("0123456789"), value.find("    ")) << line;
    }
    // The variable still holds the ninth line after the loop, so this checks the ending of the
    // conflict literals line.
    EXPECT_EQ(line.substr(line.size() - 3), " % ");
    EXPECT_FALSE(std::getline(text, line));
    EXPECT_NE(out.text().find("f# inspects              : 0\n"), std::string::npos);
}

TEST(MiniSATSolver, RegistryOverMiniSatKeepsGuardsOneHot)
{
    MiniSATSolver s("p", FIND);
    VarRegistry dir(s);
    // The true literal is created and fixed before the registry builds its guards.
    dir.trueLiteral = dir.freshVars(1);
    s.fixLiteral(dir.trueLiteral);
    dir.declareRange("in", 3);
    std::vector<int> bits;
    for (int i = 0; i < 3; ++i)
        bits.push_back(dir.varId("in", i));
    std::vector<std::pair<int, int>> pairs;
    dir.BooleanToCNF1(bits, 3, pairs);
    // in = 5, bit 0 first.
    s.fixLiteral(bits[0]);
    s.fixLiteral(-bits[1]);
    s.fixLiteral(bits[2]);
    ASSERT_EQ(s.solve(), SATISFIABLE);
    ASSERT_EQ(pairs.size(), 8u);
    // Each of the eight values has its own guard. Bits (1, 0, 1) read lowest first give 1 + 4 = 5,
    // so just that guard may be true.
    for (const auto& [value, guard] : pairs)
        EXPECT_EQ(s.modelValue(guard), value == 5 ? 1 : -1) << value;
}

}  // namespace
