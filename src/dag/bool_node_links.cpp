// Keeping parents and child sets consistent, and the walks over the graph.
// The walks use explicit stacks: unrolled problems are hundreds of thousands
// of nodes deep. They visit, number, mark, write and fail exactly as the
// recursive walks "handle every child (parent) first, then this node" would.

#include <ostream>
#include <vector>

#include "BasicError.h"
#include "BooleanDAG.h"
#include "bool_node.h"

namespace {

// Testing the type tag is what lets the functions below cast to arith_node and read its extra
// parents.
bool is_arith(const bool_node* node)
{
    return node->type == bool_node::ARITH_NODE;
}

size_t parent_slots(const bool_node* node)
{
    return is_arith(node) ? 2 + static_cast<const arith_node*>(node)->extra_parents.size() : 2;
}

// Parents in the order back_dfs walks them: father, mother, extra parents.
bool_node* back_dfs_parent(const bool_node* node, size_t slot)
{
    if (slot == 0)
        return node->father;
    if (slot == 1)
        return node->mother;
    return static_cast<const arith_node*>(node)->extra_parents[slot - 2];
}

// Parents in the order a cone is written: extra parents, father, mother.
bool_node* cone_parent(const bool_node* node, size_t slot)
{
    // With three extra parents, slots 0 to 2 are those, slot 3 is the father and slot 4 the
    // mother; with none, slot 0 is already the father.
    size_t extras = parent_slots(node) - 2;
    if (slot < extras)
        return static_cast<const arith_node*>(node)->extra_parents[slot];
    return slot == extras ? node->father : node->mother;
}

// Post-order walk over the ancestors of root. enter(parent) is asked for each
// present parent, in the order parent_at gives, and tells whether to walk it;
// leave(node) runs once all of a node's parents are done, root last.
template <class ParentAt, class Enter, class Leave>
void walk_ancestors(bool_node* root, ParentAt parent_at, Enter enter, Leave leave)
{
    struct Frame {
        bool_node* node;
        size_t next;
    };
    std::vector<Frame> stack{{root, 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next < parent_slots(top.node)) {
            bool_node* parent = parent_at(top.node, top.next);
            // Step on before the push: push_back may move the frames and leave top dangling.
            ++top.next;
            if (parent != nullptr && enter(parent))
                stack.push_back({parent, 0});
            continue;
        }
        bool_node* node = top.node;
        stack.pop_back();
        leave(node);
    }
}

void check_alive_for_dfs(const bool_node* node)
{
    // A dead node carries the id -22; meeting one here means a link to it was left behind.
    if (node->id == -22)
        fail("This node should be dead (dfs) ", node->get_name());
}

void check_alive_for_back_dfs(const bool_node* node)
{
    if (node->id != -22)
        return;
    const char* text = is_arith(node) ? "This node should be dead (arith:back_dfs) " : "This node should be dead (back_dfs)";
    fail(text, node->get_name());
}

void check_counter_left(int counter)
{
    // Zero is still a usable id, so only a counter below it fails.
    if (counter < 0)
        fail("This shouldn't happen");
}

void remap_one_parent(bool_node* self, bool_node*& parent, const BooleanDAG& old_dag,
                      const std::vector<bool_node*>& new_nodes, bool attach)
{
    // A parent outside old_dag keeps its link and is not attached, since its id is no position in
    // new_nodes. One held at position 4 becomes new_nodes[4], so new_nodes has to run parallel to
    // the old node list.
    if (parent == nullptr || !old_dag.holds_at_id(parent))
        return;
    parent = new_nodes[parent->id];
    if (attach)
        parent->child_set.insert(self);
}

void check_not_deleted(const bool_node* node)
{
    if (node != nullptr && node->id == -22)
        fail("This node should not exist anymore");
}

void rebind_one_input(bool_node*& parent, BooleanDAG& dag)
{
    if (parent != nullptr && parent->type == bool_node::SRC && dag.contains_name(parent->name))
        parent = dag.named_node_or_placeholder(parent->name);
}

}  // namespace

