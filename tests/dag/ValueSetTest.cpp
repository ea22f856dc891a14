/*
 * Checks ValueSet, which records the integers a value may take, in three states: nothing recorded,
 * a finite set, or anything. The helpers finite and any build sets in a chosen state, and the
 * tests compare decisions against a constant, joins, printed text and the difference measure.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>

#include "DagFixtures.h"
#include "ValueSet.h"

namespace {

// The first value must go through setSingle, because add does nothing while the state is VS_NONE.
// An empty list therefore returns a set still in VS_NONE.
ValueSet finite(std::initializer_list<int> values)
{
    ValueSet set;
    for (int v : values) {
        if (set.state == ValueSet::VS_NONE)
            set.setSingle(v);
        else
            set.add(v);
    }
    return set;
}

ValueSet any()
{
    ValueSet set;
    set.makeAny();
    return set;
}

TEST(ValueSetTest, Decisions)
{
    using Test = int (ValueSet::*)(int, bool) const;
    // A decision is 1 when the comparison holds for each value in the set, -1 when it holds for
    // none, and 0 when it is open. With constantFirst the constant is the left operand: 3 < {3, 5}
    // fails for 3 and holds for 5, so it gives 0.
    struct Row { ValueSet set; Test test; int c; bool constantFirst; int decision; };
    const Row rows[] = {
        {finite({3, 5}), &ValueSet::testGT, 2, false, 1},   // 3, 5 > 2
        {finite({3, 5}), &ValueSet::testGT, 2, true, -1},   // 2 > 3, 5
        {finite({3, 5}), &ValueSet::testGT, 4, false, 0},
        {finite({3, 5}), &ValueSet::testGE, 3, false, 1},
        {finite({3, 5}), &ValueSet::testGE, 5, true, 1},
        {finite({3, 5}), &ValueSet::testLT, 6, false, 1},
        {finite({3, 5}), &ValueSet::testLT, 3, true, 0},
        {finite({3, 5}), &ValueSet::testLE, 2, false, -1},
        {finite({3, 5}), &ValueSet::testLE, 3, true, 1},
        {finite({3, 5}), &ValueSet::testEQ, 4, true, -1},
        {finite({3, 5}), &ValueSet::testEQ, 3, false, 0},
        {finite({3}), &ValueSet::testEQ, 3, false, 1},
        {finite({0, 1}), &ValueSet::testLT, 2, false, 1},
        {any(), &ValueSet::testGT, 2, false, 0},
        {ValueSet(), &ValueSet::testEQ, 0, false, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ((row.set.*row.test)(row.c, row.constantFirst), row.decision) << row.c << " " << row.constantFirst;
}

TEST(ValueSetTest, JoinAndAdd)
{
    ValueSet set;
    set.add(4);  // nothing recorded yet: not added
    EXPECT_EQ(set.state, ValueSet::VS_NONE);
    set.join(finite({1, 2}));
    EXPECT_EQ(set.state, ValueSet::VS_FINITE);
    set.join(finite({2, 7}));
    EXPECT_EQ(set.values, (std::set<int>{1, 2, 7}));
    set.join(any());
    EXPECT_EQ(set.state, ValueSet::VS_ANY);
    // VS_ANY absorbs: it drops the recorded values, and later joins and adds leave it unchanged.
    EXPECT_TRUE(set.values.empty());
    set.join(finite({3}));
    set.add(3);
    EXPECT_EQ(set.state, ValueSet::VS_ANY);
    EXPECT_TRUE(set.values.empty());
}

TEST(ValueSetTest, Print)
{
    std::ostringstream text;
    finite({2, 1}).print(text);
    any().print(text);
    ValueSet().print(text);
    // The unrecorded state prints the same BOTTOM as VS_ANY.
    EXPECT_EQ(text.str(), "1, 2, \nBOTTOM\nBOTTOM\n");

    ValueSet empty;
    empty.state = ValueSet::VS_FINITE;
    dagfix::expectBasicError([&] { empty.print(text); }, "This is strange. This shouldn't happen");
}

TEST(ValueSetTest, Difference)
{
    EXPECT_EQ(ValueSet::difference(finite({1, 2, 3}), any()), 3);
    EXPECT_EQ(ValueSet::difference(any(), any()), 0);
    EXPECT_EQ(ValueSet::difference(any(), finite({4, 5})), 2);
    EXPECT_EQ(ValueSet::difference(finite({1, 2}), finite({1, 2})), 0);
    // Union {1, 2, 3}: 10 * (3 - 2) + (2 - 1).
    EXPECT_EQ(ValueSet::difference(finite({1, 2}), finite({3})), 11);
    // The union has 3 values, as many as the larger set, so only the size gap counts: 10 * (3 - 3)
    // + (3 - 1).
    EXPECT_EQ(ValueSet::difference(finite({1}), finite({1, 2, 3})), 2);
}

}  // namespace
