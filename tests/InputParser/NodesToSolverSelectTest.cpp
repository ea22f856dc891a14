/*
 * Builds small DAGs of selection and array-assignment nodes, encodes them, and compares both the
 * recorded gate definitions and the value left for each node. Variables are numbered in the order
 * the inputs are created, starting at 2, and gates take the numbers that follow, so moving an
 * input changes the expected text. A value is either one literal or a list of integers, each with
 * the literal that guards it. The later tests skip the DAG and call selectInteger directly with
 * hand-made lists, where the numbering also runs on from one call to the next.
 */
#include <gtest/gtest.h>

#include <climits>

#include "EncoderHarness.h"

namespace {

using Pairs = std::vector<std::pair<int, int>>;

class EncoderSelectTest : public EncoderCallsTest {
protected:
    // An encoder over the fixture's registry, for calling the selection
    // operations directly.
    NodesToSolver encoder() { return NodesToSolver(enc.dir, "PROBLEM", enc.given, enc.values); }
};

// A constant index is settled while encoding, so no gate may appear in the log.
TEST_F(EncoderSelectTest, AConstantIndexCopiesItsChoiceOrSelectsFalse)
{
    bool_node* i = input("i", 2);
    bool_node* c0 = input("c0");
    bool_node* c1 = input("c1");  // variable 5
    bool_node* c2 = input("c2");
    enc.given[i] = 1;
    bool_node* picked = dagfix::addArracc(dag, i, {c0, c1, c2});
    // The index is in range but the choice there is null, which reads as the constant 1 and so
    // gives TRUE. Index 3 below is past the last choice and gives FALSE.
    bool_node* missing = dagfix::addArracc(dag, dagfix::addConst(dag, 2), {c0, c1, nullptr});
    bool_node* above = dagfix::addArracc(dag, dagfix::addConst(dag, 3), {c0, c1, c2});
    bool_node* below = dagfix::addArracc(dag, dagfix::addConst(dag, -1), {c0, c1, c2});
    // The only choice is the integer 9, yet the result is the single literal FALSE and not a list
    // holding 0. Compare this with a variable index over integer choices, where leaving the list
    // selects the integer 0.
    bool_node* intBelow = dagfix::addArracc(dag, dagfix::addConst(dag, -1), {dagfix::addConst(dag, 9)});
    encodeFirst();
    EXPECT_EQ(gates(), Lines{});
    EXPECT_EQ(enc.value(picked), Tvalue(5));
    EXPECT_EQ(enc.value(missing), Tvalue(T));
    EXPECT_EQ(enc.value(above), Tvalue(-T));
    EXPECT_EQ(enc.value(below), Tvalue(-T));
    EXPECT_EQ(enc.value(intBelow), Tvalue(-T));
}

TEST_F(EncoderSelectTest, ABitIndexOverBitChoicesIsAMultiplexer)
{
    bool_node* x = input("x");    // variable 2
    bool_node* c0 = input("c0");  // variable 3
    bool_node* c1 = input("c1");  // variable 4
    // A bit can only be 0 or 1, so the third choice is unreachable and adds nothing to the
    // multiplexer.
    bool_node* two = dagfix::addArracc(dag, x, {c0, c1, x});
    bool_node* oneChoice = dagfix::addArracc(dag, x, {c0});
    bool_node* noChoice = dagfix::addArracc(dag, x, {});
    encodeFirst();
    // The multiplexer operands are result, selector, value when true, value when false: c1 (4)
    // comes before c0 (3). With one choice, x = 1 leaves the list and must give FALSE, so the
    // result is "not x and c0".
    EXPECT_EQ(gates(), (Lines{"defineMux 5 2 4 3", "defineAnd 6 -2 3"}));
    EXPECT_EQ(enc.value(two), Tvalue(5));
    EXPECT_EQ(enc.value(oneChoice), Tvalue(6));
    EXPECT_EQ(enc.value(noChoice), Tvalue(-T));
}

TEST_F(EncoderSelectTest, ASparseIndexOverBitChoicesOrsTheSelectableChoices)
{
    bool_node* c0 = input("c0");    // variable 2
    bool_node* c1 = input("c1");    // variable 3
    bool_node* i = input("i", 3);   // variables 4 to 6; values 0 to 7 guarded by 13 to 20
    bool_node* s = dagfix::addArracc(dag, i, {c0, c1});
    encodeFirst();
    // Expanding the three index bits into eight guarded values logs gates first, so only the last
    // three lines belong to the selection. Guards 15 to 20 stand for indices without a choice and
    // are absent: under them both ANDs are false, and so is the OR.
    const Lines all = gates();
    EXPECT_EQ(Lines(all.end() - 3, all.end()), (Lines{"defineAnd 21 2 13", "defineAnd 22 3 14", "defineOr 23 21 22"}));
    EXPECT_EQ(enc.value(s), Tvalue(23));
}

TEST_F(EncoderSelectTest, IntegerChoicesGuardEachValueByTheWaysToSelectIt)
{
    bool_node* x = input("x");  // variable 2
    bool_node* y = input("y");  // variable 3
    bool_node* z = input("z");  // variable 4
    bool_node* zPlusOne = op(bool_node::PLUS, z);  // {1: -4, 2: 4}
    bool_node* s = dagfix::addArracc(dag, x, {y, zPlusOne});
    encodeFirst();
    // x = 0 selects y, giving 0 under 5 and 1 under 6. x = 1 selects z + 1, giving 1 under 7 and 2
    // under 8. The value 1 can be reached in two ways, so 6 and 7 are joined by an OR, while 0 and
    // 2 keep their AND as the guard.
    EXPECT_EQ(gates(), (Lines{"defineAnd 5 -2 -3", "defineAnd 6 -2 3", "defineAnd 7 2 -4", "defineAnd 8 2 4",
                              "defineOr 9 6 7"}));
    EXPECT_EQ(enc.value(s), sparse({{0, 5}, {1, 9}, {2, 8}}));
}

TEST_F(EncoderSelectTest, AnIndexOutsideIntegerChoicesSelectsZero)
{
    bool_node* i = input("i", 2);  // variables 2, 3; values 0 to 3 guarded by 6 to 9
    bool_node* s = dagfix::addArracc(dag, i, {dagfix::addConst(dag, 5), dagfix::addConst(dag, 7)});
    bool_node* noIndex = dagfix::addArracc(dag, nullptr, {dagfix::addConst(dag, 5), dagfix::addConst(dag, 7)});
    encodeFirst();
    // Indices 2 and 3 have no choice and both select 0, so their guards 8 and 9 are joined. The
    // choices are constants, so index guards 6 and 7 serve directly as the guards of 5 and 7.
    EXPECT_EQ(rec.logOf("defineOr"), Lines{"defineOr 10 8 9"});
    EXPECT_EQ(enc.value(s), sparse({{0, 10}, {5, 6}, {7, 7}}));
    EXPECT_EQ(enc.value(noIndex), sparse({{7, T}}));  // a missing index is 1
}

// Index 0 selects 5; the 127 other values of a 7-bit index leave the one
// choice and select 0: more ways to one value than the scratch array first
// holds.
TEST_F(EncoderSelectTest, ManyWaysToOneValueGrowTheScratchArray)
{
    bool_node* i = input("i", 7);
    bool_node* s = dagfix::addArracc(dag, i, {dagfix::addConst(dag, 5)});
    encodeFirst();
    const Tvalue& index = enc.value(i);
    ASSERT_EQ(index.pairs.size(), 128u);
    const Tvalue& result = enc.value(s);
    ASSERT_EQ(result.pairs.size(), 2u);
    // The number of the OR's output is read from the result, while its operands have to be the
    // guards of indices 1 to 127 in ascending order. Index 0 is left out because it selects 5.
    std::string bigOr = "defineBigOr " + std::to_string(result.pairs[0].second);
    for (int v = 1; v < 128; ++v)
        bigOr += " " + std::to_string(index.pairs[size_t(v)].second);
    EXPECT_EQ(rec.logOf("defineBigOr"), Lines{bigOr});
    EXPECT_EQ(result, sparse({{0, result.pairs[0].second}, {5, index.pairs[0].second}}));
}

TEST_F(EncoderSelectTest, BitChoicesNeedAnIndex)
{
    // Unlike integer choices, where a missing index counts as 1, bit choices refuse it.
    dagfix::addArracc(dag, nullptr, {input("c0"), input("c1")});
    EXPECT_EQ(encodeFailure(), nodeErrorReport("This should never happen", "name_2__ARRACC"));
}

TEST_F(EncoderSelectTest, ArrayAssignmentOfBits)
{
    bool_node* x = input("x");  // variable 2
    bool_node* o = input("o");  // variable 3
    bool_node* n = input("n");  // variable 4
    bool_node* at1 = dagfix::addArrass(dag, x, 1, o, n);
    bool_node* at0 = dagfix::addArrass(dag, x, 0, o, n);
    bool_node* at2 = dagfix::addArrass(dag, x, 2, o, n);
    bool_node* atMinus = dagfix::addArrass(dag, x, -1, o, n);
    encodeFirst();
    // The selector is the literal for "index equals the match value": x itself for 1 and its
    // negation for 0. When it holds the new value n (4) is taken, otherwise the old value o (3). A
    // bit never equals 2 or -1, so those two nodes are plain copies of o.
    EXPECT_EQ(gates(), (Lines{"defineMux 5 2 4 3", "defineMux 6 -2 4 3"}));
    EXPECT_EQ(enc.value(at1), Tvalue(5));
    EXPECT_EQ(enc.value(at0), Tvalue(6));
    EXPECT_EQ(enc.value(at2), Tvalue(3));
    EXPECT_EQ(enc.value(atMinus), Tvalue(3));
}

TEST_F(EncoderSelectTest, ArrayAssignmentOfIntegersMergesBothSides)
{
    bool_node* i = input("i", 2);  // variables 2, 3; values 0 to 3 guarded by 6 to 9
    bool_node* a = dagfix::addArrass(dag, i, 2, dagfix::addConst(dag, 4), dagfix::addConst(dag, 9));
    encodeFirst();
    // The constant sides are guarded by TRUE, so the ANDs with the match
    // literal fold.
    EXPECT_EQ(rec.nextVariable(), 10);
    // Index value 2 has guard 8, so the new value 9 holds under 8 and the old value 4 under -8.
    EXPECT_EQ(enc.value(a), sparse({{4, -8}, {9, 8}}));
}

TEST_F(EncoderSelectTest, ArrayAssignmentNeedsTheOldAndTheNewValue)
{
    ARRASS_node* a = dagfix::addArrass(dag, input("x"), 1, input("o"), input("n"));
    // The old and new value are already in the list, so this third entry breaks the required count
    // of two.
    a->extra_parents.push_back(nullptr);
    EXPECT_EQ(encodeFailure(), nodeErrorReport("THIS SHOULDN't HAPPEN", "name_3__ARRASS"));
}

// The bit path counts the entry as unchanged only when the old entry is the
// same bit: an integer entry whose first guard happens to be the new literal
// is a different value.
TEST_F(EncoderSelectTest, AnArrayAssignmentIsUnchangedOnlyWhenItsOldBitIsTheSame)
{
    bool_node* x = input("x");
    bool_node* o = input("o");  // variable 3
    bool_node* n = input("n");
    bool_node* a = dagfix::addArrass(dag, x, 2, o, n);  // always o
    markAll(dag, 1);
    enc.values.assign(dag.nodes.size(), Tvalue());
    // The planted entry shares literal 3 with the new bit, both as its first guard and as its id,
    // and differs only in being a list.
    enc.values[size_t(a->id)] = sparse({{0, 3}, {1, -3}});
    enc.values[size_t(a->id)].id = 3;
    enc.encode(dag);
    EXPECT_EQ(a->mark, 1);
    EXPECT_EQ(enc.value(a), Tvalue(3));

    // The table is not reset here, so the old entry is now the bit 3 itself and the node loses its
    // mark.
    markAll(dag, 1);
    enc.encode(dag);
    EXPECT_EQ(a->mark, 0);
}

TEST_F(EncoderSelectTest, SelectIntegerMergesBothListsInAscendingOrder)
{
    const int x = 30;
    // A value found only in f is guarded by "not x", one found only in t by x, and one found in
    // both gets a multiplexer. New variables run on across the cases, from 2 to 9, so their order
    // matters.
    struct Case {
        const char* what;
        Pairs f, t;
        Lines gates;
        Pairs result;
    } cases[] = {
        {"shared value", {{0, 20}, {2, 21}}, {{1, 22}, {2, 23}},
         {"defineAnd 2 20 -30", "defineAnd 3 22 30", "defineMux 4 30 23 21"}, {{0, 2}, {1, 3}, {2, 4}}},
        {"negated bit", {{0, 20}, {-1, 21}}, {{-1, 22}},
         {"defineMux 5 30 22 21", "defineAnd 6 20 -30"}, {{-1, 5}, {0, 6}}},
        // The negation of {INT_MIN, 0, 5}: INT_MIN is its own negation, so the
        // list is in neither order.
        {"negated INT_MIN", {{INT_MIN, 20}, {0, 21}, {-5, 22}}, {{-5, 23}},
         {"defineAnd 7 20 -30", "defineMux 8 30 23 22", "defineAnd 9 21 -30"},
         {{INT_MIN, 7}, {-5, 8}, {0, 9}}},
    };
    NodesToSolver e = encoder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tvalue f = sparse(c.f);
        Tvalue t = sparse(c.t);
        Tvalue out;
        // 7 is neither flag value, so finding it afterwards shows that a merge with a variable
        // selector leaves the flag alone.
        int changed = 7;
        rec.clearLog();
        e.selectInteger(x, f, t, out, &changed);
        EXPECT_EQ(gates(), c.gates);
        EXPECT_EQ(out, sparse(c.result));
        EXPECT_EQ(changed, 7);
    }
}

