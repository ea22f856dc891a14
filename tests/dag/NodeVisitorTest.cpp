/*
 * Checks how NodeVisitor walks a DAG and reports a failed visit, and how NodeStore numbers nodes
 * and stamps revisions. The visitor tests share the nodes of buildMixed, and small visitors
 * override some visits to count, record or throw. The tests then compare the counts, visit_result
 * or the text captured from std::cerr. Since expected names and messages hold positions, such as
 * name_2__AND, they depend on the order in which buildMixed adds its nodes.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "BasicError.h"
#include "BooleanDAG.h"
#include "CaptureStreams.h"
#include "DagFixtures.h"
#include "NodeStore.h"
#include "NodeVisitor.h"

namespace {

class NodeVisitorTest : public dagfix::DagTest {
protected:
    // a, b, AND, ARRACC, CONST, ACTRL, DST: every default path once.
    void buildMixed()
    {
        // Positions follow the calls: a 0, b 1, AND 2, ARRACC 3, CONST 4, ACTRL 5, DST 6.
        bool_node* a = dag.add_input(-1, "a");
        bool_node* b = dag.add_input(-1, "b");
        bool_node* x = dag.make_node(a, b, bool_node::AND);
        dagfix::addArracc(dag, x, {a, b});
        dagfix::addConst(dag, 4);
        dagfix::addActrl(dag, {a, b});
        dag.add_output(-1, x, "o");
    }
};

// Sees every node through the two general visits.
class GeneralCounter : public NodeVisitor {
public:
    void visit(arith_node& node) override
    {
        ++arith;
        NodeVisitor::visit(node);
    }
    void visit(bool_node& node) override
    {
        ++plain;
        NodeVisitor::visit(node);
    }
    int arith = 0;
    int plain = 0;
};

// Overrides two class visits and keeps the rest.
class AndAndSelectNames : public NodeVisitor {
public:
    using NodeVisitor::visit;
    void visit(AND_node& node) override { seen.push_back("AND " + node.get_name()); }
    void visit(ARRACC_node& node) override
    {
        seen.push_back("ARRACC " + node.get_name());
        // Leaves the mother instead of the node itself, so a direct visit shows that this override
        // ran.
        visit_result = node.mother;
    }
    std::vector<std::string> seen;
};

class FailsAt : public NodeVisitor {
public:
    explicit FailsAt(int position) : position(position) {}
    using NodeVisitor::visit;
    void visit(bool_node& node) override
    {
        if (node.id == position)
            throw BasicError("broken", "Error");
        NodeVisitor::visit(node);
    }
    void visit(arith_node& node) override { throw std::runtime_error("not a BasicError " + node.get_name()); }
    int position;
};

TEST_F(NodeVisitorTest, DefaultVisitsReachTheGeneralOnes)
{
    buildMixed();
    NodeVisitor plain;
    plain.process(dag);
    EXPECT_EQ(plain.visit_result, dag.nodes.back());

    GeneralCounter counter;
    counter.process(dag);
    // ARRACC and ACTRL arrive as arith_node; the two inputs, AND, CONST and DST make up the five
    // others.
    EXPECT_EQ(counter.arith, 2);
    EXPECT_EQ(counter.plain, 5);

    AndAndSelectNames names;
    names.process(dag);
    EXPECT_EQ(names.seen, (std::vector<std::string>{"AND name_2__AND", "ARRACC name_3__ARRACC"}));
    // The default visits of the nodes after the ARRACC set visit_result again, so the mother it
    // stored is gone by the end of the walk.
    EXPECT_EQ(names.visit_result, dag.nodes.back());
    ASSERT_NE(dag.nodes[3], nullptr);
    names.visit(*static_cast<ARRACC_node*>(dag.nodes[3]));
    EXPECT_EQ(names.visit_result, dag.nodes[2]);
}

TEST_F(NodeVisitorTest, ProcessNamesTheNodeWhoseVisitFailed)
{
    buildMixed();
    // Node 2 throws before the walk gets to the ARRACC at 3, whose visit would throw a
    // std::runtime_error instead.
    FailsAt fails(2);
    CaptureStream err(std::cerr);
    EXPECT_THROW(fails.process(dag), BasicError);
    std::string tail = std::string(26, ' ') + gSourceContext + "\n";
    EXPECT_EQ(err.text(), "Error: broken\n" + tail + "ERROR WAS IN THE FOLLOWING NODE: name_2__AND\n" + tail);
}

TEST_F(NodeVisitorTest, OtherExceptionsPassThroughUnchanged)
{
    buildMixed();
    // No node has id -5, so the bool_node visits pass and the ARRACC is the first to throw.
    FailsAt fails(-5);
    CaptureStream err(std::cerr);
    EXPECT_THROW(fails.process(dag), std::runtime_error);
    EXPECT_EQ(err.text(), "");
}

TEST_F(NodeVisitorTest, ProcessRefusesANullSlot)
{
    buildMixed();
    // Replacing the output by the AND leaves slot 6 null, and the vector keeps its length.
    dag.replace(6, dag.nodes[2]);
    NodeVisitor plain;
    CaptureStream err(std::cerr);
    EXPECT_THROW(plain.process(dag), BasicError);
    EXPECT_EQ(err.text(), "Error: Can't visit a DAG with a null node at position 6\n" + std::string(26, ' ') +
                              gSourceContext + "\n");
}

TEST_F(NodeVisitorTest, StoreNumbersNodesAfterTheDagsOwn)
{
    NodeStore store;
    EXPECT_EQ(store.revision_counter, 0);
    EXPECT_TRUE(store.fresh_nodes.empty());
    store.id_offset = 10;
    std::vector<bool_node*> made = {new AND_node(), new OR_node(), new NOT_node()};
    for (bool_node* node : made)
        store.register_node(node);
    EXPECT_EQ(made[0]->id, 10);
    EXPECT_EQ(made[1]->id, 11);
    EXPECT_EQ(made[2]->id, 12);
    EXPECT_EQ(store.fresh_nodes, made);
    dag.append_nodes(store.fresh_nodes);
    // Appending numbers the nodes anew by their place in the DAG, which was empty: the third goes
    // from 12 to 2.
    EXPECT_EQ(made[2]->id, 2);
}

TEST_F(NodeVisitorTest, RestampChildrenInChildSetOrder)
{
    bool_node* a = dag.add_input(-1, "a");
    ASSERT_NE(a, nullptr);
    std::vector<bool_node*> children;
    for (int i = 0; i < 3; ++i)
        children.push_back(dag.make_node(a, nullptr, bool_node::NOT));
    NodeStore store;
    store.revision_counter = 5;
    store.restamp_children(a);
    // The counter is raised before each stamp: from 5, the three children get 6, 7 and 8, and the
    // parent keeps its 0.
    EXPECT_EQ(store.revision_counter, 8);
    int expected = 6;
    for (bool_node* child : dagfix::childrenOf(a)) {
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->revision, expected++);
    }
    EXPECT_EQ(a->revision, 0);
}

}  // namespace
