/*
 * Tests how equal nodes are found and merged. A node accepts the DagCSE object as a visitor, which
 * writes a text key for it into currentKey. findOrInsert then looks that key up in keyTable and
 * returns the first node stored under it, or stores the given node. Keys are built from the uids
 * of the parents, so the tests assign fixed uids and compare the texts literally. The later tests
 * cover the remembered last lookup and what reset has to clear.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BasicError.h"
#include "BooleanDAG.h"
#include "DagCSE.h"
#include "DagFixtures.h"

namespace {

using dagfix::expectBasicError;

// Adds a DagCSE over the inherited dag and a list of loose nodes. Nodes in that list are not part
// of the graph, so TearDown deletes them itself before the base class cleans up.
class DagCSETest : public dagfix::DagTest {
protected:
    DagCSE cse{dag};

    // An unattached node of the type over the parents, with the given uid.
    template <class Node>
    Node* node(bool_node* mother, bool_node* father = nullptr)
    {
        Node* n = new Node();
        n->mother = mother;
        n->father = father;
        owned.push_back(n);
        return n;
    }
    // Replaces the uid from the constructor by a known one, so that the keys using it can be
    // written out in the tests.
    bool_node* withUid(int uid)
    {
        bool_node* n = node<SRC_node>(nullptr);
        n->uid = uid;
        return n;
    }
    // Visiting builds the key without touching keyTable, so key tests leave no entries behind.
    std::string keyOf(bool_node* n)
    {
        n->accept(cse);
        return cse.currentKey;
    }
    void TearDown() override
    {
        for (bool_node* n : owned)
            delete n;
        DagTest::TearDown();
    }

    std::vector<bool_node*> owned;
};

TEST_F(DagCSETest, WriteKeyUsesBase64LeastSignificantDigitFirst)
{
    // 100 is 36 + 1 * 64, and digit 36 is written as a, so it becomes a1. The digit 63 is #. Zero
    // has no digits at all, which leaves nothing before the & in the second case. In the last one,
    // -1 as 32 bits gives five digits of 63 and a final 3.
    struct Case { uint32_t a; uint32_t b; char op; const char* key; } cases[] = {
        {5, 100, '&', "5&a1"},
        {0, 7, '&', "&7"},
        {64, 0, '+', "01+"},
        {63, 4095, '*', "#*##"},
        {uint32_t(-1), 1, '<', "#####3<1"},
    };
    for (const Case& c : cases) {
        cse.writeKey(c.a, c.b, c.op);
        EXPECT_EQ(cse.currentKey, c.key);
    }
}

TEST_F(DagCSETest, KeyOfEveryClass)
{
    bool_node* p5 = withUid(5);
    bool_node* p100 = withUid(100);
    bool_node* p12 = withUid(12);

    // Operands that may be swapped are written with the smaller uid first, so both ways round give
    // one key. Division, modulo and the comparisons keep their order.
    EXPECT_EQ(keyOf(node<AND_node>(p100, p5)), "5&a1");
    EXPECT_EQ(keyOf(node<AND_node>(p5, p100)), "5&a1");
    EXPECT_EQ(keyOf(node<OR_node>(p100, p5)), "5|a1");
    EXPECT_EQ(keyOf(node<XOR_node>(p100, p5)), "5^a1");
    EXPECT_EQ(keyOf(node<TIMES_node>(p100, p5)), "5*a1");
    EXPECT_EQ(keyOf(node<EQ_node>(p100, p5)), "5=a1");
    EXPECT_EQ(keyOf(node<PLUS_node>(p100, p5)), "5+a1");
    EXPECT_EQ(keyOf(node<DIV_node>(p100, p5)), "a1/5");
    EXPECT_EQ(keyOf(node<DIV_node>(p5, p100)), "5/a1");
    EXPECT_EQ(keyOf(node<MOD_node>(p100, p5)), "a1%5");
    EXPECT_EQ(keyOf(node<LT_node>(p100, p5)), "a1<5");
    EXPECT_EQ(keyOf(node<LE_node>(p100, p5)), "a1{5");
    // GT and GE take the keys of LT and LE with swapped operands.
    EXPECT_EQ(keyOf(node<GT_node>(p5, p100)), "a1<5");
    EXPECT_EQ(keyOf(node<GE_node>(p5, p100)), "a1{5");
    // NOT and NEG write the uid in decimal.
    EXPECT_EQ(keyOf(node<NOT_node>(p12)), "!12");
    EXPECT_EQ(keyOf(node<NEG_node>(p12)), "-12");
    EXPECT_EQ(keyOf(node<NOT_node>(nullptr)), "!-1");
    // A missing parent is -1: first among the ordered operands.
    EXPECT_EQ(keyOf(node<AND_node>(p5, nullptr)), "#####3&5");

    CONST_node* seven = node<CONST_node>(nullptr);
    seven->set_constant(7);
    EXPECT_EQ(keyOf(seven), "$7$");
    EXPECT_EQ(keyOf(p12), "12");
    DST_node* out = node<DST_node>(p5);
    // Inputs, outputs and controls use their own uid as key, so two of them with different uids
    // stay separate.
    EXPECT_EQ(keyOf(out), std::to_string(out->uid));
    CTRL_node* ctrl = node<CTRL_node>(nullptr);
    EXPECT_EQ(keyOf(ctrl), std::to_string(ctrl->uid));

    ARRACC_node* select = node<ARRACC_node>(withUid(3));
    select->extra_parents = {withUid(0), withUid(65)};
    // Each extra parent is followed by a comma. The uid 0 writes no digit, and 65 is 1 + 1 * 64,
    // hence 11.
    EXPECT_EQ(keyOf(select), "3~,11,");

    UFUN_node* call = new UFUN_node("f");
    owned.push_back(call);
    call->mother = p12;
    call->extra_parents = {p5, nullptr, p100};
    // Function name, uid of the guard and the arguments, all uids in decimal; a missing argument
    // is written as -1.
    EXPECT_EQ(keyOf(call), "f(12)(5,-1,100,)");

    ARRASS_node* assign = node<ARRASS_node>(p12);
    assign->match_value = 4;
    assign->extra_parents = {p5, p100};
    // The 4 is the match value, and the two extra parents follow in their stored order.
    EXPECT_EQ(keyOf(assign), "12=4?5:100");

    ACTRL_node* bits = node<ACTRL_node>(nullptr);
    bits->extra_parents = {p5, p100};
    EXPECT_EQ(keyOf(bits), "5,100,");

    ASSERT_node* assertion = node<ASSERT_node>(p12);
    assertion->set_assert_text("x holds");
    // The text is part of the key, so assertions on one condition with different messages are not
    // merged.
    EXPECT_EQ(keyOf(assertion), "ass12:x holds");
}

TEST_F(DagCSETest, SumsAndCallsNeedTheirParents)
{
    bool_node* x = withUid(9);
    expectBasicError([&] { keyOf(node<PLUS_node>(nullptr, x)); }, "Null mother no longer allowed!!");
    expectBasicError([&] { keyOf(node<PLUS_node>(x, nullptr)); }, "Null father no longer allowed!!");
    UFUN_node* call = new UFUN_node("f");
    owned.push_back(call);
    expectBasicError([&] { keyOf(call); }, "Null guard no longer allowed!!");
    // The errors are raised while the key is being built, and nothing has been stored.
    EXPECT_TRUE(cse.keyTable.empty());
}

TEST_F(DagCSETest, EqualKeysMergeAndInputsNever)
{
    CONST_node* three = dagfix::addConst(dag, 3);
    CONST_node* again = dagfix::addConst(dag, 3);
    EXPECT_EQ(cse.findOrInsert(three), three);
    // The first node seen with a key stands for all later ones, so the caller gets three and not
    // the node it passed.
    EXPECT_EQ(cse.findOrInsert(again), three);

    bool_node* a = dag.add_input(-1, "a");
    // The name is the same as that of a, but the key of an input is its uid, so both remain.
    SRC_node* twin = new SRC_node("a");
    owned.push_back(twin);
    EXPECT_EQ(cse.findOrInsert(a), a);
    EXPECT_EQ(cse.findOrInsert(twin), twin);

    bool_node* b = dag.add_input(-1, "b");
    GT_node* gt = node<GT_node>(a, b);
    LT_node* lt = node<LT_node>(b, a);
    DIV_node* ab = node<DIV_node>(a, b);
    DIV_node* ba = node<DIV_node>(b, a);
    EXPECT_EQ(cse.findOrInsert(gt), gt);
    // a > b and b < a share one key, so the answer to a lookup can be a node of another class than
    // the one asked about.
    EXPECT_EQ(cse.findOrInsert(lt), gt);
    EXPECT_EQ(cse.findOrInsert(ab), ab);
    EXPECT_EQ(cse.findOrInsert(ba), ba);

    ASSERT_node* first = node<ASSERT_node>(gt);
    first->set_assert_text("one");
    ASSERT_node* sameText = node<ASSERT_node>(gt);
    sameText->set_assert_text("one");
    ASSERT_node* otherText = node<ASSERT_node>(gt);
    otherText->set_assert_text("two");
    EXPECT_EQ(cse.findOrInsert(first), first);
    EXPECT_EQ(cse.findOrInsert(sameText), first);
    EXPECT_EQ(cse.findOrInsert(otherText), otherText);
}

TEST_F(DagCSETest, RepeatedLookupAddsOneEntry)
{
    bool_node* a = dag.add_input(-1, "a");
    bool_node* b = dag.add_input(-1, "b");
    bool_node* x = node<AND_node>(a, b);
    EXPECT_EQ(cse.findOrInsert(x), x);
    EXPECT_EQ(cse.findOrInsert(x), x);
    EXPECT_EQ(cse.keyTable.size(), 1u);
    // After a lookup these two fields hold its key and its result; the next tests depend on how
    // reset treats them.
    EXPECT_EQ(cse.lastKey, cse.currentKey);
    EXPECT_EQ(cse.lastAnswer, x);
}

TEST_F(DagCSETest, LookupAfterResetNeverAnswersWithTheEarlierNode)
{
    bool_node* a = dag.add_input(-1, "a");
    bool_node* b = dag.add_input(-1, "b");
    bool_node* first = node<OR_node>(a, b);
    bool_node* second = node<OR_node>(a, b);
    EXPECT_EQ(cse.findOrInsert(first), first);
    // Both nodes have the same key. If reset emptied the table but kept the last answer, the
    // lookup of the second could still return the first.
    cse.reset();
    EXPECT_TRUE(cse.keyTable.empty());
    EXPECT_EQ(cse.lastAnswer, nullptr);
    EXPECT_EQ(cse.findOrInsert(second), second);
}

// An integer control without bits has the empty key, which is also the
// key remembered after a reset: the first lookup must still record it.
TEST_F(DagCSETest, EmptyKeyIsRecordedOnTheFirstLookup)
{
    ACTRL_node* first = node<ACTRL_node>(nullptr);
    ACTRL_node* second = node<ACTRL_node>(nullptr);
    EXPECT_EQ(cse.findOrInsert(first), first);
    EXPECT_EQ(cse.findOrInsert(second), first);
    cse.reset();
    // After the reset the second control is the first one seen with the empty key, so it is stored
    // and returned itself.
    EXPECT_EQ(cse.findOrInsert(second), second);
    EXPECT_EQ(cse.keyTable.size(), 1u);
}

}  // namespace
