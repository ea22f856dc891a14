#ifndef PARVEL_CHILDHASHSET_H
#define PARVEL_CHILDHASHSET_H

#include <cstddef>
#include <iterator>
#include <vector>

class bool_node;

// The set of a node's children: a small open-addressed table of node
// pointers keyed by the child's uid. Each node may only live in one window
// of six slots; the window is found by hashing the uid. The slot layout
// fixes the iteration order (increasing slot index), and every pass that
// walks children depends on that order, so the hash, the probe order and
// the growth are part of the behaviour. The set does not own its nodes.
class ChildHashSet {
public:
    // Visits the occupied slots in increasing index order.
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = bool_node*;
        using difference_type = std::ptrdiff_t;
        using pointer = bool_node* const*;
        using reference = bool_node*;

        bool_node* operator*() const;
        iterator& operator++();
        bool operator==(const iterator& other) const { return pos == other.pos; }
        bool operator!=(const iterator& other) const { return pos != other.pos; }

    private:
        friend class ChildHashSet;
        iterator(const ChildHashSet* set, int pos, int end) : set(set), pos(pos), end(end) {}
        const ChildHashSet* set;
        int pos;
        int end;
    };

    ChildHashSet();
    ChildHashSet(const ChildHashSet& other);
    ChildHashSet& operator=(const ChildHashSet& other);

    void insert(bool_node* node);
    void erase(bool_node* node);
    void erase(iterator it);
    iterator find(bool_node* node) const;
    iterator begin() const;
    iterator end() const;
    void clear();

    int count() const { return count_; }
    int level() const { return level_; }
    int slot_count() const { return int(slots.size()); }
    bool_node* slot(int index) const { return slots[index]; }

    // First slot of the node's window at the given level.
    static int window_start(const bool_node* node, int level);

private:
    static int table_size(int level) { return (4 << level) + 2; }
    int window_start(const bool_node* node) const { return window_start(node, level_); }
    int slot_holding(const bool_node* node) const;
    bool place(bool_node* node);
    void grow();
    bool rehash_into_larger_table();

    std::vector<bool_node*> slots;
    int level_;
    int count_;
};

#endif
