/*
 * Tests a hash set of node pointers whose layout and iteration order follow from uids and
 * insertion history. A table has (4 << level) + 2 slots, and a uid picks a window of six
 * neighbouring slots in it; when that window is full, the table grows a level and is rehashed.
 * Tests insert nodes with chosen uids and compare slots, order, level and count. The expected
 * layouts are exact, so a change to the hash or to the probing order breaks them.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "ChildHashSet.h"
#include "DagFixtures.h"
#include "NonNull.h"
#include "bool_node.h"

namespace {

// Nodes by uid, made on demand; only their uids matter to a child set.
class Nodes {
public:
    // The map yields a null entry on first use, which is filled with a node whose uid is then
    // overwritten. Asking again returns the same node, so tests can compare pointers.
    bool_node* operator[](int uid)
    {
        std::unique_ptr<bool_node>& node = nodes_[uid];
        if (!node) {
            node.reset(new AND_node());
            node->uid = uid;
        }
        return node.get();
    }

private:
    std::map<int, std::unique_ptr<bool_node>> nodes_;
};

std::vector<int> uidsInOrder(const ChildHashSet& set)
{
    std::vector<int> uids;
    for (bool_node* node : set)
        uids.push_back(NOT_NULL(node)->uid);
    return uids;
}

std::map<int, int> slotOfUid(const ChildHashSet& set)
{
    std::map<int, int> slots;
    for (int i = 0; i < set.slot_count(); ++i)
        if (set.slot(i) != nullptr)
            slots[set.slot(i)->uid] = i;
    return slots;
}

TEST(ChildHashSet, WindowStartsFollowTheUidHash)
{
    Nodes nodes;
    // Starts are multiples of 4 and windows are six slots long, so neighbours overlap by two: 0 to
    // 5 and 4 to 9 at level 1.
    struct Case { int uid, level, start; } cases[] = {
        {4, 1, 0}, {6, 1, 0}, {8, 1, 0}, {10, 1, 0}, {12, 1, 0}, {14, 1, 0},
        {5, 1, 4}, {7, 1, 4}, {9, 1, 4},
        {4, 2, 8}, {6, 2, 8}, {8, 2, 8}, {10, 2, 8}, {12, 2, 8}, {14, 2, 0}, {7, 2, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChildHashSet::window_start(nodes[c.uid], c.level), c.start) << "uid " << c.uid << " level " << c.level;
}

TEST(ChildHashSet, InsertionOrderAndGrowth)
{
    struct Case {
        std::vector<int> inserted;
        int level;
        // Window 0 fills its slots in the order 2, 3, 0, 1, 4, 5, as the second case shows for
        // uids 4 to 14. An empty map leaves the slots unchecked.
        std::map<int, int> slots;  // uid -> slot
        // Iteration runs upwards through the slots: with 8 in slot 0, 4 in slot 2 and 6 in slot 3
        // it gives 8, 4, 6.
        std::vector<int> order;
    } cases[] = {
        {{4, 6, 8}, 1, {{4, 2}, {6, 3}, {8, 0}}, {8, 4, 6}},
        {{4, 6, 8, 10, 12, 14}, 1, {{8, 0}, {10, 1}, {4, 2}, {6, 3}, {12, 4}, {14, 5}}, {8, 10, 4, 6, 12, 14}},
        // 16 overflows window 0: the table grows to 18 slots, 14 leaves the
        // spill slot for window 0 and the rest move to window 8.
        {{4, 6, 8, 10, 12, 14, 16}, 2, {{14, 2}, {16, 3}, {4, 8}, {6, 9}, {8, 10}, {10, 11}, {12, 12}},
         {14, 16, 4, 6, 8, 10, 12}},
        {{4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, 2, {}, {9, 7, 4, 6, 8, 10, 12, 13, 11, 5}},
        // Inserting 50 grows the table, but rehashing fills a window at
        // level 2, so it grows once more and rehashes everything at level 3.
        {{11, 13, 18, 19, 25, 31, 35, 38, 40, 50}, 3,
         {{18, 11}, {38, 12}, {11, 13}, {19, 14}, {13, 15}, {31, 26}, {25, 27}, {50, 28}, {40, 30}, {35, 31}},
         {18, 38, 11, 19, 13, 31, 25, 50, 40, 35}},
        // Three failed rehashes in a row.
        {{4, 12, 13, 18, 40, 45, 49, 51, 57, 58}, 5, {}, {45, 12, 13, 49, 58, 51, 57, 4, 18, 40}},
    };
    for (const Case& c : cases) {
        Nodes nodes;
        ChildHashSet set;
        for (int uid : c.inserted)
            set.insert(nodes[uid]);
        EXPECT_EQ(set.level(), c.level);
        EXPECT_EQ(set.slot_count(), (4 << c.level) + 2);
        EXPECT_EQ(set.count(), int(c.inserted.size()));
        if (!c.slots.empty()) {
            EXPECT_EQ(slotOfUid(set), c.slots);
        }
        EXPECT_EQ(uidsInOrder(set), c.order);
        for (int uid : c.inserted) {
            ChildHashSet::iterator found = set.find(nodes[uid]);
            ASSERT_TRUE(found != set.end()) << "uid " << uid;
            EXPECT_EQ(*found, nodes[uid]);
        }
    }
}

TEST(ChildHashSet, DuplicatesAndAbsentNodesChangeNothing)
{
    Nodes nodes;
    ChildHashSet set;
    set.insert(nodes[4]);
    set.insert(nodes[6]);
    set.insert(nodes[4]);
    EXPECT_EQ(set.count(), 2);
    // 8 shares its window with 4 and 6, so the search meets stored nodes without finding a match.
    set.erase(nodes[8]);
    EXPECT_EQ(set.count(), 2);
    EXPECT_TRUE(set.find(nodes[8]) == set.end());
    set.erase(set.end());
    EXPECT_EQ(set.count(), 2);
    EXPECT_EQ(uidsInOrder(set), (std::vector<int>{4, 6}));
}

TEST(ChildHashSet, RemovalNeverShrinksAndClearResets)
{
    Nodes nodes;
    ChildHashSet set;
    for (int uid = 4; uid <= 16; uid += 2)
        set.insert(nodes[uid]);
    ASSERT_EQ(set.level(), 2);
    // 14 goes through an iterator, so the loop below meets it as an absent node and must not count
    // it down twice.
    set.erase(set.find(nodes[14]));
    for (int uid = 4; uid <= 16; uid += 2)
        set.erase(nodes[uid]);
    EXPECT_EQ(set.count(), 0);
    EXPECT_EQ(set.level(), 2);
    EXPECT_EQ(set.slot_count(), 18);
    EXPECT_TRUE(set.begin() == set.end());

    for (int uid = 4; uid <= 16; uid += 2)
        set.insert(nodes[uid]);
    set.clear();
    EXPECT_EQ(set.level(), 1);
    EXPECT_EQ(set.slot_count(), 10);
    EXPECT_EQ(set.count(), 0);
    for (int i = 0; i < set.slot_count(); ++i)
        EXPECT_EQ(set.slot(i), nullptr);
    // Entries put back after clear land where a new set would put them.
    set.insert(nodes[4]);
    EXPECT_EQ(slotOfUid(set), (std::map<int, int>{{4, 2}}));
}

TEST(ChildHashSet, CopyIteratesInTheSameOrder)
{
    Nodes nodes;
    ChildHashSet set;
    for (int uid = 4; uid < 14; ++uid)
        set.insert(nodes[uid]);
    ChildHashSet copy(set);
    // Changing the original must not reach the copy, which has its own slots and still holds 9.
    set.erase(nodes[9]);
    EXPECT_EQ(uidsInOrder(copy), (std::vector<int>{9, 7, 4, 6, 8, 10, 12, 13, 11, 5}));
    EXPECT_EQ(copy.level(), 2);
    EXPECT_EQ(copy.count(), 10);
    ChildHashSet assigned;
    // The target starts at level 1 and has to take over the larger table, as the order follows
    // from the slots.
    assigned = copy;
    EXPECT_EQ(uidsInOrder(assigned), uidsInOrder(copy));
}

}  // namespace