// Numbers the unmarked nodes reachable through child sets with falling ids, children first. A
// chain a, b, c started at a with counter 5 gives c 5, b 4 and a 3, and returns 2. Marks stay set,
// so several roots can be numbered in turn with the returned counter, but marks left from an
// earlier numbering would hide nodes.
int bool_node::dfs(int counter)
{
    check_alive_for_dfs(this);
    if (mark)
        return counter;
    mark = 1;
    struct Frame {
        bool_node* node;
        ChildHashSet::iterator next;
    };
    std::vector<Frame> stack{{this, child_set.begin()}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next != top.node->child_set.end()) {
            bool_node* child = *top.next;
            ++top.next;
            check_alive_for_dfs(child);
            if (!child->mark) {
                child->mark = 1;
                stack.push_back({child, child->child_set.begin()});
            } else {
                // A marked child is checked too, as its recursive call would hand back the counter
                // unchanged.
                check_counter_left(counter);
            }
            continue;
        }
        top.node->id = counter;
        --counter;
        stack.pop_back();
        // The check belongs to the node that resumes, so the root may take id 0 and return -1.
        if (!stack.empty())
            check_counter_left(counter);
    }
    return counter;
}

// The mirror of dfs, with ancestors getting the higher ids. Given counter 2 and two distinct,
// unmarked parents without parents of their own, the father gets 2, the mother 1 and this node 0,
// and -1 is returned.
int bool_node::back_dfs(int counter)
{
    check_alive_for_back_dfs(this);
    if (mark)
        return counter;
    mark = 1;
    auto enter = [](bool_node* parent) {
        check_alive_for_back_dfs(parent);
        if (parent->mark)
            return false;
        // Marking on entry keeps a parent shared by two nodes from being pushed twice.
        parent->mark = 1;
        return true;
    };
    walk_ancestors(this, back_dfs_parent, enter, [&counter](bool_node* node) { node->id = counter--; });
    return counter;
}

// Every ancestor's edges are written before its children's, each node once.
void bool_node::write_cone_dot(std::ostream& out, std::set<bool_node*>& visited)
{
    // When calls share one visited set, an ancestor already in it is skipped, together with the
    // walk above it.
    visited.insert(this);
    auto enter = [&visited](bool_node* parent) { return visited.insert(parent).second; };
    walk_ancestors(this, cone_parent, enter, [&out](bool_node* node) { node->write_dot_edges(out); });
}

void bool_node::drop_child(bool_node* node)
{
    child_set.erase(node);
}

void bool_node::unlink_from_parents()
{
    // Only the parents' child sets change; this node's own parent pointers stay.
    drop_child_in_parents(this);
}

void bool_node::drop_child_in_parents(bool_node* node)
{
    if (father != nullptr)
        father->drop_child(node);
    if (mother != nullptr)
        mother->drop_child(node);
}

void arith_node::drop_child_in_parents(bool_node* node)
{
    bool_node::drop_child_in_parents(node);
    for (bool_node* parent : extra_parents)
        if (parent != nullptr)
            parent->drop_child(node);
}

// Leaves oldpar's child set alone: redirect_children iterates over that set while calling this,
// and an erase would invalidate its iterator.
void bool_node::substitute_parent(bool_node* oldpar, bool_node* newpar)
{
    if (oldpar == nullptr)
        fail("oldpar can't be null");
    if (newpar == nullptr)
        fail("newpar can't be null");
    if (father == oldpar) {
        father = newpar;
        newpar->child_set.insert(this);
    }
    if (mother == oldpar) {
        mother = newpar;
        newpar->child_set.insert(this);
    }
}

void arith_node::substitute_parent(bool_node* oldpar, bool_node* newpar)
{
    bool_node::substitute_parent(oldpar, newpar);
    for (bool_node*& parent : extra_parents)
        if (parent == oldpar)
            parent = newpar;
    // This insert does not depend on a match, so oldpar has to be a parent of this node, as it is
    // when redirect_children calls.
    newpar->child_set.insert(this);
}

