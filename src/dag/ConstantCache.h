#ifndef PARVEL_CONSTANTCACHE_H
#define PARVEL_CONSTANTCACHE_H

#include <map>

#include "bool_node.h"

class NodeStore;

// One CONST node per value within a pass: the first request for a value
// makes its node in the pass's store, later requests answer that node.
class ConstantCache {
public:
    explicit ConstantCache(NodeStore& store_) : store(store_) {}
    ConstantCache(const ConstantCache&) = delete;
    ConstantCache& operator=(const ConstantCache&) = delete;

    // The node of the value, made, stamped and registered on first use.
    CONST_node* get(int value);
    // Takes an existing node as the one of its value unless the value has
    // one already; answers the value's node.
    CONST_node* offer(CONST_node* node);
    void clear() { nodes.clear(); }

private:
    NodeStore& store;
    std::map<int, CONST_node*> nodes;
};

#endif
