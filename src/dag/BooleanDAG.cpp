/*
 * Builds, edits, orders, prunes and copies a graph of nodes held by pointer in one vector, with a
 * name map and per-type lists of inputs, outputs and controls that point to the same nodes.
 * Whatever deletes a node also has to take it out of those two. Replacing a node leaves a null
 * slot, which compact_nodes must close before sorting, pruning or copying. Positions shift when
 * slots are closed or nodes sorted, so relabel has to run before ids are used as positions again.
 */
#include "BooleanDAG.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <sstream>

#include "BasicError.h"

namespace {

bool is_io_type(int type)
{
    return type == bool_node::SRC || type == bool_node::DST || type == bool_node::CTRL;
}

// Unnumbered nodes (id -1) go last; the others by ascending id.
bool id_less(const bool_node* a, const bool_node* b)
{
    // This test comes first so that two unnumbered nodes compare as equal; with the tests swapped
    // each would be less than the other, which std::stable_sort does not allow.
    if (a->id == -1)
        return false;
    if (b->id == -1)
        return true;
    return a->id < b->id;
}

void delete_node(bool_node* node)
{
    node->id = -22;
    delete node;
}

}  // namespace

// Guards the passes that dereference every slot; replace is what leaves null ones behind.
void BooleanDAG::require_no_null_slots(const char* operation) const
{
    if (std::find(nodes.begin(), nodes.end(), nullptr) != nodes.end())
        fail("The DAG holds null nodes; compact it before ", operation);
}

bool_node* BooleanDAG::find_named_node(const std::string& name) const
{
    if (name.empty())
        return nullptr;
    auto it = nodes_by_name.find(name);
    return it == nodes_by_name.end() ? nullptr : it->second;
}

// An empty name gives null. An unknown name gives a new constant, which joins nodes but not the
// name map, so asking again for the same name makes another one.
bool_node* BooleanDAG::named_node_or_placeholder(const std::string& name)
{
    if (name.empty())
        return nullptr;
    auto it = nodes_by_name.find(name);
    if (it != nodes_by_name.end())
        return it->second;
    bool_node* placeholder = new CONST_node(-333);
    nodes.push_back(placeholder);
    return placeholder;
}

// Tells whether the node's id is its position in this graph. The range is tested first to keep the
// index in bounds; an id that includes a nonzero id_offset normally fails until relabel.
bool BooleanDAG::holds_at_id(const bool_node* node) const
{
    return node->id >= 0 && node->id < size() && nodes[node->id] == node;
}

void BooleanDAG::change_node_name(const std::string& old_name, const std::string& new_name)
{
    auto it = nodes_by_name.find(old_name);
    if (it == nodes_by_name.end())
        fail("There is no node named ", old_name);
    bool_node* node = it->second;
    node->name = new_name;
    // Erased before the insertion, so that renaming a node to its present name keeps its entry.
    // Unlike append_node, a rename takes the new name over from any node that held it.
    nodes_by_name.erase(it);
    nodes_by_name[new_name] = node;
}

void BooleanDAG::append_node(bool_node* node)
{
    if (node == nullptr)
        fail("null node can't be added.");
    if (node->id == -22)
        fail("This node should not exist anymore");
    // Taken before the push, so it is the node's position plus the offset: the sixth node with an
    // offset of 100 gets 105. The bit counters do not move, even for an input, output or control.
    node->id = size() + id_offset;
    nodes.push_back(node);
    // A name already held stays with its node: an inlined control named
    // like an input or output of the caller must not displace it.
    if (!node->name.empty())
        nodes_by_name.emplace(node->name, node);
    if (is_io_type(node->type))
        io_node_lists[node->type].push_back(node);
}

void BooleanDAG::append_nodes(const std::vector<bool_node*>& new_nodes)
{
    nodes.reserve(nodes.size() + new_nodes.size());
    for (bool_node* node : new_nodes)
        if (node != nullptr)
            append_node(node);
}

// The parents are set before attach_to_parents, which enters the node in their child sets. The
// node gets no entry in the name map here.
bool_node* BooleanDAG::make_node(bool_node* mother, bool_node* father, NodeType type)
{
    bool_node* node = createNodeOfType(type);
    if (node == nullptr)
        fail("There is no node of type ", int(type));
    node->mother = mother;
    node->father = father;
    node->attach_to_parents();
    node->id = size() + id_offset;
    nodes.push_back(node);
    if (is_io_type(type))
        io_node_lists[type].push_back(node);
    return node;
}