TEST_F(EncoderSelectTest, SelectIntegerWithAConstantSelectorCopiesOneSide)
{
    NodesToSolver e = encoder();
    Tvalue f = sparse({{0, 20}});
    Tvalue t = sparse({{1, 21}});
    Tvalue out;
    int changed = 7;
    {
        CaptureStream cout(std::cout);
        e.selectInteger(T, f, t, out, &changed);
        EXPECT_EQ(cout.text(), "");
    }
    EXPECT_EQ(out, t);
    EXPECT_EQ(changed, 1);
    {
        // out already equals t from the call above, so the flag drops to 0 and the message is
        // printed.
        CaptureStream cout(std::cout);
        e.selectInteger(T, f, t, out, &changed);
        EXPECT_EQ(cout.text(), "HURRAY, I JUST SAVED A BUNCH OF CLAUSES asdf\n");
    }
    EXPECT_EQ(changed, 0);
    out = f;
    {
        CaptureStream cout(std::cout);
        e.selectInteger(-T, f, t, out, &changed);
        EXPECT_EQ(cout.text(), "HURRAY, I JUST SAVED A BUNCH OF CLAUSES paoiu\n");
    }
    EXPECT_EQ(out, f);
    EXPECT_EQ(changed, 0);

    // Bits are made integers first.
    Tvalue bit(-T);
    // out still holds 0 under guard 20, which differs from the constant 0, so this counts as a
    // change.
    e.selectInteger(-T, bit, t, out, &changed);
    EXPECT_EQ(out, constant(0));
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(gates(), Lines{});
}

