/*
 * Calls the gates, ranges and value tables of VarRegistry on a back end that writes each call down
 * as a line of text. A test can thus compare both the literal returned and the exact calls made,
 * including that none were made. Literals are nonzero integers with the sign as negation, and 0
 * stands for an output that is not given. The constructor uses up variable 1 for TRUE and clears
 * the log, so the first fresh variable of each test is 2. Failures are compared as text through
 * basicErrorLine().
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "CaptureStreams.h"
#include "ErrorCapture.h"
#include "RecordingSolver.h"
#include "VarRegistry.h"

namespace {

using Lines = std::vector<std::string>;
using Pairs = std::vector<std::pair<int, int>>;

// A registry over a recording back end whose TRUE literal is variable 1;
// a, b, s, x and y are free literals (the registry does not check them).
class VarRegistryTest : public ::testing::Test {
protected:
    VarRegistryTest() : dir(rec)
    {
        // Folding compares operands with this literal, so it has to be set before any gate is
        // used. The fresh variable gets number 1, matching T below, and the log is cleared so that
        // tests see their own calls alone.
        dir.trueLiteral = dir.freshVars(1);
        rec.clearLog();
    }

    // The calls that define something, without variable allocation.
    Lines gates() const { return rec.logExcept({"freshVariable", "excludeFromBranching"}); }

    // Declared before dir because members are constructed in this order, and dir is built on rec.
    RecordingSolver rec;
    VarRegistry dir;
    // FALSE has no variable of its own; it is the negation of TRUE.
    const int T = 1, F = -1;
    const int a = 20, b = 21, s = 22, x = 23, y = 24;
};

TEST_F(VarRegistryTest, GatesFoldConstantsAndEqualOperandsWithoutBackEndCalls)
{
    // Each gate returns a literal that already exists: XOR with TRUE gives the negated operand, so
    // "xor a T" is -20, and a mux with equal choices ignores its selector.
    struct Case {
        const char* what;
        std::function<int(VarRegistry&)> gate;
        int expected;
    } cases[] = {
        {"xor a a", [&](VarRegistry& d) { return d.xorGate(a, a); }, F},
        {"xor a -a", [&](VarRegistry& d) { return d.xorGate(a, -a); }, T},
        {"xor a T", [&](VarRegistry& d) { return d.xorGate(a, T); }, -a},
        {"xor a F", [&](VarRegistry& d) { return d.xorGate(a, F); }, a},
        {"xor T b", [&](VarRegistry& d) { return d.xorGate(T, b); }, -b},
        {"xor F b", [&](VarRegistry& d) { return d.xorGate(F, b); }, b},
        {"or T b", [&](VarRegistry& d) { return d.orGate(T, b); }, T},
        {"or a T", [&](VarRegistry& d) { return d.orGate(a, T); }, T},
        {"or a -a", [&](VarRegistry& d) { return d.orGate(a, -a); }, T},
        {"or a F", [&](VarRegistry& d) { return d.orGate(a, F); }, a},
        {"or a a", [&](VarRegistry& d) { return d.orGate(a, a); }, a},
        {"or F b", [&](VarRegistry& d) { return d.orGate(F, b); }, b},
        {"and F b", [&](VarRegistry& d) { return d.andGate(F, b); }, F},
        {"and a F", [&](VarRegistry& d) { return d.andGate(a, F); }, F},
        {"and a -a", [&](VarRegistry& d) { return d.andGate(a, -a); }, F},
        {"and a T", [&](VarRegistry& d) { return d.andGate(a, T); }, a},
        {"and a a", [&](VarRegistry& d) { return d.andGate(a, a); }, a},
        {"and T b", [&](VarRegistry& d) { return d.andGate(T, b); }, b},
        {"mux T x y", [&](VarRegistry& d) { return d.muxGate(T, x, y); }, x},
        {"mux s x x", [&](VarRegistry& d) { return d.muxGate(s, x, x); }, x},
        {"mux F x y", [&](VarRegistry& d) { return d.muxGate(F, x, y); }, y},
        {"mux F x x", [&](VarRegistry& d) { return d.muxGate(F, x, x); }, x},
    };
    for (const Case& c : cases) {
        // Cleared for each case so that an unexpected call is reported under the gate that made
        // it.
        rec.clearLog();
        EXPECT_EQ(c.gate(dir), c.expected) << c.what;
        EXPECT_EQ(rec.log(), Lines{}) << c.what;
    }
}

TEST_F(VarRegistryTest, GatesThatDoNotFoldDefineAFreshExcludedVariable)
{
    // The order of the log matters: the variable is allocated, kept out of branching, and then
    // defined. In the define lines the output comes first and negated operands keep their sign, as
    // in "defineAnd 4 20 -21".
    EXPECT_EQ(dir.xorGate(a, b), 2);
    EXPECT_EQ(dir.orGate(a, b), 3);
    EXPECT_EQ(dir.andGate(a, -b), 4);
    EXPECT_EQ(dir.muxGate(s, x, y), 5);
    EXPECT_EQ(rec.log(), (Lines{
        "freshVariable -> 2", "excludeFromBranching 2", "defineXor 2 20 21",
        "freshVariable -> 3", "excludeFromBranching 3", "defineOr 3 20 21",
        "freshVariable -> 4", "excludeFromBranching 4", "defineAnd 4 20 -21",
        "freshVariable -> 5", "excludeFromBranching 5", "defineMux 5 22 23 24",
    }));
}

TEST_F(VarRegistryTest, AGivenOutputAlwaysReceivesTheResult)
{
    // With an output given, a folded result must still reach it: a xor a is FALSE, so variable 7
    // is defined as a copy of -1. A gate that does not fold writes into the given output directly,
    // without a fresh variable. bindOutput() with 0 hands the literal back and calls nothing.
    EXPECT_EQ(dir.xorGate(a, a, 7), 7);
    EXPECT_EQ(dir.muxGate(s, x, x, 5), 5);
    EXPECT_EQ(dir.orGate(a, b, 9), 9);
    EXPECT_EQ(dir.bindOutput(a, 0), a);
    EXPECT_EQ(rec.log(), (Lines{"defineCopy 7 -1", "defineCopy 5 23", "defineOr 9 20 21"}));
}

TEST_F(VarRegistryTest, MuxOfOppositeChoicesBecomesXor)
{
    // s ? x : -x is s xor -x.
    EXPECT_EQ(dir.muxGate(s, x, -x), 2);
    // The given output is the XOR's own output, so no extra copy is made.
    EXPECT_EQ(dir.muxGate(s, x, -x, 8), 8);
    EXPECT_EQ(gates(), (Lines{"defineXor 2 22 -23", "defineXor 8 22 -23"}));
}

TEST_F(VarRegistryTest, BigOrDropsFalseInputsAndFoldsShortLists)
{
    // Entry 0 is the slot for the output and the inputs start at entry 1; the size counts the
    // inputs alone. Dropping the two FALSE entries leaves a and b, which become a plain OR, and
    // its variable is written back to the slot.
    int falseAndTwo[] = {0, F, a, F, b};
    EXPECT_EQ(dir.bigOrGate(falseAndTwo, 4), 2);
    EXPECT_EQ(falseAndTwo[0], 2);

    // One TRUE input decides the result, so neither a nor the FALSE entries lead to a call.
    int trueAfterFalse[] = {0, F, F, T, a};
    EXPECT_EQ(dir.bigOrGate(trueAfterFalse, 4), T);

    int onlyFalse[] = {0, F, F};
    EXPECT_EQ(dir.bigOrGate(onlyFalse, 2), F);

    // A single remaining input is the result, but the output 9 was asked for, so it is defined as
    // a copy of 20.
    int oneKeptIntoOutput[] = {9, F, a};
    EXPECT_EQ(dir.bigOrGate(oneKeptIntoOutput, 2), 9);

    // No inputs behave like FALSE inputs alone, since an empty OR is false.
    int none[] = {0};
    EXPECT_EQ(dir.bigOrGate(none, 0), F);

    EXPECT_EQ(gates(), (Lines{"defineOr 2 20 21", "defineCopy 9 20"}));
}

TEST_F(VarRegistryTest, WideBigOrGoesToTheBackEndAndRestoresTheOutput)
{
    // The recording back end negates lits[0] like the clause back ends do.
    int lits[] = {0, a, F, b, s};
    EXPECT_EQ(dir.bigOrGate(lits, 4), 2);
    EXPECT_EQ(lits[0], 2);
    int given[] = {7, a, b, s};
    EXPECT_EQ(dir.bigOrGate(given, 3), 7);
    EXPECT_EQ(given[0], 7);
    EXPECT_EQ(gates(), (Lines{"defineBigOr 2 20 21 22", "defineBigOr 7 20 21 22"}));
}

TEST_F(VarRegistryTest, AssertLiteralDropsTrueAndSendsFalseToTheBackEnd)
{
    // FALSE is a result, not an error: it makes a finder's problem
    // unsatisfiable and lets every model of a checker break it.
    dir.assertLiteral(T);
    dir.assertLiteral(-a);
    dir.assertLiteral(F);
    EXPECT_EQ(rec.log(), (Lines{"assertLiteral -20", "assertLiteral -1"}));
}

TEST_F(VarRegistryTest, BadOperandsAreRefusedBeforeAnyBackEndCall)
{
    // The first 0 is the empty output slot and is allowed; the 0 among the inputs is what gets
    // refused.
    int zeroEntry[] = {0, a, 0, b};
    struct Case {
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[&] { dir.xorGate(0, b); }, "Error: input ids cannot be zero"},
        {[&] { dir.orGate(a, 0); }, "Error: input ids cannot be zero"},
        {[&] { dir.andGate(0, 0, 5); }, "Error: input ids cannot be zero"},
        {[&] { dir.muxGate(s, 0, y); }, "Error: input ids cannot be zero"},
        {[&] { dir.bigOrGate(zeroEntry, 3); }, "Error: input ids cannot be zero"},
        {[&] { dir.bigOrGate(nullptr, 3); }, "Error: array of input ids cannot be null"},
        {[&] { dir.bindOutput(0, 5); }, "Error: input id cannot be zero"},
        {[&] { dir.assertLiteral(0); }, "Error: input id cannot be zero"},
        {[&] { dir.freshVars(0); }, "Error: must allocate at least one variable"},
        {[&] { dir.varId("q", 0); }, "Error: var q not found"},
        {[&] { dir.getArrSize("q"); }, "Error: var q not found"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(basicErrorLine(c.call), c.message);
    // Checked after all the cases together: a refused call must not have allocated a variable
    // either.
    EXPECT_EQ(rec.log(), Lines{});
}

TEST_F(VarRegistryTest, WithoutTrueLiteralAFoldToFalseFails)
{
    dir.clear();
    EXPECT_EQ(dir.trueLiteral, 0);
    // clear() sets TRUE to 0, so FALSE is -0, which is 0 as well. The fold of a xor a yields that
    // 0, and it is refused as a literal instead of being returned.
    EXPECT_EQ(basicErrorLine([&] { dir.xorGate(a, a); }), "Error: input id cannot be zero");
    // No operand equals TRUE or FALSE while there is none.
    EXPECT_EQ(dir.orGate(a, -1), 2);
}

TEST_F(VarRegistryTest, DeclareRangeRecordsConsecutiveInputVariables)
{
    dir.declareRange("in", 3);
    dir.declareRange("empty", 0);
    // Range variables are inputs and are not excluded from branching, unlike the fresh ones used
    // by gates. The label gives the first number and the size; an empty range has no first
    // variable and uses -1.
    EXPECT_EQ(rec.log(), (Lines{
        "freshInputVariable -> 2", "freshInputVariable -> 3", "freshInputVariable -> 4",
        "labelVariables in 2 3", "labelVariables empty -1 0",
    }));
    EXPECT_EQ(dir.varId("in", 0), 2);
    EXPECT_EQ(dir.varId("in", 2), 4);
    EXPECT_EQ(dir.getArrSize("in"), 3);
    EXPECT_EQ(dir.getArrSize("empty"), 0);

    // A later range of the same name replaces the earlier one.
    dir.declareRange("in", 1);
    EXPECT_EQ(dir.varId("in", 0), 5);
    EXPECT_EQ(dir.getArrSize("in"), 1);
}

TEST_F(VarRegistryTest, VarIdIsBoundChecked)
{
    // Valid bits run from 0 to size - 1, so a range of size 2 refuses both 2 and -1, and an empty
    // range refuses even 0.
    dir.declareRange("in", 2);
    dir.declareRange("empty", 0);
    EXPECT_EQ(basicErrorLine([&] { dir.varId("in", 2); }), "Error: var in has no bit 2 (size 2)");
    EXPECT_EQ(basicErrorLine([&] { dir.varId("in", -1); }), "Error: var in has no bit -1 (size 2)");
    EXPECT_EQ(basicErrorLine([&] { dir.varId("empty", 0); }), "Error: var empty has no bit 0 (size 0)");
}

TEST_F(VarRegistryTest, NonConsecutiveNumbersAreRefused)
{
    // With a step of 2 the range gets variables 2 and 4, but the last one should be 2 + 2 - 1 = 3.
    // varId() can compute a bit's number from the first one just because such gaps are refused.
    rec.setVariableStep(2);
    EXPECT_EQ(basicErrorLine([&] { dir.declareRange("in", 2); }), "Error: This is bad, idx != (frst+size-1)");
    // The range was recorded before the check failed.
    EXPECT_EQ(dir.getArrSize("in"), 2);
    EXPECT_EQ(basicErrorLine([&] { dir.freshVars(2); }), "Error: This is bad, fresh variables are not consecutive");
    // The failed calls used up 2, 4, 6 and 8, so this one gets 10. A single variable has no
    // neighbour to be consecutive with, and the step does no harm.
    EXPECT_EQ(dir.freshVars(1), 10);
    EXPECT_EQ(basicErrorLine([&] { dir.declareRange("bad", -1); }), "Error: This is bad, idx != (frst+size-1)");
}

TEST_F(VarRegistryTest, FreshVarsAreConsecutiveAndExcludedFromBranching)
{
    // The return value is the first of the two variables; the caller reaches the other by adding
    // 1.
    EXPECT_EQ(dir.freshVars(2), 2);
    EXPECT_EQ(rec.log(), (Lines{"freshVariable -> 2", "excludeFromBranching 2", "freshVariable -> 3",
                                "excludeFromBranching 3"}));
}

TEST_F(VarRegistryTest, ClearForgetsRangesAndTrueLiteralOnly)
{
    dir.declareRange("in", 1);
    rec.clearLog();
    dir.clear();
    EXPECT_EQ(dir.trueLiteral, 0);
    EXPECT_EQ(basicErrorLine([&] { dir.getArrSize("in"); }), "Error: var in not found");
    // The back end is not told anything, so variables allocated for forgotten ranges stay
    // allocated there.
    EXPECT_EQ(rec.log(), Lines{});
}

TEST_F(VarRegistryTest, PrintMapListsRangesInNameOrder)
{
    // Declared in reverse name order to show that the listing sorts.
    dir.declareRange("zed", 2);
    dir.declareRange("abc", 0);
    std::ostringstream out;
    CaptureStream cout(std::cout);
    dir.printMap(out);
    EXPECT_EQ(cout.text(), " Outputing a map of size 2\n");
    // Each line shows the first and last variable, the last being first + size - 1. For the empty
    // range that is -1 + 0 - 1 = -2, hence "-1--2". The header line goes to std::cout, not to the
    // stream passed in.
    EXPECT_EQ(out.str(), "* declare abc[0] -1--2\n* declare zed[2] 2-3\n");
}

TEST_F(VarRegistryTest, BooleanToCNF1OfConstantBitsIsOneValue)
{
    // Starts with an old entry to show that the call replaces the list and does not append to it.
    Pairs pairs{{9, 9}};
    // Bits come lowest first, so {F, T} is 0 + 2 = 2. Each pair holds a value and the literal that
    // is true when the bits have that value; constant bits leave one value, guarded by TRUE.
    dir.BooleanToCNF1({F, T}, 2, pairs);
    EXPECT_EQ(pairs, (Pairs{{2, T}}));
    dir.BooleanToCNF1({T, F, T}, 3, pairs);
    EXPECT_EQ(pairs, (Pairs{{5, T}}));
    EXPECT_EQ(rec.log(), Lines{});

    // 33 set bits: the value wraps to 32 bits.
    dir.BooleanToCNF1(std::vector<int>(33, T), 33, pairs);
    EXPECT_EQ(pairs, (Pairs{{-1, T}}));
}

TEST_F(VarRegistryTest, BooleanToCNF1OfTwoFreeBitsMakesSixGuardsAndGates)
{
    // The top bit b is split first, into guard 2 for b = 0 and guard 3 for b = 1. Each is then
    // combined with both states of a: value 2 means b set and a clear, so its guard 6 is 3 AND
    // -20. That takes 2 + 4 = 6 variables.
    Pairs pairs;
    dir.BooleanToCNF1({a, b}, 2, pairs);
    EXPECT_EQ(pairs, (Pairs{{0, 4}, {1, 5}, {2, 6}, {3, 7}}));
    EXPECT_EQ(rec.logOf("freshVariable").size(), 6u);
    EXPECT_EQ(gates(), (Lines{
        "defineCopy 2 -21", "defineCopy 3 21",
        "defineAnd 4 2 -20", "defineAnd 5 2 20", "defineAnd 6 3 -20", "defineAnd 7 3 20",
    }));
}

TEST_F(VarRegistryTest, BooleanToCNF1UnderAConstantTopBitAndsWithTrue)
{
    // The constant top bit adds 2 to both values and creates no guard of its own; TRUE is the
    // starting guard. The gates with TRUE are sent to the back end and not folded, so the guards
    // are the new variables 2 and 3.
    Pairs pairs;
    dir.BooleanToCNF1({a, T}, 2, pairs);
    EXPECT_EQ(pairs, (Pairs{{2, 2}, {3, 3}}));
    EXPECT_EQ(gates(), (Lines{"defineAnd 2 1 -20", "defineAnd 3 1 20"}));
}

TEST_F(VarRegistryTest, BooleanToCNF1TakesAtMostTwelveFreeBits)
{
    // The table doubles with each free bit, which is why their number is limited.
    std::vector<int> bits;
    for (int i = 0; i < 13; ++i)
        bits.push_back(100 + i);
    Pairs pairs;
    EXPECT_EQ(basicErrorLine([&] { dir.BooleanToCNF1(bits, 13, pairs); }), "Error: This is out of range");

    // Making the top bit constant leaves 12 free bits, and 2^12 = 4096 values from 0 up, so the
    // limit counts free bits and not the length of the list.
    bits[12] = F;
    dir.BooleanToCNF1(bits, 13, pairs);
    ASSERT_EQ(pairs.size(), 4096u);
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ(pairs[i].first, i);
    // The guards of the last level form one unbroken block, so a guard can be found by adding the
    // value to the first one.
    EXPECT_EQ(pairs.back().second, pairs.front().second + 4095);
}

TEST_F(VarRegistryTest, BooleanToCNF1Errors)
{
    Pairs pairs;
    // The size passed in must agree with the length of the list, here 3 against 2.
    EXPECT_EQ(basicErrorLine([&] { dir.BooleanToCNF1({a, b}, 3, pairs); }), "Error: This should never happen");
    EXPECT_EQ(basicErrorLine([&] { dir.BooleanToCNF1({}, 0, pairs); }),
              "Error: This doesn't make sense with amtsize==0.");
    EXPECT_EQ(basicErrorLine([&] { dir.BooleanToCNF1({a, 0}, 2, pairs); }), "Error: input ids cannot be zero");

    // Guards must come in consecutive blocks, also below a constant top bit.
    rec.setVariableStep(2);
    // With a step of 2 the pair of guards for the top free bit already has a gap, so the call
    // fails at that check.
    EXPECT_EQ(basicErrorLine([&] { dir.BooleanToCNF1({a, b}, 2, pairs); }), "Error: BooleanToCNF1: This is bad");
    EXPECT_EQ(basicErrorLine([&] { dir.BooleanToCNF1({a, T}, 2, pairs); }), "Error: BooleanToCNF1: This is bad");
}

}  // namespace