bool_node* BooleanDAG::make_io_node(int width, const std::string& name, int& counter, NodeType type)
{
    // A known name returns its node whatever the width and type asked for, and uses up no bits.
    auto known = nodes_by_name.find(name);
    if (known != nodes_by_name.end())
        return known->second;
    INTER_node* node;
    switch (type) {
    case bool_node::SRC: node = new SRC_node(); break;
    case bool_node::DST: node = new DST_node(); break;
    case bool_node::CTRL: node = new CTRL_node(); break;
    default: fail("Only inputs, outputs and controls are io nodes");
    }
    io_node_lists[type].push_back(node);
    if (width >= 0)
        node->nbits = width;
    // A negative width means a single boolean, which takes one bit. With the counter at 4, a width
    // of 3 gives first_bit 4 and moves the counter to 7; a boolean then gets 7 and moves it to 8.
    node->first_bit = counter;
    node->id = size() + id_offset;
    nodes.push_back(node);
    node->name = name;
    nodes_by_name[name] = node;
    node->cached_kind = width < 0 ? KIND_BOOLEAN : KIND_INTEGER;
    counter += width < 0 ? 1 : width;
    return node;
}

// Inputs, controls and outputs each have their own counter, so their bit ranges are numbered
// independently.
bool_node* BooleanDAG::add_input(int width, const std::string& name)
{
    return make_io_node(width, name, input_bits, bool_node::SRC);
}

bool_node* BooleanDAG::add_control(int width, const std::string& name)
{
    return make_io_node(width, name, control_bits, bool_node::CTRL);
}

bool_node* BooleanDAG::add_output(int width, const std::string& name)
{
    return make_io_node(width, name, output_bits, bool_node::DST);
}

bool_node* BooleanDAG::add_output(int width, bool_node* mother, const std::string& name)
{
    bool_node* output = add_output(width, name);
    output->mother = mother;
    output->attach_to_parents();
    return output;
}

// Moves the children of the node at this position to newnode and deletes the old node. newnode is
// not put into the slot: it must already be in the graph or be added by the caller.
void BooleanDAG::replace(int index, bool_node* newnode)
{
    if (index < 0 || index >= size())
        fail("Out of bounds violation ", index, " >= ", size(), "\n");
    if (newnode == nullptr)
        fail("Why are you replacing with a null replacement");
    if (newnode->id == -22)
        fail("Why are you replacing with a corpse?");
    bool_node* old = nodes[index];
    if (old == nullptr)
        fail("This can't happen");
    // Deleting the node would leave its replacement dangling.
    if (old == newnode)
        fail("A node can't be replaced by itself ", old->get_name());
    // Done before the deletion, or the children would keep pointers to a freed node.
    old->redirect_children(newnode);
    // The name may belong to another node, since append_node leaves a held name with its first
    // owner; only the old node's own entry goes.
    auto named = nodes_by_name.find(old->name);
    if (named != nodes_by_name.end() && named->second == old)
        nodes_by_name.erase(named);
    if (is_io_type(old->type)) {
        auto list = io_node_lists.find(old->type);
        if (list != io_node_lists.end())
            list->second.erase(std::remove(list->second.begin(), list->second.end(), old), list->second.end());
    }
    delete_node(old);
    // The slot stays, so the positions of the other nodes hold while a caller goes on replacing.
    nodes[index] = nullptr;
}

void BooleanDAG::relabel()
{
    for (int i = 0; i < size(); ++i) {
        bool_node* node = nodes[i];
        if (node == nullptr)
            continue;
        if (node->id == -22)
            fail("This node should be dead (relabel) ", node->get_name());
        // The plain position, without id_offset, which is what holds_at_id and deep_copy index by.
        node->id = i;
    }
}

// Closes the null slots and keeps the order of the rest. Ids are left alone: after a, null, b
// becomes a, b, the node b still has id 2 until relabel.
void BooleanDAG::compact_nodes()
{
    int live = int(nodes.size() - std::count(nodes.begin(), nodes.end(), nullptr));
    if (live == size())
        return;
    std::vector<bool_node*> compacted;
    compacted.reserve(live);
    std::copy_if(nodes.begin(), nodes.end(), std::back_inserter(compacted), [](bool_node* n) { return n != nullptr; });
    if (int(compacted.size()) != live)
        fail("If this fails, it means I don't know how to use STL");
    nodes.swap(compacted);
}

// Numbers the nodes by a depth-first search over child sets from every input,
// control and parentless node, and sorts by that number: a reverse
// post-order, so every parent comes before its children.
void BooleanDAG::sort_topologically()
{
    require_no_null_slots("sorting it");
    // Marks left by an earlier walk would make nodes look visited.
    for (bool_node* node : nodes)
        node->mark = 0;
    // Numbers are handed out downwards from the last position, one per visited node, so the
    // counter ends at -1 exactly when every node was reached.
    int counter = size() - 1;
    for (bool_node* node : nodes) {
        bool start = node->type == bool_node::SRC || node->type == bool_node::CTRL ||
                     (node->mother == nullptr && node->father == nullptr);
        if (start)
            counter = node->dfs(counter);
    }
    // Some nodes were not reached. Outputs among them are tolerated; any other is listed, and the
    // whole list is raised as one error.
    if (counter != -1) {
        std::ostringstream message;
        message << " ";
        bool isolated = false;
        for (bool_node* node : nodes) {
            if (!node->mark && node->type != bool_node::DST) {
                message << "There are some nodes in the graph that are isolated " << node->get_name() << std::endl;
                isolated = true;
            }
        }
        if (isolated)
            fail(message.str());
    }
    std::stable_sort(nodes.begin(), nodes.end(), id_less);
}

