// The dot-text edges of each node class: one line per incoming edge,
// " parent -> node" and a terminator. Absent parents have no edge.

#include <ostream>
#include <string>

#include "bool_node.h"

// The parent is dereferenced unchecked, so callers test it for null first. The terminator goes out
// as given and carries its own label and separator.
void bool_node::write_edge(std::ostream& out, const bool_node* parent, const std::string& terminator) const
{
    out << " " << parent->get_name() << " -> " << get_name() << terminator << std::endl;
}

// A node that is both father and mother gets two lines, one per operand slot.
void bool_node::write_dot_edges(std::ostream& out)
{
    if (father != nullptr)
        write_edge(out, father, " ; ");
    if (mother != nullptr)
        write_edge(out, mother, " ; ");
}

void arith_node::write_dot_edges(std::ostream& out)
{
    bool_node::write_dot_edges(out);
    for (bool_node* parent : extra_parents)
        if (parent != nullptr)
            write_edge(out, parent, " ; ");
}

namespace {

// Position 2 gives [label="2"] ; as the terminator.
std::string position_label(size_t position)
{
    return "[label=\"" + std::to_string(position) + "\"] ; ";
}

}  // namespace

void ARRACC_node::write_dot_edges(std::ostream& out)
{
    if (mother != nullptr)
        write_edge(out, mother, "[label=\"idx\"] ; ");
    // The label is the slot, not a running count: with slot 1 absent, the edges of slots 0 and 2
    // still read 0 and 2.
    for (size_t i = 0; i < extra_parents.size(); ++i)
        if (extra_parents[i] != nullptr)
            write_edge(out, extra_parents[i], position_label(i));
}

void UFUN_node::write_dot_edges(std::ostream& out)
{
    for (size_t i = 0; i < extra_parents.size(); ++i)
        if (extra_parents[i] != nullptr)
            write_edge(out, extra_parents[i], position_label(i));
}

void ARRASS_node::write_dot_edges(std::ostream& out)
{
    // A match_value of 3 labels the index edge "=3".
    if (mother != nullptr)
        write_edge(out, mother, "[label=\"=" + std::to_string(match_value) + "\"] ; ");
    // Slot 0 is the value taken when the index differs from match_value, slot 1 the one taken when
    // it equals it. Each size test guards its access, so a shorter list just gives fewer edges.
    if (extra_parents.size() > 0 && extra_parents[0] != nullptr)
        write_edge(out, extra_parents[0], "[label=\"O\"] ; ");
    if (extra_parents.size() > 1 && extra_parents[1] != nullptr)
        write_edge(out, extra_parents[1], "[label=\"N\"] ; ");
}
