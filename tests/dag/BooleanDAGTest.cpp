/*
 * Tests how a BooleanDAG builds, renames, replaces, sorts, prunes and copies its nodes. The graph
 * keeps several views that must agree: the node list, the name map, the lists by input, control
 * and output type, and the parent and child links between nodes. Tests build a small graph, run an
 * operation and check the views it touches. A new id is normally the list position plus id_offset,
 * and replacing a node leaves a null slot that must be compacted away before sorting or pruning.
 * Destroying a graph keeps its nodes, so local graphs are emptied by hand.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BasicError.h"
#include "BooleanDAG.h"
#include "CaptureStreams.h"
#include "DagFixtures.h"
#include "NonNull.h"

namespace {

using dagfix::childrenOf;
using dagfix::DagTest;
using dagfix::expectBasicError;

std::vector<std::string> namesInOrder(const BooleanDAG& dag)
{
    std::vector<std::string> names;
    for (const bool_node* node : dag.nodes)
        names.push_back(node == nullptr ? "null" : node->get_name());
    return names;
}

class BooleanDAGTest : public DagTest {};

TEST_F(BooleanDAGTest, IoNodesTakeWidthsCountersAndNames)
{
    // Width -1 asks for one boolean bit, while width 1 gives a one-bit integer. The widths add up
    // in input_bits: 1, then 2, still 2 after the zero-width input, then 5.
    struct Case { int width; int nbits; ValueKind kind; int bits_after; } cases[] = {
        {-1, 1, KIND_BOOLEAN, 1},
        {1, 1, KIND_INTEGER, 2},
        {0, 0, KIND_INTEGER, 2},
        {3, 3, KIND_INTEGER, 5},
    };
    int position = 0;
    for (const Case& c : cases) {
        std::string name = "in" + std::to_string(position);
        INTER_node* input = static_cast<INTER_node*>(dag.add_input(c.width, name));
        ASSERT_NE(input, nullptr) << name;
        EXPECT_EQ(input->nbits, c.nbits) << name;
        EXPECT_EQ(input->cached_kind, c.kind) << name;
        EXPECT_EQ(input->id, position);
        EXPECT_EQ(input->name, name);
        EXPECT_EQ(dag.input_bits, c.bits_after) << name;
        EXPECT_EQ(dag.find_named_node(name), input);
        ++position;
    }
    ASSERT_NE(dag.nodes[3], nullptr);
    // in3 starts where the earlier inputs end, after 1 + 1 + 0 bits.
    EXPECT_EQ(static_cast<INTER_node*>(dag.nodes[3])->first_bit, 2);
    // A known name returns its node and changes nothing.
    EXPECT_EQ(dag.add_input(7, "in3"), dag.nodes[3]);
    EXPECT_EQ(dag.input_bits, 5);
    EXPECT_EQ(dag.size(), 4);

    bool_node* c = dag.add_control(2, "c");
    bool_node* o = dag.add_output(-1, c, "o");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(dag.control_bits, 2);
    EXPECT_EQ(dag.output_bits, 1);
    EXPECT_EQ(o->mother, c);
    EXPECT_EQ(childrenOf(c), std::vector<bool_node*>{o});
    EXPECT_EQ(dag.nodes_of_type(bool_node::SRC).size(), 4u);
    EXPECT_EQ(dag.nodes_of_type(bool_node::CTRL), std::vector<bool_node*>{c});
    EXPECT_EQ(dag.nodes_of_type(bool_node::DST), std::vector<bool_node*>{o});

    dag.id_offset = 10;
    bool_node* later = dag.add_input(-1, "later");
    ASSERT_NE(later, nullptr);
    // Six nodes are in the list already, so the new id is 6 + 10.
    EXPECT_EQ(later->id, 16);
    EXPECT_THROW(dag.make_io_node(1, "bad", dag.input_bits, bool_node::AND), BasicError);
}

TEST_F(BooleanDAGTest, NamedLookups)
{
    bool_node* x = dag.add_input(-1, "x");
    EXPECT_TRUE(dag.contains_name("x"));
    EXPECT_FALSE(dag.contains_name("y"));
    EXPECT_EQ(dag.find_named_node("x"), x);
    EXPECT_EQ(dag.find_named_node("y"), nullptr);
    EXPECT_EQ(dag.find_named_node(""), nullptr);
    // An empty name gives null and adds no node, unlike an unknown one such as y below.
    EXPECT_EQ(dag.named_node_or_placeholder(""), nullptr);
    EXPECT_EQ(dag.named_node_or_placeholder("x"), x);
    EXPECT_EQ(dag.size(), 1);
    // The placeholder is a constant that sits in the list without an entry in the name map. Its id
    // stays -1 instead of its position, so holds_at_id reports false for it.
    bool_node* placeholder = dag.named_node_or_placeholder("y");
    ASSERT_NE(placeholder, nullptr);
    ASSERT_EQ(placeholder->type, bool_node::CONST);
    EXPECT_EQ(static_cast<CONST_node*>(placeholder)->get_constant(), -333);
    EXPECT_TRUE(placeholder->name.empty());
    EXPECT_EQ(placeholder->id, -1);
    EXPECT_EQ(dag.nodes.back(), placeholder);
    EXPECT_FALSE(dag.contains_name("y"));
    EXPECT_FALSE(dag.holds_at_id(placeholder));
    EXPECT_TRUE(dag.holds_at_id(x));
}

TEST_F(BooleanDAGTest, ChangeNodeName)
{
    bool_node* x = dag.add_input(-1, "x");
    bool_node* y = dag.add_input(-1, "y");
    ASSERT_TRUE(noneNull({x, y}));
    // Renaming a node to its own name must keep the entry rather than drop it as the old name.
    dag.change_node_name("x", "x");
    EXPECT_EQ(dag.find_named_node("x"), x);
    // Taking a name already in use moves the map entry to x; y keeps its name field but can no
    // longer be found by it.
    dag.change_node_name("x", "y");
    EXPECT_EQ(x->name, "y");
    EXPECT_EQ(dag.find_named_node("y"), x);
    EXPECT_FALSE(dag.contains_name("x"));
    EXPECT_EQ(y->name, "y");
    expectBasicError([&] { dag.change_node_name("nope", "z"); }, "There is no node named nope");
}

TEST_F(BooleanDAGTest, AppendAndMakeNodes)
{
    bool_node* a = dag.add_input(-1, "a");
    bool_node* x = dag.make_node(a, nullptr, bool_node::NOT);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->id, 1);
    EXPECT_TRUE(x->name.empty());
    EXPECT_EQ(childrenOf(a), std::vector<bool_node*>{x});
    bool_node* src = dag.make_node(nullptr, nullptr, bool_node::SRC);
    EXPECT_EQ(dag.nodes_of_type(bool_node::SRC).back(), src);

    AND_node* named = new AND_node();
    named->name = "t";
    SRC_node* input = new SRC_node("s");
    // The null is skipped without using up an id: three nodes exist, so the others get 3 and 4.
    dag.append_nodes({named, nullptr, input});
    EXPECT_EQ(named->id, 3);
    EXPECT_EQ(input->id, 4);
    EXPECT_EQ(dag.find_named_node("t"), named);
    EXPECT_EQ(dag.nodes_of_type(bool_node::SRC).back(), input);

    expectBasicError([&] { dag.append_node(nullptr); }, "null node can't be added.");
    // An id of -22 marks a deleted node. This one lives on the stack, so the graph must refuse it
    // rather than keep the pointer.
    AND_node corpse;
    corpse.id = -22;
    expectBasicError([&] { dag.append_node(&corpse); }, "This node should not exist anymore");
    expectBasicError([&] { dag.make_node(a, nullptr, NodeType(20)); }, "There is no node of type 20");
    expectBasicError([&] { dag.make_node(a, nullptr, bool_node::ARITH_NODE); }, "This should not happen");
    EXPECT_EQ(dag.size(), 5);
}

TEST_F(BooleanDAGTest, ReplaceRetiresTheNodeAndLeavesItsSlotEmpty)
{
    bool_node* a = dag.add_input(-1, "a");
    bool_node* b = dag.add_input(-1, "b");
    bool_node* x = dag.make_node(a, b, bool_node::AND);
    bool_node* o = dag.add_output(-1, x, "o");
    ARRACC_node* select = dagfix::addArracc(dag, x, {a, x});
    ASSERT_TRUE(noneNull({b, x, o}));
    // The children of a now read b instead: both parents of x are b, and so is the first choice of
    // select. The slot becomes null while the list keeps its length, so the positions of other
    // nodes stay valid.
    dag.replace(0, b);
    EXPECT_EQ(dag.size(), 5);
    EXPECT_EQ(dag.nodes[0], nullptr);
    EXPECT_EQ(x->mother, b);
    EXPECT_EQ(select->extra_parents, (std::vector<bool_node*>{b, x}));
    EXPECT_FALSE(dag.contains_name("a"));
    EXPECT_EQ(dag.nodes_of_type(bool_node::SRC), std::vector<bool_node*>{b});
    // select reads x through its mother and through a choice, and both links have to move.
    dag.replace(2, b);  // x
    EXPECT_EQ(o->mother, b);
    EXPECT_EQ(select->mother, b);
    EXPECT_EQ(select->extra_parents, (std::vector<bool_node*>{b, b}));
    // These are o and select; select counts once although it reads b three times.
    EXPECT_EQ(b->child_set.count(), 2);
    dag.compact_nodes();
    EXPECT_EQ(dag.size(), 3);
    EXPECT_EQ(dag.nodes, (std::vector<bool_node*>{b, o, select}));
    EXPECT_EQ(o->id, 3);  // ids are not changed by compaction
}

TEST_F(BooleanDAGTest, ReplaceErrors)
{
    bool_node* a = dag.add_input(-1, "a");
    bool_node* n = dag.make_node(a, nullptr, bool_node::NOT);
    ASSERT_NE(n, nullptr);
    expectBasicError([&] { dag.replace(2, a); }, "Out of bounds violation 2 >= 2\n");
    expectBasicError([&] { dag.replace(-1, a); }, "Out of bounds violation -1 >= 2\n");
    expectBasicError([&] { dag.replace(0, nullptr); }, "Why are you replacing with a null replacement");
    AND_node corpse;
    corpse.id = -22;
    expectBasicError([&] { dag.replace(0, &corpse); }, "Why are you replacing with a corpse?");
    // Replacing a node by itself would delete a node that stays in use.
    expectBasicError([&] { dag.replace(1, n); }, "A node can't be replaced by itself name_1__NOT");
    EXPECT_EQ(dag.nodes[1], n);
    EXPECT_EQ(n->mother, a);
    dag.replace(1, a);
    expectBasicError([&] { dag.replace(1, a); }, "This can't happen");
}

TEST_F(BooleanDAGTest, RelabelMakesIdsPositions)
{
    bool_node* a = dag.add_input(-1, "a");
    // With the offset, the node at position 1 gets id 6; relabel ignores the offset and sets it to
    // 1.
    dag.id_offset = 5;
    bool_node* n = dag.make_node(a, nullptr, bool_node::NOT);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->id, 6);
    dag.relabel();
    EXPECT_EQ(n->id, 1);
    n->id = -22;
    expectBasicError([&] { dag.relabel(); }, "This is a corpse. It's living gargabe name_22__NOT id =-22");
    CONST_node* k = dagfix::addConst(dag, 2);
    // n is healthy again, so the constant alone triggers the next error, which has a wording of
    // its own.
    n->id = 1;
    k->id = -22;
    expectBasicError([&] { dag.relabel(); }, "This node should be dead (relabel) _C2");
}

TEST_F(BooleanDAGTest, SortTopologicallyIsAReversePostOrderFromTheStartNodes)
{
    bool_node* a = dag.add_input(-1, "a");
    bool_node* b = dag.add_input(-1, "b");
    bool_node* n = dag.make_node(a, nullptr, bool_node::NOT);
    bool_node* x = dag.make_node(n, b, bool_node::AND);
    bool_node* o = dag.add_output(-1, x, "o");
    ASSERT_TRUE(noneNull({b, o}));
    // The search from a finishes o, x, n, a and the one from b then finishes b; read backwards
    // this gives b, a, n, x, o.
    dag.sort_topologically();
    EXPECT_EQ(dag.nodes, (std::vector<bool_node*>{b, a, n, x, o}));
    EXPECT_EQ(b->id, 0);
    EXPECT_EQ(o->id, 4);
    // Start nodes come out reversed, so sorting again changes the order.
    dag.sort_topologically();
    // Now b is searched first and finishes o, x, b, then a finishes n, a; backwards that is a, n,
    // b, x, o.
    EXPECT_EQ(dag.nodes, (std::vector<bool_node*>{a, n, b, x, o}));
}

TEST_F(BooleanDAGTest, SortStartsFromParentlessNodesAndPutsUnnumberedOnesLast)
{
    bool_node* a = dag.add_input(-1, "a");
    CONST_node* k = dagfix::addConst(dag, 3);
    bool_node* plus = dag.make_node(a, k, bool_node::PLUS);
    ACTRL_node* control = dagfix::addActrl(dag, {a});
    bool_node* unreached = dag.add_output(-1, "u");
    ASSERT_NE(unreached, nullptr);
    unreached->mother = plus;  // missing from plus's child set
    // The search follows child sets, so the mother link alone does not lead here and no new id is
    // given.
    unreached->id = -1;
    bool_node* o = dag.add_output(-1, plus, "o");
    dag.sort_topologically();
    // The constant starts a search of its own; the unreached output keeps
    // its id -1 and goes last.
    EXPECT_EQ(dag.nodes, (std::vector<bool_node*>{k, a, control, plus, o, unreached}));
    EXPECT_EQ(unreached->id, -1);
}

TEST_F(BooleanDAGTest, SortReportsIsolatedNodes)
{
    bool_node* a = dag.add_input(-1, "a");
    bool_node* n = dag.make_node(a, nullptr, bool_node::NOT);
    bool_node* x = dag.make_node(n, a, bool_node::AND);
    dag.add_output(-1, x, "o");
    ASSERT_TRUE(noneNull({a, n}));
    // x keeps its parents but no child set leads to it any more, and having parents it is not a
    // start node either.
    n->child_set.erase(x);
    a->child_set.erase(x);
    expectBasicError([&] { dag.sort_topologically(); },
                " There are some nodes in the graph that are isolated name_2__AND\n");
    // Outputs alone may stay unreached.
    BooleanDAG other;
    bool_node* p = other.add_input(-1, "p");
    NOT_NULL(other.add_output(-1, "q"))->mother = p;
    other.sort_topologically();
    EXPECT_EQ(other.size(), 2);
    other.delete_all_nodes();
}

TEST_F(BooleanDAGTest, RemoveDeadNodesKeepsInputsControlsAndWhatOutputsAndAssertionsUse)
{
    bool_node* a = dag.add_input(-1, "a");
    bool_node* unused = dag.add_input(-1, "unused");
    bool_node* c = dag.add_control(-1, "c");
    bool_node* live = dag.make_node(a, c, bool_node::AND);
    bool_node* dead = dag.make_node(a, unused, bool_node::OR);
    ASSERT_TRUE(noneNull({unused, dead}));
    dead->name = "dead";
    // make_node gives no name, so the entry is added by hand to see it vanish with the node.
    dag.nodes_by_name["dead"] = dead;
    bool_node* dead_child = dag.make_node(dead, nullptr, bool_node::NOT);
    bool_node* checked = dag.make_node(c, nullptr, bool_node::NOT);
    ASSERT_node* check = dagfix::addAssert(dag, checked, "c holds");
    bool_node* o = dag.add_output(-1, live, "o");
    // Nodes are kept by walking from o and check up through their parents: o reaches live, a and
    // c, while check reaches checked and c. Being read by dead_child does not save dead, as
    // neither leads to an output or an assertion. unused stays because it is an input.
    dag.remove_dead_nodes();
    EXPECT_EQ(dag.nodes, (std::vector<bool_node*>{a, unused, c, live, checked, check, o}));
    EXPECT_FALSE(dag.contains_name("dead"));
    EXPECT_EQ(childrenOf(a), std::vector<bool_node*>{live});
    EXPECT_EQ(unused->child_set.count(), 0);
    (void)dead_child;
}

TEST_F(BooleanDAGTest, RebuildChildSets)
{
    bool_node* a = dag.add_input(-1, "a");
    bool_node* n = dag.make_node(a, nullptr, bool_node::NOT);
    ASSERT_TRUE(noneNull({a, n}));
    AND_node stranger;
    // Two false children that no parent link backs up. The rebuild derives the sets from the
    // parent links, so n ends up with none.
    a->child_set.insert(&stranger);
    n->child_set.insert(&stranger);
    dag.rebuild_child_sets();
    EXPECT_EQ(childrenOf(a), std::vector<bool_node*>{n});
    EXPECT_EQ(n->child_set.count(), 0);
}

TEST_F(BooleanDAGTest, DeepCopyCopiesEveryNodeWithLinksIntoTheCopy)
{
    bool_node* a = dag.add_input(-1, "a");
    bool_node* w = dag.add_input(3, "w");
    bool_node* c = dag.add_control(2, "c");
    bool_node* x = dag.make_node(a, nullptr, bool_node::NOT);
    ARRACC_node* select = dagfix::addArracc(dag, x, {w, c});
    UFUN_node* call = dagfix::addUfun(dag, "f", 2, a, {select});
    bool_node* o = dag.add_output(2, call, "o");
    ASSERT_NE(o, nullptr);
    // Set after the nodes were made, so the originals still have ids equal to their positions.
    // Unnamed nodes show their id in get_name, which therefore matches below although the copy has
    // offset 0.
    dag.id_offset = 3;

    std::unique_ptr<BooleanDAG> copy(dag.deep_copy());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->size(), dag.size());
    EXPECT_EQ(copy->input_bits, 4);
    EXPECT_EQ(copy->control_bits, 2);
    EXPECT_EQ(copy->output_bits, 2);
    EXPECT_EQ(copy->id_offset, 0);
    for (int i = 0; i < dag.size(); ++i) {
        bool_node* original = dag.nodes[i];
        bool_node* copied = copy->nodes[i];
        ASSERT_TRUE(noneNull({original, copied})) << i;
        EXPECT_NE(copied, original);
        EXPECT_NE(copied->uid, original->uid);
        EXPECT_EQ(copied->id, i);
        EXPECT_EQ(copied->get_name(), original->get_name());
        EXPECT_EQ(copied->cached_kind, original->cached_kind);
    }
    auto* select_copy = static_cast<ARRACC_node*>(copy->nodes[4]);
    EXPECT_EQ(select_copy->mother, copy->nodes[3]);
    EXPECT_EQ(select_copy->extra_parents, (std::vector<bool_node*>{copy->nodes[1], copy->nodes[2]}));
    auto* call_copy = static_cast<UFUN_node*>(copy->nodes[5]);
    EXPECT_EQ(call_copy->function_name, "f");
    EXPECT_EQ(call_copy->nbits, 2);
    EXPECT_EQ(childrenOf(copy->nodes[0]).size(), 2u);
    // Child order depends on uids, and the copies have new ones, so either order is accepted. A
    // child set holds no duplicates, so two entries must be both children.
    for (bool_node* child : childrenOf(copy->nodes[0]))
        EXPECT_TRUE(child == copy->nodes[3] || child == copy->nodes[5]);
    EXPECT_EQ(static_cast<INTER_node*>(copy->nodes[1])->nbits, 3);
    EXPECT_EQ(copy->find_named_node("o"), copy->nodes[6]);
    EXPECT_EQ(copy->nodes_of_type(bool_node::SRC), (std::vector<bool_node*>{copy->nodes[0], copy->nodes[1]}));
    EXPECT_EQ(copy->nodes_of_type(bool_node::CTRL), std::vector<bool_node*>{copy->nodes[2]});
    EXPECT_EQ(copy->nodes_of_type(bool_node::DST), std::vector<bool_node*>{copy->nodes[6]});
    // The original is untouched.
    EXPECT_EQ(childrenOf(select), std::vector<bool_node*>{call});
    EXPECT_EQ(o->mother, call);
    copy->delete_all_nodes();
}

TEST_F(BooleanDAGTest, DeepCopyErrors)
{
    dag.add_input(-1, "a");
    SRC_node gone("gone");
    gone.id = -22;
    // Entered in the name map alone, since deep_copy checks these entries too. Id -22 counts as
    // deleted, and id 5 is outside this one-node graph.
    dag.nodes_by_name["gone"] = &gone;
    expectBasicError([&] { delete dag.deep_copy(); }, "This node has already been deleted gone\n");
    gone.id = 5;
    expectBasicError([&] { delete dag.deep_copy(); }, " Bad node  gone\n");
    // gone is a local object, so its entry must be out of the map before the test ends.
    dag.nodes_by_name.erase("gone");
    dag.nodes.push_back(nullptr);
    expectBasicError([&] { delete dag.deep_copy(); }, "The graph you are cloning should not have any null nodes.");
    dag.nodes.pop_back();
}

TEST_F(BooleanDAGTest, CopiesShareNodesAndDestroyingADagKeepsThem)
{
    bool_node* a = dag.add_input(-1, "a");
    ASSERT_NE(a, nullptr);
    {
        // The copy constructor takes the pointers and not the nodes, so two graphs now refer to a.
        BooleanDAG shallow(dag);
        EXPECT_EQ(shallow.nodes, dag.nodes);
        EXPECT_EQ(shallow.find_named_node("a"), a);
        EXPECT_EQ(shallow.input_bits, 1);
    }
    EXPECT_EQ(a->name, "a");  // still alive
    // This does free the nodes, so a must not be used from here on.
    dag.delete_all_nodes();
    EXPECT_EQ(dag.size(), 0);
    EXPECT_TRUE(dag.nodes_by_name.empty());
    EXPECT_TRUE(dag.io_node_lists.empty());
}

TEST_F(BooleanDAGTest, OperationsThatNeedACompactDagRefuseNullSlots)
{
    bool_node* a = dag.add_input(-1, "a");
    dag.make_node(a, nullptr, bool_node::NOT);
    // Leaves a null in slot 1, which sorting and pruning refuse instead of reading through it.
    dag.replace(1, a);
    expectBasicError([&] { dag.sort_topologically(); }, "The DAG holds null nodes; compact it before sorting it");
    expectBasicError([&] { dag.remove_dead_nodes(); }, "The DAG holds null nodes; compact it before removing dead nodes");
    dag.compact_nodes();
    EXPECT_EQ(namesInOrder(dag), std::vector<std::string>{"a__S"});
}

}  // namespace