void bool_node::attach_to_parents()
{
    if (father != nullptr)
        father->child_set.insert(this);
    if (mother != nullptr && mother != father)
        mother->child_set.insert(this);
}

void arith_node::attach_to_parents()
{
    bool_node::attach_to_parents();
    for (bool_node* parent : extra_parents)
        if (parent != nullptr)
            parent->child_set.insert(this);
}

void bool_node::remap_parents(const BooleanDAG& old_dag, const std::vector<bool_node*>& new_nodes, bool attach)
{
    // Checked before the remap, which uses the parent's id as an index.
    check_not_deleted(father);
    remap_one_parent(this, father, old_dag, new_nodes, attach);
    check_not_deleted(mother);
    remap_one_parent(this, mother, old_dag, new_nodes, attach);
}

void arith_node::remap_parents(const BooleanDAG& old_dag, const std::vector<bool_node*>& new_nodes, bool attach)
{
    bool_node::remap_parents(old_dag, new_nodes, attach);
    for (bool_node*& parent : extra_parents)
        remap_one_parent(this, parent, old_dag, new_nodes, attach);
}

void bool_node::remap_links(const BooleanDAG& old_dag, const std::vector<bool_node*>& new_nodes)
{
    remap_parents(old_dag, new_nodes, false);
    // A second set is filled because changing child_set would disturb the loop over it. Children
    // outside old_dag are carried over as they are.
    ChildHashSet remapped;
    for (bool_node* child : child_set) {
        check_not_deleted(child);
        remapped.insert(old_dag.holds_at_id(child) ? new_nodes[child->id] : child);
    }
    child_set = remapped;
}

void bool_node::rebind_inputs(BooleanDAG& dag)
{
    rebind_one_input(father, dag);
    rebind_one_input(mother, dag);
    attach_to_parents();
}

void arith_node::rebind_inputs(BooleanDAG& dag)
{
    // The base version ends by attaching this node to its parents, so the extra ones are rebound
    // first; otherwise it could be entered in the child set of an input it no longer uses.
    for (bool_node*& parent : extra_parents)
        rebind_one_input(parent, dag);
    bool_node::rebind_inputs(dag);
}

void bool_node::swap_child_in_parents(bool_node* oldchild, bool_node* newchild)
{
    // If mother and father are the same node, the second call finds oldchild gone and does
    // nothing.
    if (mother != nullptr)
        mother->swap_child(oldchild, newchild);
    if (father != nullptr)
        father->swap_child(oldchild, newchild);
}

void arith_node::swap_child_in_parents(bool_node* oldchild, bool_node* newchild)
{
    bool_node::swap_child_in_parents(oldchild, newchild);
    for (bool_node* parent : extra_parents)
        if (parent != nullptr)
            parent->swap_child(oldchild, newchild);
}

void arith_node::attach_to_extra_parent(bool_node* node)
{
    // extra_parents can hold nulls, so a null argument could match one in the loop and be
    // dereferenced.
    if (node == nullptr)
        return;
    for (bool_node* parent : extra_parents) {
        if (parent == node) {
            node->child_set.insert(this);
            return;
        }
    }
}

void bool_node::swap_child(bool_node* oldchild, bool_node* newchild)
{
    // newchild comes in only where oldchild was; a parent that did not list oldchild gains no
    // child.
    ChildHashSet::iterator it = child_set.find(oldchild);
    if (it == child_set.end())
        return;
    child_set.erase(it);
    child_set.insert(newchild);
}

// This node keeps its parent pointers and child set and stays allocated. Removing it is left to
// the caller, as in BackwardsAnalysis::process, which calls remove_dead_nodes afterwards.
void bool_node::redirect_children(bool_node* newnode)
{
    unlink_from_parents();
    for (bool_node* child : child_set)
        child->substitute_parent(this, newnode);
}