// Keeps what outputs and assertions depend on, found by walking back from them, and deletes the
// rest. Inputs and controls stay even when unused. The counter only serves the walk; its final
// value is not checked.
void BooleanDAG::remove_dead_nodes()
{
    require_no_null_slots("removing dead nodes");
    for (bool_node* node : nodes)
        node->mark = 0;
    int counter = size() - 1;
    for (bool_node* node : nodes)
        if (node->type == bool_node::DST || node->type == bool_node::ASSERT)
            counter = node->back_dfs(counter);
    auto dead = [](const bool_node* node) {
        return !node->mark && node->type != bool_node::SRC && node->type != bool_node::CTRL;
    };
    // All dead nodes are unlinked before any is deleted, because a dead node's parent may be dead
    // too and must still exist when its child lets go of it.
    for (bool_node* node : nodes)
        if (dead(node))
            node->unlink_from_parents();
    for (bool_node*& node : nodes) {
        if (!dead(node))
            continue;
        // io_node_lists needs no such step: inputs and controls are exempt, and outputs are where
        // the walk starts.
        auto named = nodes_by_name.find(node->name);
        if (named != nodes_by_name.end() && named->second == node)
            nodes_by_name.erase(named);
        delete_node(node);
        node = nullptr;
    }
    compact_nodes();
}

void BooleanDAG::rebuild_child_sets()
{
    // Every set is emptied before any node attaches; in a single pass, clearing a parent that
    // comes later would drop children already entered.
    for (bool_node* node : nodes)
        if (node != nullptr)
            node->child_set.clear();
    for (bool_node* node : nodes)
        if (node != nullptr)
            node->attach_to_parents();
}

void BooleanDAG::delete_all_nodes()
{
    for (bool_node* node : nodes)
        if (node != nullptr)
            delete_node(node);
    // The name map and the lists point to the nodes just deleted, so they are emptied with the
    // vector. The bit counters keep their values.
    nodes.clear();
    nodes_by_name.clear();
    io_node_lists.clear();
}

void DeleteWithNodes::operator()(BooleanDAG* dag) const
{
    dag->delete_all_nodes();
    delete dag;
}

void BooleanDAG::copy_nodes_into(std::vector<bool_node*>& copies)
{
    // Filled with nulls first, so that if a clone fails, cleaning up meets only finished copies
    // and nulls.
    copies.assign(nodes.size(), nullptr);
    for (size_t i = 0; i < nodes.size(); ++i) {
        bool_node* node = nodes[i];
        if (node == nullptr)
            fail("The graph you are cloning should not have any null nodes.");
        if (node->id == -22)
            fail("This node has already been deleted ", node->get_name());
        copies[i] = node->clone(true);
    }
    // A second pass, because a link can lead to any node and its copy must exist by then.
    for (bool_node* copy : copies)
        copy->remap_links(*this, copies);
}

BooleanDAG* BooleanDAG::deep_copy()
{
    // An error frees the nodes copied so far.
    OwnedDag copy(new BooleanDAG());
    // Changes the ids of this graph too. Each id is now the position of the node's copy, so a name
    // held by node 7 goes to the copy's node 7.
    relabel();
    copy_nodes_into(copy->nodes);
    copy->input_bits = input_bits;
    copy->output_bits = output_bits;
    copy->control_bits = control_bits;
    for (const auto& [name, node] : nodes_by_name) {
        if (node->id == -22)
            fail("This node has already been deleted ", name, "\n");
        // Catches an entry whose node has no matching position among the copies.
        if (node->id < 0 || node->id >= copy->size())
            fail(" Bad node  ", name, "\n");
        copy->nodes_by_name[name] = copy->nodes[node->id];
    }
    for (const auto& [type, list] : io_node_lists) {
        std::vector<bool_node*>& copied = copy->io_node_lists[type];
        if (!copied.empty())
            fail("This can't happen. This is an invariant.");
        for (bool_node* node : list) {
            if (node->id == -22)
                fail("This node has already been deleted ", node->get_name(), "\n");
            if (node->id < 0 || node->id >= copy->size())
                fail(" Bad node  ", node->get_name(), "\n");
            copied.push_back(copy->nodes[node->id]);
        }
    }
    // The caller takes ownership of the graph and its nodes.
    return copy.release();
}
