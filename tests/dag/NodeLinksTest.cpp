/*
 * Exercises the links between nodes and the walks that number them. A link has two ends, the
 * child's mother, father or extra_parents and the parent's child_set, and several methods update
 * just one of them; the tests state which end changes and which is left to the caller. dfs goes
 * down through children, back_dfs goes up through parents; both mark nodes and hand out falling
 * numbers. The last tests cover remapping after a copy, which goes by id, and rebinding to another
 * graph's inputs, which goes by name.
 */
#include <gtest/gtest.h>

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
using dagfix::errorReport;
using dagfix::expectBasicError;

bool hasChild(const bool_node* parent, bool_node* child)
{
    const ChildHashSet& children = NOT_NULL(parent)->child_set;
    return children.find(child) != children.end();
}

class NodeLinks : public DagTest {};

TEST_F(NodeLinks, DfsNumbersChildrenAfterParentsAndSkipsMarkedNodes)
{
    bool_node* a = dag.add_input(-1, "a");
    bool_node* n = dag.make_node(a, nullptr, bool_node::NOT);
    bool_node* x = dag.make_node(n, a, bool_node::AND);
    ASSERT_TRUE(noneNull({a, n, x}));
    // x has no children left to visit, so it takes 10 whichever child of a comes first; n then
    // gets 9 and a gets 8. The return value 7 is the next free number.
    EXPECT_EQ(a->dfs(10), 7);
    EXPECT_EQ(x->id, 10);
    EXPECT_EQ(n->id, 9);
    EXPECT_EQ(a->id, 8);
    EXPECT_EQ(x->mark, 1);
    // A marked node keeps its number.
    EXPECT_EQ(a->dfs(3), 3);
    EXPECT_EQ(a->id, 8);
}

TEST_F(NodeLinks, DfsFailsWhenNumbersRunOut)
{
    bool_node* a = dag.add_input(-1, "a");
    dag.make_node(a, nullptr, bool_node::NOT);
    ASSERT_NE(a, nullptr);
    // The child takes 0, the last usable number, and nothing is left for a.
    expectBasicError([&] { a->dfs(0); }, "This shouldn't happen");
}

TEST_F(NodeLinks, DfsFailsOnAMarkedChildOnceTheCounterIsNegative)
{
    bool_node* a = dag.add_input(-1, "a");
    bool_node* b = dag.add_input(-1, "b");
    bool_node* x = dag.make_node(a, b, bool_node::AND);
    ASSERT_TRUE(noneNull({a, x}));
    // The marked child uses up no number and hands -1 straight back, which a does not accept.
    x->mark = 1;
    expectBasicError([&] { a->dfs(-1); }, "This shouldn't happen");
}

TEST_F(NodeLinks, WalksStopAtDeletedNodes)
{
    bool_node* a = dag.add_input(-1, "a");
    CONST_node* k = dagfix::addConst(dag, 3);
    bool_node* plus = dag.make_node(a, k, bool_node::PLUS);
    ASSERT_TRUE(noneNull({a, plus}));
    // A constant can still give its name when deleted, so the walks get as far as their own
    // messages, which contain _C3.
    k->id = -22;
    expectBasicError([&] { k->dfs(5); }, "This node should be dead (dfs) _C3");
    expectBasicError([&] { k->back_dfs(5); }, "This node should be dead (back_dfs)_C3");
    // Restores k to its position in the graph, so that plus is the one deleted node in the next
    // walk.
    k->id = 1;
    plus->id = -22;
    // Any other deleted node already fails when asked for its name.
    expectBasicError([&] { a->dfs(5); }, "This is a corpse. It's living gargabe name_22__PLUS id =-22");
    // The mark is set before the children are visited, so it stays behind when the walk fails.
    EXPECT_EQ(a->mark, 1);
}

