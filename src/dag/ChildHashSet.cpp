#include "ChildHashSet.h"

#include <cstdint>

#include "bool_node.h"

namespace {

const int kWindowSize = 6;
// Slots of a window in the order an insertion tries them.
const int kProbeOrder[kWindowSize] = {2, 3, 0, 1, 4, 5};

}  // namespace

bool_node* ChildHashSet::iterator::operator*() const
{
    return set->slots[pos];
}

ChildHashSet::iterator& ChildHashSet::iterator::operator++()
{
    ++pos;
    while (pos < end && set->slots[pos] == nullptr)
        ++pos;
    return *this;
}

ChildHashSet::ChildHashSet() : slots(table_size(1), nullptr), level_(1), count_(0) {}

ChildHashSet::ChildHashSet(const ChildHashSet& other) : slots(other.slots), level_(other.level_), count_(other.count_) {}

ChildHashSet& ChildHashSet::operator=(const ChildHashSet& other)
{
    slots = other.slots;
    level_ = other.level_;
    count_ = other.count_;
    return *this;
}

int ChildHashSet::window_start(const bool_node* node, int level)
{
    uint32_t u = uint32_t(node->uid);
    uint32_t h = u * (u + 4297u);
    uint32_t s = 4u * ((h >> 5) + (h >> 21) + (h >> 28)) + (h & ~3u) + 4u * h;
    return int(s & ((4u << level) - 4u));
}

int ChildHashSet::slot_holding(const bool_node* node) const
{
    int p = window_start(node);
    for (int i = p; i < p + kWindowSize; ++i)
        if (slots[i] == node)
            return i;
    return -1;
}

// Puts the node into the first empty slot of its window; false when the
// window is full.
bool ChildHashSet::place(bool_node* node)
{
    int p = window_start(node);
    for (int offset : kProbeOrder) {
        if (slots[p + offset] == nullptr) {
            slots[p + offset] = node;
            return true;
        }
    }
    return false;
}

void ChildHashSet::insert(bool_node* node)
{
    if (slot_holding(node) >= 0)
        return;
    while (!place(node))
        grow();
    ++count_;
}

void ChildHashSet::grow()
{
    while (!rehash_into_larger_table()) {
    }
}

// Doubles the table and moves every entry whose window changed. An entry
// whose new window is full goes back to its old slot and the pass gives up,
// so that the caller grows once more and rehashes everything again.
bool ChildHashSet::rehash_into_larger_table()
{
    int old_size = int(slots.size());
    ++level_;
    slots.resize(table_size(level_), nullptr);
    for (int i = 0; i < old_size; ++i) {
        bool_node* node = slots[i];
        if (node == nullptr || window_start(node) == (i & ~3))
            continue;
        slots[i] = nullptr;
        if (!place(node)) {
            slots[i] = node;
            return false;
        }
    }
    return true;
}

void ChildHashSet::erase(bool_node* node)
{
    int i = slot_holding(node);
    if (i < 0)
        return;
    slots[i] = nullptr;
    --count_;
}

void ChildHashSet::erase(iterator it)
{
    if (it == end())
        return;
    slots[it.pos] = nullptr;
    --count_;
}

ChildHashSet::iterator ChildHashSet::find(bool_node* node) const
{
    int i = slot_holding(node);
    return i < 0 ? end() : iterator(this, i, slot_count());
}

ChildHashSet::iterator ChildHashSet::begin() const
{
    if (count_ == 0)
        return end();
    int pos = 0;
    while (pos < slot_count() && slots[pos] == nullptr)
        ++pos;
    return iterator(this, pos, slot_count());
}

ChildHashSet::iterator ChildHashSet::end() const
{
    return iterator(this, slot_count(), slot_count());
}

void ChildHashSet::clear()
{
    level_ = 1;
    slots.assign(table_size(1), nullptr);
    count_ = 0;
}
