#ifndef PARVEL_NODESTORE_H
#define PARVEL_NODESTORE_H

#include <vector>

#include "bool_node.h"

class BooleanDAG;

// Numbering and keeping of the nodes a pass creates, until the pass hands
// them to its DAG (BooleanDAG::append_nodes) or deletes the ones it drops.
// Passes inherit it as a virtual base so that a pass and the simplifier it
// derives from share one store.
class NodeStore {
public:
    int revision_counter = 0;  // last revision stamp handed out
    int id_offset = 0;         // the DAG's size when the pass started creating nodes
    std::vector<bool_node*> fresh_nodes;

    virtual ~NodeStore() = default;

    // node.id := id_offset + number of nodes created so far; then kept.
    virtual void register_node(bool_node* node);

    // Gives every child of the node a new revision stamp, in child-set order,
    // so that values cached for the children are no longer trusted.
    void restamp_children(bool_node* node);

    // Appends the fresh nodes and leaves the DAG compact, sorted, free of
    // nodes no output or assertion reaches, and relabelled.
    void finishPass(BooleanDAG& dag);
};

#endif
