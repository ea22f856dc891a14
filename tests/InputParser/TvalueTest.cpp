/*
 * Exercises a value handle in both of its forms, a run of consecutive literals and a list of
 * (integer, guard literal) pairs, along with the conversion, scaling, negation, comparison and
 * printing of each. Conversions go through a registry that sends gate definitions to a recording
 * back end, so a test can compare the exact calls, or show that none were made. Variable numbers
 * in the expected text follow from allocation order, with TRUE taking 1 and the next fresh
 * variable being 2. One group runs the negation circuit through MiniSat instead and reads the
 * resulting integer back from the model.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <sstream>

#include "ErrorCapture.h"
#include "MiniSATSolver.h"
#include "RecordingSolver.h"
#include "Tvalue.h"
#include "VarRegistry.h"

namespace {

using Pairs = std::vector<std::pair<int, int>>;

std::string printed(const Tvalue& t)
{
    std::ostringstream out;
    out << t;
    return out.str();
}

Tvalue sparse(const Pairs& pairs)
{
    // The pairs go in first because finishSparse derives from them: it turns the default bit
    // vector of size -1 into a sparse value whose size is the pair count.
    Tvalue t;
    t.pairs = pairs;
    t.finishSparse();
    return t;
}

// A registry over a recording back end whose TRUE literal is variable 1.
class TvalueTest : public ::testing::Test {
protected:
    TvalueTest() : dir(rec)
    {
        // Clearing the log after this allocation lets tests expect an empty log when no gate is
        // built.
        dir.trueLiteral = dir.freshVars(1);
        rec.clearLog();
    }

    RecordingSolver rec;
    VarRegistry dir;
    // Must equal the number the constructor's allocation returns; -T serves as FALSE.
    const int T = 1;
};

TEST_F(TvalueTest, DefaultValueIsAnEmptyBitVector)
{
    Tvalue t;
    EXPECT_EQ(t.kind, BITVECTOR);
    EXPECT_EQ(t.id, 0);
    EXPECT_EQ(t.size, -1);
    EXPECT_FALSE(t.neg);
    EXPECT_TRUE(t.pairs.empty());
    EXPECT_TRUE(t.isBvect());
    EXPECT_EQ(t.literal(0), 0);
    EXPECT_EQ(printed(t), "{0 size=-1}");
}

TEST_F(TvalueTest, NegativeLiteralsAreStoredAsNegatedBits)
{
    // The sign moves into neg and id keeps the magnitude, so -5 is stored as 5 plus a flag, and
    // literal(0) joins them again.
    Tvalue t(-5);
    EXPECT_EQ(t.id, 5);
    EXPECT_TRUE(t.neg);
    EXPECT_EQ(t.size, 1);
    EXPECT_EQ(t.literal(0), -5);
    EXPECT_EQ(printed(t), "{-5 size=1}");
    t.invert();
    EXPECT_EQ(t.literal(0), 5);
    // Passing true leaves the literal at 5, where a plain invert() would have flipped it to -5.
    t.invert(true);
    EXPECT_EQ(t.literal(0), 5);
    t.setBit(-7);
    EXPECT_EQ(t.literal(0), -7);
    Tvalue four(BITVECTOR, 3, 4, false);
    // Literal i of a plain vector is id + i, here 3 + 2.
    EXPECT_EQ(four.literal(2), 5);
    four.setSize(2);
    EXPECT_EQ(four.size, 2);
}

TEST_F(TvalueTest, OnlySingleBitsCanBeNegated)
{
    Tvalue t;
    EXPECT_EQ(basicErrorLine([&] { t.assign(BITVECTOR, -5, 2, false); }),
              "Error: only single-bit vectors can be negated size=2  and neg=1  isBvect()=1  this={-5 size=2}");
    // The check runs after id and neg were stored.
    EXPECT_EQ(t.id, 5);
    EXPECT_TRUE(t.neg);
    // Size 1 is not enough to allow negation: this value is sparse, and the kind is checked too.
    Tvalue s = sparse({{0, 3}});
    EXPECT_EQ(basicErrorLine([&] { s.setLiteral(4, true); }),
              "Error: only single-bit vectors can be negated size=1  and neg=1  isBvect()=0  this={-4 [ (3, 0),  ] }");
}

TEST_F(TvalueTest, OperationsRefuseTheWrongKind)
{
    Tvalue bits(BITVECTOR, 3, 2, false);
    Tvalue s = sparse({{0, -3}, {1, 3}});
    Tvalue uninitialised;
    // Id 0 would not trigger the check, since a default value answers literal(0) with 0; a
    // negative id is needed.
    uninitialised.id = -1;
    struct Case {
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[&] { s.setSize(3); }, "Error: value type must be bitvector"},
        {[&] { s.invert(); }, "Error: value type must be bitvector"},
        {[&] { bits[0]; }, "Error: value type must be sparse (operator[])"},
        {[&] { bits.scaleValues(2); }, "Error: value type must be sparse"},
        {[&] { uninitialised.literal(0); }, "Error: id must be initialized"},
        {[&] { s.literal(2); }, "Error: pair 2 out of range, the value has 2 pairs"},
        {[&] { s[-1]; }, "Error: pair -1 out of range, the value has 2 pairs"},
        {[&] { Tvalue().makeSparse(dir); }, "Error: id must be positive, instead it is0 (makeSparse)"},
        {[&] { Tvalue().complement(dir); }, "Error: id must be positive, instead it is 0 (complement)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(basicErrorLine(c.call), c.message);
    // The refused calls left s unchanged. Indexing yields the integer of a pair, while literal()
    // yields its guard.
    EXPECT_EQ(s[1], 1);
    EXPECT_EQ(s.literal(0), -3);
}

TEST_F(TvalueTest, ConstantBitsBecomeIntegerConstants)
{
    // A constant bit needs a single pair guarded by TRUE. FALSE turns into the integer 0 under T,
    // so its id becomes T and neg is cleared; seven gets its value from the multiplier, 1 * 7.
    Tvalue trueBit(T), falseBit(-T), seven(T);
    trueBit.makeSparse(dir);
    falseBit.makeSparse(dir);
    seven.makeSparse(dir, 7);
    EXPECT_EQ(trueBit.pairs, (Pairs{{1, T}}));
    EXPECT_EQ(falseBit.pairs, (Pairs{{0, T}}));
    EXPECT_EQ(seven.pairs, (Pairs{{7, T}}));
    for (const Tvalue* t : {&trueBit, &falseBit, &seven}) {
        EXPECT_EQ(t->kind, SPARSE);
        EXPECT_EQ(t->id, T);
        EXPECT_EQ(t->size, 1);
        EXPECT_FALSE(t->neg);
    }
    EXPECT_EQ(rec.log(), std::vector<std::string>{});
}

TEST_F(TvalueTest, OneFreeBitBecomesTwoPairsWithoutGates)
{
    Tvalue v(9), notV(-9);
    v.makeSparse(dir);
    notV.makeSparse(dir);
    EXPECT_EQ(v.pairs, (Pairs{{0, -9}, {1, 9}}));
    // Negating the bit swaps the two guards and keeps the values in the order 0, 1.
    EXPECT_EQ(notV.pairs, (Pairs{{0, 9}, {1, -9}}));
    EXPECT_EQ(v.size, 2);
    EXPECT_EQ(v.id, 9);
    // Printing puts the guard before the integer, the reverse of the order inside a pair.
    EXPECT_EQ(printed(v), "{9 [ (-9, 0), (9, 1),  ] }");
    EXPECT_EQ(rec.log(), std::vector<std::string>{});
}

TEST_F(TvalueTest, WideBitVectorsBecomeOneHotLists)
{
    Tvalue t(BITVECTOR, 10, 3, false);
    t.makeSparse(dir);
    ASSERT_EQ(t.size, 8);
    ASSERT_EQ(t.pairs.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(t[i], i);
        // Guards form one consecutive block, so the guard of value i is the first guard plus i.
        EXPECT_EQ(t.literal(i), t.pairs[0].second + i);
    }
    EXPECT_EQ(t.id, t.pairs[0].second);
    // The top bit is split first; bit 0, at id, is split last.
    EXPECT_EQ(rec.logOf("defineCopy"), (std::vector<std::string>{"defineCopy 2 -12", "defineCopy 3 12"}));
    // Splitting bits 2, 1 and 0 uses variables 2-3, 4-7 and 8-15. Value 7 therefore has guard 15,
    // which joins guard 7 (both upper bits set) with bit 0, literal 10.
    EXPECT_EQ(rec.logOf("defineAnd").back(), "defineAnd 15 7 10");
}

TEST_F(TvalueTest, SignedBitVectorsAreSignExtended)
{
    Tvalue t(SIGNED_BITVECTOR, 10, 3, false);
    t.makeSparse(dir);
    std::vector<int> values;
    for (const auto& p : t.pairs)
        values.push_back(p.first);
    // The order follows the bit patterns, not the integers: pattern 4 (100) reads as 4 - 8 = -4
    // and stays in fifth place.
    EXPECT_EQ(values, (std::vector<int>{0, 1, 2, 3, -4, -3, -2, -1}));
    EXPECT_EQ(t.kind, SPARSE);

    Tvalue scaled(SIGNED_BITVECTOR, 20, 2, false);
    scaled.makeSparse(dir, -1);
    // The multiplier applies after sign extension: patterns 2 and 3 read as -2 and -1, then become
    // 2 and 1.
    EXPECT_EQ(scaled[2], 2);
    EXPECT_EQ(scaled[3], 1);
}

TEST_F(TvalueTest, ScalingWrapsAndKeepsOrderAndGuards)
{
    Tvalue t = sparse({{0, 4}, {2, 5}});
    t.scaleValues(1);
    EXPECT_EQ(t.pairs, (Pairs{{0, 4}, {2, 5}}));
    t.scaleValues(0);
    // Pairs that end up with equal integers are not merged, so both guards survive.
    EXPECT_EQ(t.pairs, (Pairs{{0, 4}, {0, 5}}));
    // INT_MIN times -1 wraps back to itself. The other value becomes -0x40000000, and doubling
    // that gives exactly INT_MIN.
    Tvalue big = sparse({{INT_MIN, 4}, {0x40000000, 5}});
    big.scaleValues(-1);
    EXPECT_EQ(big[0], INT_MIN);
    big.scaleValues(2);
    EXPECT_EQ(big[1], INT_MIN);
}

TEST_F(TvalueTest, ComplementNegatesValuesAndLeavesTheOperand)
{
    const Tvalue s = sparse({{0, 4}, {1, 5}});
    const Tvalue c = s.complement(dir);
    EXPECT_EQ(c.pairs, (Pairs{{0, 4}, {-1, 5}}));
    EXPECT_EQ(s.pairs, (Pairs{{0, 4}, {1, 5}}));
    EXPECT_EQ(c.complement(dir).pairs, s.pairs);

    const Tvalue bit(-9);
    const Tvalue negBit = bit.complement(dir);
    EXPECT_EQ(negBit.kind, SPARSE);
    // The bit -9 first expands to {0, 9}, {1, -9}; then only the integers change sign, so no gate
    // is needed.
    EXPECT_EQ(negBit.pairs, (Pairs{{0, 9}, {-1, -9}}));
    EXPECT_EQ(bit.kind, BITVECTOR);
    EXPECT_EQ(rec.log(), std::vector<std::string>{});
}

TEST_F(TvalueTest, ComplementOfASignedVectorIsARippleOfFreshVariables)
{
    const Tvalue x(SIGNED_BITVECTOR, 10, 3, false);
    const Tvalue r = x.complement(dir);
    EXPECT_EQ(r.kind, SIGNED_BITVECTOR);
    EXPECT_EQ(r.id, 2);
    EXPECT_EQ(r.size, 3);
    // The result bits 2 to 4 are allocated as one block before the carry 5, which keeps them
    // consecutive. The carry into bit 1 is x0 itself and costs no gate.
    EXPECT_EQ(rec.logExcept({"freshVariable", "excludeFromBranching"}), (std::vector<std::string>{
        "defineCopy 2 10",      // r0 = x0 xor FALSE
        "defineXor 3 11 10",    // r1 = x1 xor x0
        "defineOr 5 11 10",     // c2 = x1 or x0
        "defineXor 4 12 5",     // r2 = x2 xor c2
    }));
}

// The 3-bit pattern p negated by the ripple, read back from MiniSat as a
// sparse value.
int negatedBySolver(int p)
{
    MiniSATSolver s("neg", FIND);
    VarRegistry dir(s);
    dir.trueLiteral = dir.freshVars(1);
    // Allocating the literal does not make it true in the solver, and the negation refers to it as
    // a constant.
    s.fixLiteral(dir.trueLiteral);
    dir.declareRange("x", 3);
    for (int i = 0; i < 3; ++i)
        s.fixLiteral((p >> i & 1) ? dir.varId("x", i) : -dir.varId("x", i));
    Tvalue r = Tvalue(SIGNED_BITVECTOR, dir.varId("x", 0), 3, false).complement(dir);
    // Conversion has to come before solve(), because it adds the definitions of the guards read
    // from the model below.
    r.makeSparse(dir);
    EXPECT_EQ(s.solve(), SATISFIABLE);
    // 99 lies outside the 3-bit range -4 to 3, so a model without a true guard cannot pass for a
    // result.
    int value = 99, trueGuards = 0;
    for (const auto& [v, guard] : r.pairs)
        if (s.modelValue(guard) == 1) {
            value = v;
            ++trueGuards;
        }
    EXPECT_EQ(trueGuards, 1);
    return value;
}

TEST(TvalueSolved, ComplementIsTwosComplementNegation)
{
    // 011 (3) becomes 101 (-3); -4 (100) stays -4 in three bits.
    const int expected[8] = {0, -1, -2, -3, -4, 3, 2, 1};
    for (int p = 0; p < 8; ++p)
        EXPECT_EQ(negatedBySolver(p), expected[p]) << p;
}

TEST_F(TvalueTest, EqualityIgnoresTheKindOnly)
{
    Tvalue a = sparse({{0, 4}, {1, 5}});
    Tvalue b = a;
    b.kind = BITVECTOR;
    EXPECT_TRUE(a == b);
    b = a;
    b.id = 4;
    EXPECT_FALSE(a == b);
    b = a;
    b.pairs[1].second = 6;
    EXPECT_FALSE(a == b);
    // Both have id 3 and size 1, so only neg tells them apart.
    EXPECT_FALSE(Tvalue(3) == Tvalue(-3));
    EXPECT_FALSE(Tvalue(BITVECTOR, 3, 2, false) == Tvalue(BITVECTOR, 3, 1, false));
}

TEST_F(TvalueTest, PrintShowsAtMostThePairsThereAre)
{
    Tvalue t;
    t.pairs = {{0, -7}, {1, 7}};
    t.finishSparse();
    t.id = 7;
    EXPECT_EQ(printed(t), "{7 [ (-7, 0), (7, 1),  ] }");
    // The smaller of size and pair count limits the output: size 5 still prints two pairs, size 1
    // prints just the first.
    t.size = 5;
    EXPECT_EQ(printed(t), "{7 [ (-7, 0), (7, 1),  ] }");
    t.size = 1;
    EXPECT_EQ(printed(t), "{7 [ (-7, 0),  ] }");
    t.pairs.clear();
    t.finishSparse();
    EXPECT_EQ(printed(t), "{0 [  ] }");
}

}  // namespace
