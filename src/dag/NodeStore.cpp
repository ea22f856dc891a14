/*
 * Numbers the nodes a pass creates, restamps children and merges the new nodes into the DAG.
 */
#include "NodeStore.h"

#include "BooleanDAG.h"

void NodeStore::register_node(bool_node* node)
{
    node->id = id_offset + int(fresh_nodes.size());
    fresh_nodes.push_back(node);
}

void NodeStore::restamp_children(bool_node* node)
{
    for (bool_node* child : node->child_set)
        child->revision = ++revision_counter;
}

void NodeStore::finishPass(BooleanDAG& dag)
{
    dag.compact_nodes();
    dag.append_nodes(fresh_nodes);
    // Emptied so that a later finishPass does not append the same nodes again.
    fresh_nodes.clear();
    dag.sort_topologically();
    dag.remove_dead_nodes();
    dag.relabel();
}
