/*
 * Checks the machinery around the rewrites: constants cached per DAG, equal nodes answered by the
 * first one visited, and the sorting, pruning and renumbering done by process. Most tests build a
 * small DAG in the fixture and then construct a DagOptim on it, which numbers its new nodes after
 * those already there. Nodes the optimizer makes are listed in fresh_nodes, and several tests
 * count that list to see what was made, kept or dropped.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BasicError.h"
#include "BooleanDAG.h"
#include "DagFixtures.h"
#include "DagOptim.h"
#include "NonNull.h"
#include "OptimTestEnv.h"

namespace {

using dagfix::expectBasicError;

class DagOptimTest : public dagfix::DagTest {
protected:
    bool isFresh(const bool_node* node, const DagOptim& opt)
    {
        // Exactly one entry is required, so a node listed twice fails just as a missing one does.
        return std::count(opt.fresh_nodes.begin(), opt.fresh_nodes.end(), node) == 1;
    }
};

TEST_F(DagOptimTest, ConstructionStartsOnTheDag)
{
    dag.add_input(-1, "a");
    dag.add_input(-1, "b");
    DagOptim opt(dag, dagfix::kInputBits);
    EXPECT_FALSE(opt.alterARRACS);
    EXPECT_EQ(opt.lastRewrite, nullptr);
    // Equals the number of nodes in the DAG, so the first new node would get id 2, right after a
    // and b.
    EXPECT_EQ(opt.id_offset, 2);
    EXPECT_EQ(opt.revision_counter, 0);
    EXPECT_TRUE(opt.fresh_nodes.empty());
}

TEST_F(DagOptimTest, CachedConstantIsMadeOncePerDag)
{
    dag.add_input(-1, "a");
    DagOptim opt(dag, dagfix::kInputBits);
    CONST_node* three = opt.cachedConst(3);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(opt.cachedConst(3), three);
    EXPECT_EQ(three->get_constant(), 3);
    EXPECT_EQ(three->id, 1);
    EXPECT_EQ(three->revision, 1);
    EXPECT_TRUE(isFresh(three, opt));
    EXPECT_EQ(NOT_NULL(opt.cachedConst(true))->get_constant(), 1);
    EXPECT_EQ(NOT_NULL(opt.cachedConst(false))->get_constant(), 0);
    EXPECT_EQ(opt.fresh_nodes.size(), 3u);

    // resetForDag forgets the new nodes without deleting them, so this copy is what lets the test
    // free them at the end.
    std::vector<bool_node*> made = opt.fresh_nodes;
    opt.resetForDag(dag);
    CONST_node* again = opt.cachedConst(3);
    ASSERT_NE(again, nullptr);
    // The comparison is meaningful because three has not been deleted yet, so its address cannot
    // have been reused.
    EXPECT_NE(again, three);
    EXPECT_EQ(again->id, 1);
    made.push_back(again);
    for (bool_node* node : made)
        delete node;
}

TEST_F(DagOptimTest, SecondConstantOfAValueIsAnsweredWithTheFirst)
{
    bool_node* a = dag.add_input(2, "a");
    CONST_node* first = dagfix::addConst(dag, 3);
    CONST_node* second = dagfix::addConst(dag, 3);
    bool_node* sum = dag.make_node(a, second, bool_node::PLUS);
    ASSERT_NE(sum, nullptr);
    dag.add_output(2, sum, "o");

    DagOptim opt(dag, dagfix::kInputBits);
    // Visiting order decides which constant wins: the first one visited is entered in the table
    // and answers for later equals.
    first->accept(opt);
    EXPECT_EQ(opt.visit_result, first);
    second->accept(opt);
    EXPECT_EQ(opt.visit_result, first);

    DagOptim pass(dag, dagfix::kInputBits);
    pass.process(dag);
    EXPECT_EQ(sum->father, first);
    EXPECT_EQ(std::count(dag.nodes.begin(), dag.nodes.end(), second), 0);
    // Left are a, first, the sum and the output.
    EXPECT_EQ(dag.size(), 4);
}

TEST_F(DagOptimTest, ProcessOfASimplifiedDagSortsPrunesAndRenumbers)
{
    bool_node* a = dag.add_input(-1, "a");
    bool_node* b = dag.add_input(-1, "b");
    bool_node* x = dag.make_node(a, b, bool_node::AND);
    dag.make_node(a, b, bool_node::XOR);  // reaches no output
    bool_node* o = dag.add_output(-1, x, "o");

    DagOptim opt(dag, dagfix::kInputBits);
    opt.process(dag);
    // The XOR is gone, and b comes before a although it was added later: the sort places the
    // father of x ahead of its mother.
    EXPECT_EQ(dag.nodes, (std::vector<bool_node*>{b, a, x, o}));
    for (int i = 0; i < dag.size(); ++i) {
        ASSERT_NE(dag.nodes[i], nullptr) << i;
        EXPECT_EQ(dag.nodes[i]->id, i);
    }
}

TEST_F(DagOptimTest, ConstantHelpers)
{
    bool_node* a = dag.add_input(-1, "a");
    bool_node* b = dag.add_input(-1, "b");
    bool_node* x = dag.make_node(a, b, bool_node::AND);
    bool_node* notA = dag.make_node(a, nullptr, bool_node::NOT);
    bool_node* notNotA = dag.make_node(notA, nullptr, bool_node::NOT);
    bool_node* negA = dag.make_node(a, nullptr, bool_node::NEG);
    CONST_node* five = dagfix::addConst(dag, 5);
    CONST_node* zero = dagfix::addConst(dag, 0);

    DagOptim opt(dag, dagfix::kInputBits);
    EXPECT_TRUE(opt.testConstant(five));
    EXPECT_FALSE(opt.testConstant(x));
    EXPECT_EQ(opt.intValue(five), 5);
    EXPECT_TRUE(opt.boolValue(five));
    EXPECT_FALSE(opt.boolValue(zero));
    expectBasicError([&] { opt.intValue(x); }, "This node is not a constant !!");
    expectBasicError([&] { opt.boolValue(x); }, "This node is not a constant !!");

    EXPECT_TRUE(opt.areComplements(a, notA));
    EXPECT_TRUE(opt.areComplements(notA, a));
    // NOT(NOT(a)) equals a; complements need one node to be the direct NOT of the other.
    EXPECT_FALSE(opt.areComplements(notNotA, a));
    EXPECT_FALSE(opt.areComplements(negA, a));
    EXPECT_TRUE(opt.areNegations(a, negA));
    EXPECT_TRUE(opt.areNegations(negA, a));
    EXPECT_FALSE(opt.areNegations(notA, a));
    EXPECT_FALSE(opt.areNegations(a, nullptr));

    // A constant node that does not carry the CONST tag is broken.
    five->type = bool_node::AND;
    expectBasicError([&] { opt.testConstant(five); }, "What is this?");
    // The tag goes back before the test ends, so the fixture is left with a valid constant.
    five->type = bool_node::CONST;
}

// PLUS(3, PLUS(x, 4)) makes a new PLUS(7, x); when an equal sum exists
// already, the new one is the newest fresh node and is freed again.
TEST(DagOptimFrameworkTest, RewriteAnsweredByAnEarlierNodeIsDropped)
{
    OptimEnv e;
    bool_node* sevenPlusX = e.op<PLUS_node>(e.k(7), e.x);
    bool_node* inner = e.op<PLUS_node>(e.x, e.k(4));
    // Made before the count, so the comparison below covers the new sums alone.
    CONST_node* three = e.k(3);
    size_t before = e.opt->fresh_nodes.size();
    EXPECT_EQ(e.op<PLUS_node>(three, inner), sevenPlusX);
    EXPECT_EQ(e.opt->fresh_nodes.size(), before);
    EXPECT_EQ(e.opt->lastRewrite, nullptr);
    // The two users are sevenPlusX and inner; the dropped PLUS(7, x) must have unlinked itself
    // from x.
    EXPECT_EQ(dagfix::childrenOf(e.x).size(), 2u);
}

}  // namespace