TEST_F(EncoderSelectTest, SelectIntegerOfTwoEmptyListsIsAnError)
{
    NodesToSolver e = encoder();
    Tvalue f = sparse({});
    Tvalue t = sparse({});
    Tvalue out;
    CaptureStream err(std::cerr);
    // With no value on either side there is nothing the result could be.
    EXPECT_THROW(e.selectInteger(30, f, t, out, nullptr), BasicError);
    EXPECT_EQ(err.text(), dagfix::errorReport("This should not happen here2"));
}

TEST_F(EncoderSelectTest, IntegerControlsAreTheOneHotFormOfTheirBits)
{
    bool_node* b = input("b");  // variable 2
    bool_node* c = dagfix::addActrl(dag, {dagfix::addConst(dag, 1), dagfix::addConst(dag, 0), b});
    encodeFirst();
    // The bits are listed from the lowest, so the value is 1 + 0 + 4b: 1 when b is false and 5
    // when it is true. The constant bits need no gates.
    EXPECT_EQ(gates(), (Lines{"defineCopy 3 -2", "defineCopy 4 2"}));
    EXPECT_EQ(enc.value(c), sparse({{1, 3}, {5, 4}}));
}

TEST_F(EncoderSelectTest, IntegerControlFailures)
{
    dagfix::addActrl(dag, {input("b"), input("w", 2)});
    EXPECT_EQ(encodeFailure(), nodeErrorReport("name_2__ACTRL needs a bit but w__S is an integer with several values",
                                               "name_2__ACTRL"));
    // Starting again from an empty DAG and value table makes the next node number 0, as the
    // expected name shows.
    dag.delete_all_nodes();
    dag = BooleanDAG();
    enc.values.clear();
    // Without parents it is encoded only when the back end re-encodes.
    rec.setNeedsReencoding(true);
    dagfix::addActrl(dag, {});
    EXPECT_EQ(encodeFailure(), nodeErrorReport("This doesn't make sense with amtsize==0.", "name_0__ACTRL"));
}

}  // namespace