TEST_F(NodeLinks, BackDfsVisitsFatherMotherThenExtraParentsAndSharedAncestorsOnce)
{
    bool_node* a = dag.add_input(-1, "a");
    bool_node* b = dag.add_input(-1, "b");
    bool_node* c = dag.add_input(-1, "c");
    bool_node* x = dag.make_node(a, b, bool_node::AND);  // mother a, father b
    ARRACC_node* select = dagfix::addArracc(dag, x, {nullptr, c, a});
    bool_node* o1 = dag.add_output(-1, select, "o1");
    bool_node* o2 = dag.add_output(-1, x, "o2");
    ASSERT_TRUE(noneNull({a, b, c, x, o1, o2}));
    // Ancestors are numbered first, so they get the higher numbers.
    EXPECT_EQ(o1->back_dfs(20), 14);
    EXPECT_EQ(b->id, 20);
    EXPECT_EQ(a->id, 19);
    EXPECT_EQ(x->id, 18);
    EXPECT_EQ(c->id, 17);
    EXPECT_EQ(select->id, 16);
    EXPECT_EQ(o1->id, 15);
    // x is marked from the first walk and keeps 18, so o2 is the one node numbered here.
    EXPECT_EQ(o2->back_dfs(14), 13);
    EXPECT_EQ(x->id, 18);
    EXPECT_EQ(o2->id, 14);
}

TEST_F(NodeLinks, AttachAndUnlinkSkipAbsentAndRepeatedParents)
{
    bool_node* a = dag.add_input(-1, "a");
    bool_node* b = dag.add_input(-1, "b");
    bool_node* same = dag.make_node(a, a, bool_node::AND);
    ASSERT_TRUE(noneNull({a, b, same}));
    // a is both mother and father, but the child set holds the node once.
    EXPECT_EQ(a->child_set.count(), 1);
    bool_node* negation = dag.make_node(a, nullptr, bool_node::NOT);
    ASSERT_NE(negation, nullptr);
    ARRACC_node* select = dagfix::addArracc(dag, nullptr, {a, nullptr, b});
    EXPECT_EQ(childrenOf(b), std::vector<bool_node*>{select});
    EXPECT_EQ(a->child_set.count(), 3);

    negation->unlink_from_parents();
    select->unlink_from_parents();
    // a is reached twice as a parent of this node; the second removal finds nothing and does no
    // harm.
    same->unlink_from_parents();
    EXPECT_EQ(a->child_set.count(), 0);
    EXPECT_EQ(b->child_set.count(), 0);
    EXPECT_EQ(same->mother, a);  // the node's own links stay

    select->attach_to_parents();
    // negation is no longer among a's children, so nothing is removed and select stays.
    select->drop_child_in_parents(negation);
    EXPECT_EQ(a->child_set.count(), 1);
    select->drop_child_in_parents(select);
    EXPECT_EQ(a->child_set.count(), 0);
}

TEST_F(NodeLinks, SubstituteParent)
{
    bool_node* a = dag.add_input(-1, "a");
    bool_node* b = dag.add_input(-1, "b");
    bool_node* both = dag.make_node(a, a, bool_node::OR);
    ASSERT_TRUE(noneNull({b, both}));
    both->substitute_parent(a, b);
    EXPECT_EQ(both->mother, b);
    EXPECT_EQ(both->father, b);
    // Both links now lead to b, which lists the node once.
    EXPECT_EQ(b->child_set.count(), 1);
    EXPECT_TRUE(hasChild(a, both));  // the old parent is not told

    ARRACC_node* select = dagfix::addArracc(dag, a, {a, b, a});
    bool_node* c = dag.add_input(-1, "c");
    select->substitute_parent(a, c);
    EXPECT_EQ(select->mother, c);
    EXPECT_EQ(select->extra_parents, (std::vector<bool_node*>{c, b, c}));
    // An arith node joins the new parent even when the old one was not its parent.
    bool_node* d = dag.add_input(-1, "d");
    // a is no longer a parent of select, so no link changes, yet d gains select as a child.
    select->substitute_parent(a, d);
    EXPECT_TRUE(hasChild(d, select));
    EXPECT_EQ(select->extra_parents, (std::vector<bool_node*>{c, b, c}));

    CaptureStream err(std::cerr);
    EXPECT_THROW(both->substitute_parent(nullptr, a), BasicError);
    EXPECT_THROW(both->substitute_parent(b, nullptr), BasicError);
    EXPECT_EQ(err.text(), errorReport("oldpar can't be null") + errorReport("newpar can't be null"));
}

