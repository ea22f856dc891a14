/*
 * Looks constants up by value, so a pass shares one node per value.
 */
#include "ConstantCache.h"

#include "NodeStore.h"

CONST_node* ConstantCache::get(int value)
{
    auto cached = nodes.find(value);
    if (cached != nodes.end())
        return cached->second;
    CONST_node* node = new CONST_node(value);
    node->revision = ++store.revision_counter;
    store.register_node(node);
    nodes[value] = node;
    return node;
}

CONST_node* ConstantCache::offer(CONST_node* node)
{
    // An existing entry wins: a second node of value 5 gets the first back.
    return nodes.emplace(node->get_constant(), node).first->second;
}
