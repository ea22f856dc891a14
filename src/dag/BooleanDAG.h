#ifndef PARVEL_BOOLEANDAG_H
#define PARVEL_BOOLEANDAG_H

#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bool_node.h"

// One function, Parvel, miter or problem: its nodes (in topological order
// after every pass), the index of named nodes and the lists of inputs,
// outputs and controls.
//
// The DAG owns the nodes in its vector: replace and remove_dead_nodes delete
// the nodes they drop. Destroying a DAG releases only its containers; a DAG
// discarded with its nodes is held by an OwnedDag.
// The copy constructor is shallow (both DAGs share the nodes); deep_copy
// copies every node.
class BooleanDAG {
public:
    int input_bits = 0;    // input bits handed out so far
    int output_bits = 0;
    int control_bits = 0;
    int id_offset = 0;     // added to the position of an appended node to form its id
    std::vector<bool_node*> nodes;  // a slot may be null between replace and compact_nodes
    std::map<std::string, bool_node*> nodes_by_name;
    std::map<int, std::vector<bool_node*>> io_node_lists;  // SRC, DST, CTRL, in order added

    BooleanDAG() = default;
    BooleanDAG(const BooleanDAG& other) = default;
    BooleanDAG& operator=(const BooleanDAG& other) = default;

    // Joins the Parvel `other` into this spec DAG: every output pair becomes
    // an EQ node with an assertion. `other` is unusable afterwards.
    virtual void build_miter(BooleanDAG& other);
    virtual ~BooleanDAG() = default;

    int size() const { return int(nodes.size()); }
    std::vector<bool_node*>& nodes_of_type(NodeType type) { return io_node_lists[type]; }
    bool contains_name(const std::string& name) const { return nodes_by_name.count(name) != 0; }
    bool_node* find_named_node(const std::string& name) const;
    // The named node; for an unknown name a new anonymous constant -333 at
    // the end of the vector, without a name entry.
    bool_node* named_node_or_placeholder(const std::string& name);
    // The node's id is a position of the vector and that slot holds it.
    bool holds_at_id(const bool_node* node) const;
    void change_node_name(const std::string& old_name, const std::string& new_name);

    void append_node(bool_node* node);
    void append_nodes(const std::vector<bool_node*>& new_nodes);
    // An anonymous node of the type on the given parents, attached and appended.
    bool_node* make_node(bool_node* mother, bool_node* father, NodeType type);
    // An input, output or control: width < 0 is one boolean bit, width >= 0
    // an integer of that many bits. A known name returns its node unchanged.
    bool_node* make_io_node(int width, const std::string& name, int& counter, NodeType type);
    bool_node* add_input(int width, const std::string& name);
    bool_node* add_control(int width, const std::string& name);
    bool_node* add_output(int width, const std::string& name);
    bool_node* add_output(int width, bool_node* mother, const std::string& name);

    // Retires the node at the index in favour of newnode: its children move to
    // newnode, it leaves the name index and the io lists, and it is deleted.
    // The slot becomes null; newnode is not put into it.
    void replace(int index, bool_node* newnode);
    // Offers each node to `answer`, in vector order and skipping null slots,
    // and replaces the node when the answer is another node.
    template <class Answer>
    void replace_answered(Answer answer)
    {
        for (int i = 0; i < size(); ++i) {
            bool_node* node = nodes[i];
            if (node == nullptr)
                continue;
            bool_node* result = answer(node);
            if (result != node)
                replace(i, result);
        }
    }
    void relabel();  // id := position
    void compact_nodes();
    void sort_topologically();
    void remove_dead_nodes();
    void rebuild_child_sets();
    void delete_all_nodes();

    // copies[i] := a clone of node i with links re-pointed into the copies.
    void copy_nodes_into(std::vector<bool_node*>& copies);
    BooleanDAG* deep_copy();

    void write_dot(std::ostream& out);

private:
    void require_no_null_slots(const char* operation) const;
};

// Deletes a DAG together with its nodes.
struct DeleteWithNodes {
    void operator()(BooleanDAG* dag) const;
};

// A DAG whose nodes go with it.
using OwnedDag = std::unique_ptr<BooleanDAG, DeleteWithNodes>;

#endif
