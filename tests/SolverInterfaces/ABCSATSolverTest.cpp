/*
 * Drives ABCSATSolver through its calls and checks answers, models, object numbers, printed lines,
 * written files and errors. A typical test takes inputs and gate variables, defines gates over
 * signed literals, asserts or fixes literals, solves and reads the model. FIND looks for values
 * that meet the assertions together, while CHECK looks for values that break at least one of them.
 * A solved network has to be reset, which keeps its constraints, or discarded, which drops them,
 * before it can be extended. The fixture shares one started ABC and one working directory among
 * the tests, which make their own solvers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ABCSATSolver.h"
#include "AbcTestEnvironment.h"
#include "BasicError.h"
#include "CaptureStreams.h"

namespace {

class AbcBackEnd : public AbcTest {};

// Values for the constructor's second argument; the tests that loop over them expect the same
// answers from both.
const int kProverModes[] = {1, 0};

// Runs body and expects a BasicError whose report names message.
template <typename Body>
void expectError(Body body, const std::string& message)
{
    // The report is read from std::cerr and not from the exception, so the capture must be in
    // place before body runs.
    CaptureStream err(std::cerr);
    EXPECT_THROW(body(), BasicError);
    // The prefix and the newline make the match cover a whole message, so a longer report that
    // merely starts with message does not pass.
    EXPECT_NE(err.text().find("Error: " + message + "\n"), std::string::npos) << err.text();
}

TEST_F(AbcBackEnd, NumbersObjectsFromTwoAndAgainAfterDiscard)
{
    ABCSATSolver s("p_find", 1, FIND);
    // Inputs and gate variables draw on one counter: the two inputs take 2 and 3, and the gate
    // variables go on with 4 and 5.
    EXPECT_EQ(s.freshInputVariable(), 2);
    EXPECT_EQ(s.freshInputVariable(), 3);
    EXPECT_EQ(s.freshVariable(), 4);
    EXPECT_EQ(s.freshVariable(), 5);
    // Old numbers are void after a discard: 2 named an input before and names a gate variable now,
    // so a caller has to encode its problem again.
    s.discardProblem();
    EXPECT_EQ(s.freshVariable(), 2);
    EXPECT_TRUE(s.needsReencoding());
}

TEST_F(AbcBackEnd, EmptyProblemIsSatisfiableToFindAndUnsatisfiableToCheck)
{
    for (int prover : kProverModes) {
        ABCSATSolver find("p_find", prover, FIND);
        find.freshInputVariable();
        EXPECT_EQ(find.solve(), SATISFIABLE) << prover;
        ABCSATSolver check("p_check", prover, CHECK);
        check.freshInputVariable();
        // CHECK needs an assertion it can break, and with none made there is no such model.
        EXPECT_EQ(check.solve(), UNSATISFIABLE) << prover;
        // The mode value 2 is expected to behave as FIND does: assertions are not negated and the
        // empty problem is satisfiable.
        ABCSATSolver other("p_find", prover, SolverMode(2));
        EXPECT_FALSE(other.negateAssertions);
        EXPECT_EQ(other.solve(), SATISFIABLE) << prover;
    }
}

TEST_F(AbcBackEnd, FindModelSatisfiesEveryAssertion)
{
    for (int prover : kProverModes) {
        ABCSATSolver s("p_find", prover, FIND);
        int a = s.freshInputVariable(), b = s.freshInputVariable(), c = s.freshInputVariable();
        int x = s.freshVariable(), y = s.freshVariable();
        s.defineXor(x, a, b);
        // The argument after the output selects: y is -a when c is true and b when c is false.
        s.defineMux(y, c, -a, b);
        s.assertLiteral(x);
        s.assertLiteral(y);
        s.assertLiteral(-c);
        ASSERT_EQ(s.solve(), SATISFIABLE) << prover;
        // c false selects b; a xor b: so b true, a false.
        EXPECT_EQ(s.modelValue(a), 0);
        EXPECT_EQ(s.modelValue(b), 1);
        EXPECT_EQ(s.modelValue(c), 0);
        // 99 was never handed out; reading it gives 0 and not an error.
        EXPECT_EQ(s.modelValue(99), 0);
    }
}

TEST_F(AbcBackEnd, CheckModelBreaksAnAssertionUnlessDefinitionsForbidIt)
{
    for (int prover : kProverModes) {
        ABCSATSolver s("p_check", prover, CHECK);
        int a = s.freshInputVariable(), b = s.freshInputVariable();
        int x = s.freshVariable();
        s.defineOr(x, a, b);
        s.assertLiteral(x);
        s.fixLiteral(a);
        // With a fixed to true, x = a or b is true whatever b is, so the single assertion cannot
        // be broken.
        EXPECT_EQ(s.solve(), UNSATISFIABLE) << prover;

        // The discard makes the solved solver usable again, but the variables have to be requested
        // anew.
        s.discardProblem();
        a = s.freshInputVariable();
        b = s.freshInputVariable();
        x = s.freshVariable();
        s.defineAnd(x, a, b);
        s.assertLiteral(x);
        s.assertEqual(a, b);
        s.fixLiteral(a);
        ASSERT_EQ(s.solve(), SATISFIABLE) << prover;
        // With a true, b = 1 meets both assertions, while b = 0 makes x false and a differ from b.
        // A counterexample therefore has b = 0.
        EXPECT_EQ(s.modelValue(b), 0);
    }
}

TEST_F(AbcBackEnd, FixedInputsAreCofactoredAndTrueLiteralBecomesAConstant)
{
    for (int prover : kProverModes) {
        ABCSATSolver s("p_find", prover, FIND);
        int v = s.freshInputVariable();
        int t = s.freshVariable();
        // t has no definition of its own, so fixing it turns it into the constant true, and x = t
        // and v then follows v.
        s.fixLiteral(t);
        int x = s.freshVariable();
        s.defineAnd(x, t, v);
        s.assertLiteral(x);
        s.fixLiteral(-v);
        // A fixed input has its value even before solve is called.
        EXPECT_EQ(s.modelValue(v), 0);
        // x reduces to v, which is fixed to false, yet x is asserted.
        EXPECT_EQ(s.solve(), UNSATISFIABLE) << prover;
    }
}

TEST_F(AbcBackEnd, WideOrAndCopyGates)
{
    ABCSATSolver s("p_find", 0, FIND);
    int in[4];
    for (int& v : in)
        v = s.freshInputVariable();
    int x = s.freshVariable(), y = s.freshVariable();
    // Element 0 is the gate's output and the terms start at element 1, so the count passed is 3
    // although the array holds 4 literals.
    int lits[] = {x, in[0], in[1], in[2]};
    s.defineBigOr(lits, 3);
    EXPECT_EQ(lits[0], x);
    s.defineCopy(y, -in[3]);
    s.assertLiteral(x);
    s.assertLiteral(y);
    s.fixLiteral(-in[0]);
    s.fixLiteral(-in[1]);
    // Two terms of x are fixed to false, which leaves in[2] to make it true; y = -in[3] forces
    // in[3] to 0.
    ASSERT_EQ(s.solve(), SATISFIABLE);
    EXPECT_EQ(s.modelValue(in[2]), 1);
    EXPECT_EQ(s.modelValue(in[3]), 0);
}

// ABC's SAT solver turns the OR into one clause with a literal per term,
// longer than a page of its clause memory as ABC ships it (2^17 ints).
TEST_F(AbcBackEnd, AnOrOfMoreTermsThanAShippedClausePageIsSolved)
{
    // 140000 is above 2^17 = 131072, so the literals of the one clause alone outgrow such a page.
    const int n = 140000;
    for (int prover : kProverModes) {
        ABCSATSolver s("p_find", prover, FIND);
        std::vector<int> lits(n + 1);
        for (int i = 1; i <= n; ++i)
            lits[i] = s.freshInputVariable();
        lits[0] = s.freshVariable();
        s.defineBigOr(lits.data(), n);
        s.assertLiteral(lits[0]);
        // With the first term denied, another term has to meet the clause. Which ones become true
        // is up to the solver, so the test below asks for at least one.
        s.assertLiteral(-lits[1]);
        ASSERT_EQ(s.solve(), SATISFIABLE) << prover;
        int trueTerms = 0;
        for (int i = 1; i <= n; ++i)
            trueTerms += s.modelValue(lits[i]);
        EXPECT_GE(trueTerms, 1) << prover;
        EXPECT_EQ(s.modelValue(lits[1]), 0) << prover;
    }
}

TEST_F(AbcBackEnd, EveryUseOfANegativeLiteralMakesAnInverter)
{
    ABCSATSolver s("p_find", 1, FIND);
    int a = s.freshInputVariable(), b = s.freshInputVariable();
    int x = s.freshVariable(), y = s.freshVariable();
    s.defineAnd(x, -a, b);
    s.defineAnd(y, -a, -b);
    // a, b, x and y are 2 to 5. The three negative uses take 6, 7 and 8, so the next number is 9 =
    // y + 4; sharing one inverter for a would give 8.
    EXPECT_EQ(s.freshVariable(), y + 4);
}

TEST_F(AbcBackEnd, AssumptionsHoldInCheckModelsAndAssertInFind)
{
    ABCSATSolver check("p_check", 0, CHECK);
    int a = check.freshInputVariable(), b = check.freshInputVariable();
    check.assertLiteral(a);
    check.assertLiteral(b);
    check.assumeLiteral(b);
    // A counterexample must break a or b, but the assumption keeps b true, which leaves a = 0 as
    // the one way.
    ASSERT_EQ(check.solve(), SATISFIABLE);
    EXPECT_EQ(check.modelValue(a), 0);
    EXPECT_EQ(check.modelValue(b), 1);

    ABCSATSolver find("p_find", 0, FIND);
    a = find.freshInputVariable();
    // In FIND an assumption restricts the model as an assertion would.
    find.assumeLiteral(-a);
    ASSERT_EQ(find.solve(), SATISFIABLE);
    EXPECT_EQ(find.modelValue(a), 0);
}

// The finder's road: each step's network is conjoined with the earlier
// ones, inputs keep their numbers, and inputs declared later join both.
TEST_F(AbcBackEnd, ResetKeepsEarlierStepsAsConstraints)
{
    for (int prover : kProverModes) {
        ABCSATSolver s("p_find", prover, FIND);
        int c0 = s.freshInputVariable(), c1 = s.freshInputVariable();
        int i = s.freshInputVariable();
        int x = s.freshVariable();
        s.defineXor(x, c0, i);
        s.assertLiteral(x);
        s.fixLiteral(i);
        ASSERT_EQ(s.solve(), SATISFIABLE);
        // x = c0 xor i is asserted with i = 1, which demands c0 = 0.
        EXPECT_EQ(s.modelValue(c0), 0);
        s.reset();
        // The model outlives the reset, so its values can still be read.
        EXPECT_EQ(s.modelValue(c0), 0);

        std::string out;
        {
            CaptureStream capture(std::cout);
            // i is 4 and x was 5. Gate numbers do not survive a reset, so the new input takes 5
            // and y takes 6; a gate literal kept from the earlier step would now name something
            // else.
            EXPECT_EQ(s.freshInputVariable(), i + 1);
            int j = i + 1;
            int y = s.freshVariable();
            EXPECT_EQ(y, j + 1);
            s.defineAnd(y, c1, -j);
            s.assertLiteral(y);
            s.fixLiteral(-j);
            ASSERT_EQ(s.solve(), SATISFIABLE);
            EXPECT_EQ(s.modelValue(c0), 0) << "the first step still holds";
            // y = c1 and not j is asserted, so c1 has to be 1.
            EXPECT_EQ(s.modelValue(c1), 1);
            s.reset();
            int k = s.freshInputVariable();
            // The first step demands c0 = 0, so asserting c0 two resets later contradicts it.
            s.assertLiteral(c0);
            s.fixLiteral(k);
            EXPECT_EQ(s.solve(), UNSATISFIABLE) << prover;
            out = capture.text();
        }
        // rfind limited to position 0 can match only at the start, so this tests that the captured
        // text begins with the timing line.
        EXPECT_EQ(out.rfind("And time 1:  ", 0), 0u) << out;
    }
}

TEST_F(AbcBackEnd, StatisticsTimeoutAndAigOutputLines)
{
    ABCSATSolver s("p_find", 0, FIND);
    int a = s.freshInputVariable(), b = s.freshInputVariable();
    CaptureStream capture(std::cout);
    s.setTimeout(500);
    s.enableAigOutput();
    int x = s.freshVariable();
    s.defineAnd(x, a, b);
    s.assertLiteral(x);
    s.printStats('f');
    // The capture gathers the lines of all three calls in order; the character given to printStats
    // opens its line.
    EXPECT_EQ(capture.text(), " set timeout to 500\nSetting up to output AIG\nf AIG Size = 2\n");
    // The timeout is kept as a limit on conflicts, with the number unchanged.
    EXPECT_EQ(s.getConflictLimit(), 500);
    s.solve();
    s.printStats('c');
    // The size reported for the same problem is 1 after solving, where it was 2 before.
    EXPECT_NE(capture.text().find("c AIG Size = 1\n"), std::string::npos) << capture.text();
}

TEST_F(AbcBackEnd, AigOutputWritesOneBlifFilePerSolve)
{
    ABCSATSolver s("spec_find", 1, FIND);
    int a = s.freshInputVariable();
    {
        CaptureStream capture(std::cout);
        s.enableAigOutput();
        for (int step = 0; step < 3; ++step) {
            // Step 0's a survives the resets, so step 1 adds -a to it and the problem is
            // contradictory from then on. A file is expected for those solves too.
            s.assertLiteral(step == 1 ? -a : a);
            s.solve();
            s.reset();
        }
    }
    // File names join the solver's name and a count of solves that starts at 0.
    for (const char* file : {"spec_find_0.blif", "spec_find_1.blif", "spec_find_2.blif"}) {
        std::string text = readFile(file);
        EXPECT_NE(text.find(".model "), std::string::npos) << file << text;
        EXPECT_NE(text.find(".inputs"), std::string::npos) << file;
        EXPECT_NE(text.find(".end"), std::string::npos) << file;
        std::remove(file);
    }
    EXPECT_FALSE(fileExists("spec_find_3.blif"));
}

TEST_F(AbcBackEnd, FinalizedNetworkIsWrittenWithoutSolving)
{
    ABCSATSolver s("q_check", 1, CHECK);
    int a = s.freshInputVariable(), b = s.freshInputVariable();
    int x = s.freshVariable();
    s.defineXor(x, a, b);
    s.assertLiteral(x);
    // This gives the network its output, so it can be written without a solve.
    s.finalize();
    s.writeBlif("q_2qbf.blif");
    std::string text = readFile("q_2qbf.blif");
    // Signals are named by object number in brackets: a and b are 2 and 3, x is 4 and the output
    // is 5.
    EXPECT_NE(text.find(".inputs [2] [3]"), std::string::npos) << text;
    EXPECT_NE(text.find(".outputs [5]"), std::string::npos) << text;
    std::remove("q_2qbf.blif");
    // A second call fails the condition of exactly one output, and the message is the text of that
    // condition.
    expectError([&] { s.finalize(); }, "Abc_NtkPoNum(network) == 1");
}

TEST_F(AbcBackEnd, ConflictLimitLeavesHardProblemsUndetermined)
{
    // Six pigeons in five holes: every pigeon in some hole, no hole twice.
    ABCSATSolver s("php_find", 0, FIND);
    const int pigeons = 6, holes = 5;
    int in[pigeons][holes];
    for (auto& row : in)
        for (int& v : row)
            v = s.freshInputVariable();
    for (auto& row : in) {
        // Element 0 is the output of this pigeon's OR; the loop below fills in its five hole
        // variables as terms.
        int lits[holes + 1] = {s.freshVariable()};
        for (int h = 0; h < holes; ++h)
            lits[h + 1] = row[h];
        s.defineBigOr(lits, holes);
        s.assertLiteral(lits[0]);
    }
    for (int h = 0; h < holes; ++h)
        for (int p = 0; p < pigeons; ++p)
            for (int q = p + 1; q < pigeons; ++q) {
                // Starting q above p takes each pair once: 15 pairs per hole, 75 gates for the
                // five holes.
                int both = s.freshVariable();
                s.defineAnd(both, in[p][h], in[q][h]);
                s.assertLiteral(-both);
            }
    {
        CaptureStream capture(std::cout);
        // Two conflicts are too few to refute the problem, so solve must report UNDETERMINED
        // although no placement exists.
        s.setTimeout(2);
    }
    EXPECT_EQ(s.solve(), UNDETERMINED);
}

TEST_F(AbcBackEnd, MisuseRaisesItsError)
{
    ABCSATSolver s("p_find", 1, FIND);
    int a = s.freshInputVariable(), b = s.freshInputVariable();
    int x = s.freshVariable();
    s.defineAnd(x, a, b);
    // x is a defined gate and cannot be fixed, unlike an input or a gate variable that has no
    // definition.
    expectError([&] { s.fixLiteral(x); }, "This is a bug");
    // A gate's output must be a positive number: 0 and -1 are refused here and in the next calls,
    // with a message that depends on the kind of gate.
    expectError([&] { s.defineMux(0, a, a, b); }, "This shouldn't happen choice");
    expectError([&] { s.defineXor(-1, a, b); }, "This shouldn't happen xor");
    expectError([&] { s.defineOr(0, a, b); }, "This shouldn't happen");
    expectError([&] { s.defineAnd(0, a, b); }, "BAD X");
    int lits[] = {0, a, b, x};
    expectError([&] { s.defineBigOr(lits, 3); }, "Bad a[0]");
    expectError([&] { s.retractClauseGroup(0); }, "This should not happen");
    expectError([&] { s.compactDatabase(); }, "This doesn't happen");
    // x is 4, so x + 50 is 54, a number never handed out.
    expectError([&] { s.defineAnd(x + 50, a, b); }, "There is no variable 54");
}

// ABC aborts on a node without a cover and its operations answer a failed
// check with NULL: both become errors and the networks stay usable.
TEST_F(AbcBackEnd, NodeWithoutFunctionIsAnErrorNotAnAbort)
{
    ABCSATSolver s("p_find", 0, FIND);
    int a = s.freshInputVariable();
    int x = s.freshVariable();
    int y = s.freshVariable();
    // x, number 3, is handed out but gets no definition, and y reads it.
    s.defineAnd(y, a, x);
    s.assertLiteral(y);
    expectError([&] { s.solve(); }, "ABC node 3 has no function");
    expectError([&] { s.writeBlif("never.blif"); }, "ABC node 3 has no function");
    // A refused write must leave no file behind.
    EXPECT_FALSE(fileExists("never.blif"));
    s.discardProblem();
    a = s.freshInputVariable();
    s.assertLiteral(a);
    ASSERT_EQ(s.solve(), SATISFIABLE);
    EXPECT_EQ(s.modelValue(a), 1);
}

TEST_F(AbcBackEnd, SolvedNetworkTakesNoMoreConstraintsUntilReset)
{
    ABCSATSolver s("p_find", 1, FIND);
    int a = s.freshInputVariable();
    s.assertLiteral(a);
    ASSERT_EQ(s.solve(), SATISFIABLE);
    const std::string solved = "The problem was solved; reset it before adding to it";
    // A refused call leaves the network in its solved state, so the calls after it meet the same
    // error.
    expectError([&] { s.assertLiteral(a); }, solved);
    expectError([&] { s.freshVariable(); }, solved);
    expectError([&] { s.solve(); }, solved);
    s.reset();
    // The reset reopens the network but keeps a asserted, so adding -a makes it contradictory.
    s.assertLiteral(-a);
    CaptureStream capture(std::cout);
    EXPECT_EQ(s.solve(), UNSATISFIABLE);
}

}  // namespace