TEST_F(NodeLinks, SwapChild)
{
    bool_node* a = dag.add_input(-1, "a");
    bool_node* b = dag.add_input(-1, "b");
    bool_node* x = dag.make_node(a, b, bool_node::AND);
    bool_node* y = dag.make_node(b, nullptr, bool_node::NOT);
    bool_node* z = dag.make_node(b, nullptr, bool_node::NOT);
    ASSERT_NE(a, nullptr);
    // y is not a child of a, so nothing happens; in particular z is not inserted.
    a->swap_child(y, z);
    EXPECT_EQ(childrenOf(a), std::vector<bool_node*>{x});
    a->swap_child(x, z);
    EXPECT_EQ(childrenOf(a), std::vector<bool_node*>{z});

    ARRASS_node* assign = dagfix::addArrass(dag, nullptr, 1, a, b);
    // Both a and b have assign replaced by y. b already listed y, so there the swap just removes
    // assign.
    assign->swap_child_in_parents(assign, y);
    EXPECT_TRUE(hasChild(a, y));
    EXPECT_TRUE(hasChild(b, y));
    EXPECT_FALSE(hasChild(b, assign));
}

TEST_F(NodeLinks, AttachToExtraParentOnlyForItsOwnParents)
{
    bool_node* a = dag.add_input(-1, "a");
    bool_node* b = dag.add_input(-1, "b");
    ASSERT_NE(b, nullptr);
    ACTRL_node* control = new ACTRL_node();
    control->extra_parents = {a};
    control->attach_to_extra_parent(b);
    control->attach_to_extra_parent(nullptr);
    EXPECT_EQ(b->child_set.count(), 0);
    control->attach_to_extra_parent(a);
    // Attaching a second time leaves a single entry.
    control->attach_to_extra_parent(a);
    EXPECT_EQ(childrenOf(a), std::vector<bool_node*>{control});
    // Hands the node to the graph, which the fixture frees.
    dag.append_node(control);
}

TEST_F(NodeLinks, RedirectChildrenMovesEveryChildToTheNewNode)
{
    bool_node* a = dag.add_input(-1, "a");
    bool_node* b = dag.add_input(-1, "b");
    bool_node* x = dag.make_node(a, b, bool_node::AND);
    bool_node* u = dag.make_node(x, nullptr, bool_node::NOT);
    ARRACC_node* v = dagfix::addArracc(dag, b, {x, x});
    ASSERT_TRUE(noneNull({x, u}));
    // b replaces x although b is itself one of x's parents: it loses x as a child and takes over u
    // and v. Both choices of v pointed at x, and both must move.
    x->redirect_children(b);
    EXPECT_FALSE(hasChild(a, x));
    EXPECT_FALSE(hasChild(b, x));
    EXPECT_EQ(u->mother, b);
    EXPECT_EQ(v->extra_parents, (std::vector<bool_node*>{b, b}));
    EXPECT_TRUE(hasChild(b, u));
    EXPECT_TRUE(hasChild(b, v));
    EXPECT_EQ(x->child_set.count(), 2);  // left for the caller to discard
}

