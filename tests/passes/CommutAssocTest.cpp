/*
 * Checks that DagOptimizeCommutAssoc regroups trees of ANDs or of ORs so that roots share the
 * operands they have in common, and that the DAG keeps its meaning. The fixture tests build trees
 * and call run(), which first records the node list; they then compare pointers to tell kept,
 * removed and new nodes apart. Three tests go below the pass and fill AssocJoiner's tables by
 * hand, to reach its error checks and its choice of pairs. The last one runs the pass on random
 * DAGs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BooleanDAG.h"
#include "DagFixtures.h"
#include "DagOptimizeCommutAssoc.h"
#include "NonNull.h"
#include "PassTesting.h"

namespace {

class CommutAssocTest : public dagfix::DagTest {
protected:
    // The builders end the test when the DAG hands back no node.
    bool_node* input(const std::string& name) { return NOT_NULL(dag.add_input(-1, name)); }
    bool_node* AND(bool_node* mother, bool_node* father)
    {
        return NOT_NULL(dag.make_node(mother, father, bool_node::AND));
    }
    bool_node* OR(bool_node* mother, bool_node* father)
    {
        return NOT_NULL(dag.make_node(mother, father, bool_node::OR));
    }
    bool_node* out(bool_node* value, const std::string& name) { return NOT_NULL(dag.add_output(-1, value, name)); }

    // Runs the pass, checking that the meaning is kept. Fixtures are built
    // in topological order, so ids already equal positions.
    void run()
    {
        nodesBefore = dag.nodes;
        passtest::expectPassKeepsMeaning(dag, [](BooleanDAG& d) { DagOptimizeCommutAssoc().process(d); });
        passtest::expectClosedDag(dag);
    }

    bool contains(const bool_node* node) const
    {
        return std::find(dag.nodes.begin(), dag.nodes.end(), node) != dag.nodes.end();
    }

    // Nodes the pass created.
    std::vector<bool_node*> created() const
    {
        // Needs an earlier run(): until then nodesBefore is empty and every node would count as
        // new.
        std::vector<bool_node*> fresh;
        for (bool_node* node : dag.nodes)
            if (std::find(nodesBefore.begin(), nodesBefore.end(), node) == nodesBefore.end())
                fresh.push_back(node);
        return fresh;
    }

    // Order matters: a node with the same two operands swapped does not match.
    static bool operandsAre(const bool_node* node, const bool_node* mother, const bool_node* father)
    {
        return NOT_NULL(node)->mother == mother && node->father == father;
    }

    // The node list as it was when run() started. The pass may since have removed some of these
    // nodes, so the pointers are for comparing, not for reading through.
    std::vector<bool_node*> nodesBefore;
};

TEST_F(CommutAssocTest, TreesWithEqualOperandSetsAreMerged)
{
    bool_node* a = input("a");
    bool_node* b = input("b");
    bool_node* c = input("c");
    // Both trees flatten to {a, b, c}, so one root can serve both outputs. The first root stays,
    // and the second goes together with the interior node that only it used.
    bool_node* first = AND(AND(a, b), c);
    bool_node* right = AND(b, c);
    bool_node* second = AND(a, right);
    bool_node* o1 = out(first, "o1");
    bool_node* o2 = out(second, "o2");
    run();
    EXPECT_EQ(o1->mother, first);
    EXPECT_EQ(o2->mother, first);
    EXPECT_FALSE(contains(second));
    EXPECT_FALSE(contains(right));
    EXPECT_TRUE(created().empty());
}

TEST_F(CommutAssocTest, OperandsSharedByTheSameRootsAreJoinedFirstThenTheBestPairs)
{
    bool_node* a = input("a");
    bool_node* b = input("b");
    bool_node* c = input("c");
    bool_node* d = input("d");
    // The operand sets are {a, b, c} and {a, b, d}. a and b have the same users, both roots, so
    // they are joined first into l1; c and d are then each joined with l1. Three ANDs do the work
    // of the four built here.
    bool_node* r1 = AND(AND(a, c), b);
    bool_node* r2 = AND(AND(a, d), b);
    bool_node* o1 = out(r1, "o1");
    bool_node* o2 = out(r2, "o2");
    run();
    ASSERT_EQ(created().size(), 3u);
    bool_node* l2 = o1->mother;
    bool_node* l3 = o2->mother;
    ASSERT_TRUE(noneNull({l2, l3}));
    ASSERT_EQ(l2->mother, c);
    ASSERT_EQ(l3->mother, d);
    bool_node* l1 = l2->father;
    EXPECT_EQ(l3->father, l1);
    EXPECT_TRUE(operandsAre(l1, a, b));
    EXPECT_FALSE(contains(r1));
    EXPECT_FALSE(contains(r2));
}

TEST_F(CommutAssocTest, RootWithOperandsOfItsOwnStaysUnchanged)
{
    bool_node* a = input("a");
    bool_node* b = input("b");
    bool_node* c = input("c");
    bool_node* d = input("d");
    // a and b are shared only between an AND tree and an OR tree, so neither root has a partner of
    // its own operator to share with.
    bool_node* r1 = AND(AND(a, b), c);
    bool_node* r2 = OR(OR(a, b), d);  // another operator: another joiner
    out(r1, "o1");
    out(r2, "o2");
    run();
    EXPECT_TRUE(contains(r1));
    EXPECT_TRUE(contains(r2));
    EXPECT_TRUE(created().empty());
}

TEST_F(CommutAssocTest, OperandGroupEqualToAnInteriorNodeReusesIt)
{
    bool_node* a = input("a");
    bool_node* b = input("b");
    bool_node* c = input("c");
    bool_node* d = input("d");
    bool_node* ab = AND(a, b);
    bool_node* r1 = AND(ab, c);
    // The operand sets are again {a, b, c} and {a, b, d}, but ab already computes the shared pair.
    // Only the two roots are new, instead of three nodes.
    bool_node* r2 = AND(AND(a, d), b);
    bool_node* o1 = out(r1, "o1");
    bool_node* o2 = out(r2, "o2");
    run();
    // r1 is rebuilt over the same pair; r2 now shares ab.
    ASSERT_EQ(created().size(), 2u);
    EXPECT_TRUE(contains(ab));
    for (bool_node* root : {o1->mother, o2->mother}) {
        ASSERT_NE(root, nullptr);
        EXPECT_TRUE(root->mother == ab || root->father == ab);
        EXPECT_EQ(root->type, bool_node::AND);
    }
    EXPECT_TRUE(o1->mother->mother == c || o1->mother->father == c);
    EXPECT_TRUE(o2->mother->mother == d || o2->mother->father == d);
}

TEST_F(CommutAssocTest, NodesWithoutTreesAreLeftAlone)
{
    bool_node* a = input("a");
    bool_node* b = input("b");
    bool_node* both = AND(a, b);
    bool_node* either = OR(both, a);
    bool_node* o = out(either, "o");
    run();
    EXPECT_EQ(o->mother, either);
    EXPECT_TRUE(operandsAre(either, both, a));
    EXPECT_TRUE(created().empty());
    EXPECT_EQ(dag.size(), int(nodesBefore.size()));
}

TEST_F(CommutAssocTest, OrRootUnderAnAndTreeIsReplacedBeneathIt)
{
    bool_node* p = input("p");
    bool_node* q = input("q");
    bool_node* r = input("r");
    bool_node* s = input("s");
    bool_node* t = input("t");
    bool_node* or1 = OR(OR(p, q), r);
    bool_node* or2 = OR(OR(p, q), s);
    // The AND trees have the operands {or1, s, t} and {or1, t, r}, while or1 and or2 share {p, q}.
    // So an operand of the AND trees is itself replaced, and they must not be left reading the
    // removed or1.
    bool_node* and1 = AND(AND(or1, s), t);
    bool_node* and2 = AND(AND(or1, t), r);
    out(and1, "o1");
    out(and2, "o2");
    out(or2, "o3");
    run();
    // Every AND reads OR nodes that are still in the DAG (the joiner's
    // replacements), and the meaning is the same (checked by run).
    ASSERT_TRUE(noneNull(dag.nodes));
    for (bool_node* node : dag.nodes) {
        if (node->type != bool_node::AND)
            continue;
        for (bool_node* parent : {node->mother, node->father})
            EXPECT_TRUE(contains(parent));
    }
    EXPECT_FALSE(contains(or1));  // {p, q} is now shared: or1 was rebuilt
}

TEST_F(CommutAssocTest, BrokenJoinerInvariantsAreErrors)
{
    DagOptimizeCommutAssoc pass;
    AssocJoiner joiner(&dag, bool_node::AND, &pass);
    bool_node* a = input("a");
    bool_node* b = input("b");
    pass.id_offset = dag.size();
    // a and b get disjoint user sets, {10} and {11}, so no root has both of them as operands.
    joiner.operands[a->id] = AssocOperand{a, {10}, {}};
    joiner.operands[b->id] = AssocOperand{b, {11}, {}};
    dagfix::expectBasicError([&] { joiner.join(a->id, b->id, nullptr); },
                             "The intersection can't be empty if we are going to join them");
    joiner.covers[10] = {a->id, b->id};
    bool_node* root = dag.make_node(a, b, bool_node::AND);
    ASSERT_NE(root, nullptr);
    root->id = 10;
    dagfix::expectBasicError([&] { joiner.replacement(root); }, "This can't be happening");
    // The pass's fresh nodes are handed to the DAG, and the list is cleared so that the pass does
    // not keep them as well.
    dag.append_nodes(pass.fresh_nodes);
    pass.fresh_nodes.clear();
}

TEST_F(CommutAssocTest, NewNodeWithoutTheLargestIdIsAnError)
{
    DagOptimizeCommutAssoc pass;
    AssocJoiner joiner(&dag, bool_node::OR, &pass);
    // This input takes the id 0, so a, b and c get 1, 2 and 3, and the new node's id of 0 is below
    // all three.
    input("unused");
    bool_node* a = input("a");
    bool_node* b = input("b");
    bool_node* c = input("c");
    pass.id_offset = 0;  // the new node gets the id 0, below the others'
    // The shared user 7 gets a and b past the check for a common user, so that the check on ids
    // can be reached.
    joiner.operands[a->id] = AssocOperand{a, {7}, {}};
    joiner.operands[b->id] = AssocOperand{b, {7}, {}};
    joiner.operands[c->id] = AssocOperand{c, {8}, {}};
    AssocJoiner::PairCounts counts;
    dagfix::expectBasicError(
        [&] { joiner.join(a->id, b->id, &counts); },
        "This should be true because the new node gets a bigger ID than all previous nodes");
    dag.append_nodes(pass.fresh_nodes);
    pass.fresh_nodes.clear();
}

TEST(AssocJoinerTest, BestPairIsTheFirstOfTheLargestCount)
{
    // {2, 3} and {2, 4} tie at 3. The earlier key wins, and each pair taken is removed, which
    // leaves {1, 5} and {3, 4}.
    AssocJoiner::PairCounts counts{{{1, 5}, 2}, {{2, 3}, 3}, {{2, 4}, 3}, {{3, 4}, 1}};
    std::pair<int, int> best;
    ASSERT_TRUE(AssocJoiner::takeBestPair(counts, best));
    EXPECT_EQ(best, std::make_pair(2, 3));
    ASSERT_TRUE(AssocJoiner::takeBestPair(counts, best));
    EXPECT_EQ(best, std::make_pair(2, 4));
    EXPECT_EQ(counts.size(), 2u);
    AssocJoiner::PairCounts empty;
    EXPECT_FALSE(AssocJoiner::takeBestPair(empty, best));
    // The users 3 and 7 are in both sets. The node pointers can be null here because the count
    // needs only the users.
    AssocOperand x{nullptr, {1, 3, 5, 7}, {}};
    AssocOperand y{nullptr, {2, 3, 4, 7, 9}, {}};
    EXPECT_EQ(countCommonUsers(x, y), 2);
}

TEST(CommutAssocRandom, KeepsTheMeaningOfRandomDags)
{
    for (unsigned seed = 1; seed <= 200; ++seed) {
        reset_node_uids();
        BooleanDAG dag;
        passtest::buildRandomDag(dag, seed, 12 + int(seed % 30), seed % 3 != 0);
        SCOPED_TRACE("seed " + std::to_string(seed));
        passtest::expectPassKeepsMeaning(dag, [](BooleanDAG& d) { DagOptimizeCommutAssoc().process(d); });
        passtest::expectClosedDag(dag);
        dag.delete_all_nodes();
        if (HasFailure())
            return;
    }
}

}  // namespace
