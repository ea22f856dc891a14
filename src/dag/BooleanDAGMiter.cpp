// Joining a Parvel into its spec (the miter) and the dot text of a DAG.

#include <ostream>

#include "BasicError.h"
#include "BooleanDAG.h"

namespace {

// An output that one side assigns and the other does not cannot be
// compared; report it before anything is moved. An output neither side
// assigns compares two equal placeholders.
void require_assigned_pairs(const BooleanDAG& spec, const BooleanDAG& parvel)
{
    for (const bool_node* output : parvel.nodes) {
        if (output == nullptr || output->type != bool_node::DST)
            continue;
        const bool_node* own = spec.find_named_node(output->name);
        if (own == nullptr || own->type != bool_node::DST || (own->mother == nullptr) == (output->mother == nullptr))
            continue;
        fail("The output ", output->name, " of the ", own->mother == nullptr ? "spec" : "parvel", " is never assigned");
    }
}

// A body may read an output after assigning it, so an output can have users.
// They are made to read the output's value instead: the spec's outputs are
// replaced by the comparison and the Parvel's stay behind, and neither is a
// value the users meant.
void read_outputs_through_values(BooleanDAG& dag)
{
    for (bool_node* node : dag.nodes) {
        if (node == nullptr || node->type != bool_node::DST)
            continue;
        for (bool_node* user : node->child_set)
            user->substitute_parent(node, node->mother);
        node->child_set.clear();
    }
}

// Replaces the spec's output named like the Parvel's output by an EQ of the
// two values and asserts it.
void join_output(BooleanDAG& miter, bool_node* parvel_output)
{
    bool_node* spec_output = miter.find_named_node(parvel_output->name);
    if (spec_output == nullptr)
        fail("AAARGH: Node is not registered ", parvel_output->name, "\n");
    if (!miter.holds_at_id(spec_output))
        fail("The replace won't work, because the id's are wrong");
    EQ_node* equal = new EQ_node();
    equal->father = spec_output->mother;
    equal->mother = parvel_output->mother;
    equal->attach_to_parents();
    equal->rebind_inputs(miter);
    miter.replace(spec_output->id, equal);
    parvel_output->unlink_from_parents();
    miter.nodes.push_back(equal);
    ASSERT_node* check = new ASSERT_node();
    check->set_assert_text("The spec and parvel can not be made to be equal.");
    check->mother = equal;
    check->attach_to_parents();
    miter.nodes.push_back(check);
}

// The spec's control named like the Parvel's control, or null. A hole that
// both reach through the same function is one control of the miter.
bool_node* shared_control(BooleanDAG& miter, const bool_node* control)
{
    for (bool_node* own : miter.nodes_of_type(bool_node::CTRL))
        if (own->name == control->name)
            return own;
    return nullptr;
}

// The Parvel's users of the control read the spec's control instead; the
// Parvel's node stays behind, like a matched input.
void share_control(bool_node* control, bool_node* shared)
{
    for (bool_node* user : control->child_set)
        user->substitute_parent(control, shared);
    control->child_set.clear();
}

}  // namespace

void BooleanDAG::build_miter(BooleanDAG& other)
{
    relabel();
    other.relabel();
    require_assigned_pairs(*this, other);
    read_outputs_through_values(*this);
    read_outputs_through_values(other);
    for (bool_node* node : other.nodes) {
        if (node == nullptr)
            fail("Can't make a miter when you have null nodes.");
        if (node->type == bool_node::SRC) {
            if (!contains_name(node->name)) {
                nodes.push_back(node);
                nodes_of_type(bool_node::SRC).push_back(node);
                nodes_by_name[node->name] = node;
            }
        } else if (node->type == bool_node::DST) {
            join_output(*this, node);
        } else if (bool_node* shared = node->type == bool_node::CTRL ? shared_control(*this, node) : nullptr) {
            share_control(node, shared);
        } else {
            nodes.push_back(node);
            node->rebind_inputs(*this);
            if (node->type == bool_node::CTRL)
                nodes_of_type(bool_node::CTRL).push_back(node);
        }
    }
    nodes_of_type(bool_node::DST).clear();
    compact_nodes();
    sort_topologically();
    relabel();
}

void BooleanDAG::write_dot(std::ostream& out)
{
    out << "digraph G{" << std::endl;
    for (bool_node* node : nodes)
        if (node != nullptr)
            node->write_dot_edges(out);
    out << "}" << std::endl;
}