TEST_F(NodeLinks, RemapParentsOnlyFollowsNodesTheOldDagHoldsAtTheirIds)
{
    bool_node* a = dag.add_input(-1, "a");
    bool_node* b = dag.add_input(-1, "b");
    ASSERT_NE(b, nullptr);
    SRC_node outside("outside");
    outside.id = 0;  // slot 0 holds a, not this node
    AND_node* x = new AND_node();
    x->mother = a;
    x->father = &outside;
    dag.append_node(x);
    // Indexed by the id in the old graph: a at 0 becomes b, b at 1 becomes a, and x at 2 stays x.
    std::vector<bool_node*> copies = {b, a, x};
    // The final argument decides whether the new parents gain this node as a child; with false, as
    // in the later calls, their child sets are left alone.
    x->remap_parents(dag, copies, true);
    EXPECT_EQ(x->mother, b);
    EXPECT_EQ(x->father, &outside);
    EXPECT_TRUE(hasChild(b, x));
    // The graph has three nodes, so the id must be checked against the size before the slot is
    // read.
    outside.id = 7;  // outside the vector
    x->remap_parents(dag, copies, false);
    EXPECT_EQ(x->father, &outside);

    ARRACC_node* select = dagfix::addArracc(dag, nullptr, {nullptr, a});
    select->remap_parents(dag, copies, false);
    EXPECT_EQ(select->extra_parents, (std::vector<bool_node*>{nullptr, b}));
    EXPECT_FALSE(hasChild(b, select));

    b->id = -22;
    x->mother = b;
    expectBasicError([&] { x->remap_parents(dag, copies, false); }, "This node should not exist anymore");
    // Gives b its real position back after the check on deleted parents.
    b->id = 1;
}

TEST_F(NodeLinks, RemapLinksRebuildsTheChildSetFromTheCopies)
{
    bool_node* a = dag.add_input(-1, "a");
    bool_node* x = dag.make_node(a, nullptr, bool_node::NOT);
    ASSERT_NE(a, nullptr);
    AND_node stranger;
    a->child_set.insert(&stranger);
    bool_node* a2 = dag.add_input(-1, "a2");
    bool_node* x2 = dag.make_node(a2, nullptr, bool_node::NOT);
    // x has id 1 and maps to x2. Slots 2 and 3 map the copies to themselves.
    std::vector<bool_node*> copies = {a2, x2, a2, x2};
    a->remap_links(dag, copies);
    EXPECT_EQ(a->child_set.count(), 2);
    EXPECT_TRUE(hasChild(a, x2));
    // A child the graph does not hold is kept as it is; dropping it would leave a count of 1.
    EXPECT_TRUE(hasChild(a, &stranger));
    EXPECT_FALSE(hasChild(a, x));

    stranger.id = -22;
    expectBasicError([&] { a->remap_links(dag, copies); }, "This node should not exist anymore");
}

TEST_F(NodeLinks, RebindInputsReplacesOnlyKnownSourceParents)
{
    BooleanDAG target;
    bool_node* tx = target.add_input(-1, "x");
    bool_node* ty = target.add_input(-1, "y");

    bool_node* x = dag.add_input(-1, "x");
    bool_node* z = dag.add_input(-1, "z");
    bool_node* y = dag.add_input(-1, "y");
    bool_node* n = dag.make_node(x, nullptr, bool_node::NOT);
    bool_node* both = dag.make_node(n, z, bool_node::AND);
    ASSERT_TRUE(noneNull({n, both}));
    // A parent is replaced if it is an input and the target has an input of that name. n fails the
    // first condition and z the second.
    both->rebind_inputs(target);
    EXPECT_EQ(both->mother, n);  // not an input
    EXPECT_EQ(both->father, z);  // unknown to the target
    n->rebind_inputs(target);
    EXPECT_EQ(n->mother, tx);
    EXPECT_TRUE(hasChild(tx, n));
    EXPECT_TRUE(hasChild(x, n));  // the old input is not told

    ARRACC_node* select = dagfix::addArracc(dag, y, {x, nullptr, z});
    select->rebind_inputs(target);
    // The match is by name, not by position: y has id 2 in dag and 1 in the target.
    EXPECT_EQ(select->mother, ty);
    EXPECT_EQ(select->extra_parents, (std::vector<bool_node*>{tx, nullptr, z}));
    EXPECT_TRUE(hasChild(ty, select));
    EXPECT_TRUE(hasChild(tx, select));
    EXPECT_EQ(target.size(), 2);
    // The fixture looks after dag alone, so the test deletes this graph's nodes itself.
    target.delete_all_nodes();
}

}  // namespace
