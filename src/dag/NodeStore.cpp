#include "NodeStore.h"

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
