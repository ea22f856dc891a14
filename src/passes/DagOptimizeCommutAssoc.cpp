/*
 * Rebuilds AND and OR trees so that operand combinations common to several trees are computed
 * once. While the DAG is visited, each tracked node is reduced to the set of its leaf ids, and
 * nodes with equal sets are merged. Then every root gets a cover, at first its leaf set, and
 * operands are joined until each cover holds one id. The operand records keep the reverse view,
 * from an id to the roots using it, so covers and users must change together. Last, process swaps
 * each root for the node its cover names.
 */
#include "DagOptimizeCommutAssoc.h"

#include <algorithm>
#include <iterator>

#include "BasicError.h"

// Walks both sorted sets in step, so the cost is linear: users {10, 11, 12} and {11, 12, 14} give
// 2.
int countCommonUsers(const AssocOperand& a, const AssocOperand& b)
{
    int common = 0;
    auto x = a.users.begin();
    auto y = b.users.begin();
    while (x != a.users.end() && y != b.users.end()) {
        if (*x < *y) {
            ++x;
        } else if (*y < *x) {
            ++y;
        } else {
            ++common;
            ++x;
            ++y;
        }
    }
    return common;
}

// Ids below id_offset are positions in the DAG; the rest index the nodes created during the pass.
bool_node* AssocJoiner::nodeOfId(int id) const
{
    if (id < owner->id_offset)
        return dag->nodes[id];
    return owner->fresh_nodes[id - owner->id_offset];
}

// A node with no neighbour of its own type has nothing to regroup and stays untracked.
bool_node* AssocJoiner::track(bool_node* node)
{
    bool sameTypeUser = false;
    bool otherTypeUser = false;
    for (bool_node* child : node->child_set) {
        if (child->type == node->type)
            sameTypeUser = true;
        else
            otherTypeUser = true;
        if (sameTypeUser && otherTypeUser)
            break;
    }
    bool sameTypeOperand = (node->father != nullptr && node->father->type == node->type) ||
                           (node->mother != nullptr && node->mother->type == node->type);
    if (sameTypeOperand || sameTypeUser)
        return flatten(node, otherTypeUser);
    return node;
}

// Operands come before their users, so an operand of the same operator has
// been tracked already and contributes its own leaves.
bool_node* AssocJoiner::flatten(bool_node* node, bool isRoot)
{
    // Being a set, this drops repeated operands, which AND and OR allow: a node over {1, 2} and
    // {2, 3} gets {1, 2, 3}.
    AssocIdSet leaves;
    for (bool_node* operand : {node->father, node->mother}) {
        if (operand == nullptr)
            continue;
        auto tracked = operand->type == nodeType ? nodeToSet.find(operand->id) : nodeToSet.end();
        if (tracked != nodeToSet.end())
            leaves.insert(tracked->second.begin(), tracked->second.end());
        else
            leaves.insert(operand->id);
    }
    // Returning before anything is recorded leaves the first node with this set as its only owner;
    // a duplicate never becomes a root.
    if (bool_node* equal = findEqual(leaves))
        return equal;
    nodeToSet[node->id] = leaves;
    setToNode[leaves] = node->id;
    if (isRoot)
        registerRoot(node->id, leaves);
    return node;
}

void AssocJoiner::registerRoot(int id, const AssocIdSet& operandSet)
{
    roots.emplace_back(id, operandSet);
}

bool_node* AssocJoiner::findEqual(const AssocIdSet& operandSet) const
{
    auto known = setToNode.find(operandSet);
    return known == setToNode.end() ? nullptr : nodeOfId(known->second);
}

void AssocJoiner::joinAll()
{
    for (const auto& [root, operandSet] : roots) {
        covers[root] = operandSet;
        for (int id : operandSet)
            operands[id].users.insert(root);
    }
    // join reads these pointers, so they are filled in before any grouping.
    for (auto& [id, operand] : operands)
        operand.node = nodeOfId(id);

    // Operands that occur in exactly the same roots are combined first,
    // reusing a node that already combines exactly them.
    std::vector<AssocIdSet> groups;
    std::map<AssocIdSet, size_t> groupOfUsers;
    for (const auto& [id, operand] : operands) {
        auto [group, added] = groupOfUsers.emplace(operand.users, groups.size());
        if (added)
            groups.emplace_back();
        groups[group->second].insert(id);
    }
    // With roots 20 = {1, 2, 3} and 21 = {1, 2, 4}, the groups are {1, 2}, {3} and {4}. If no
    // tracked node has the set {1, 2}, a new node 30 combines it, leaving the covers {3, 30} and
    // {4, 30}.
    for (const AssocIdSet& group : groups) {
        auto existing = setToNode.find(group);
        if (existing == setToNode.end()) {
            int combined = *group.begin();
            // Members of a group have the same users, so each join uses up both operands and hands
            // all their roots to the result.
            for (auto member = std::next(group.begin()); member != group.end(); ++member)
                combined = join(combined, *member, nullptr)->id;
            continue;
        }
        const int reused = existing->second;
        const AssocIdSet users = operands[*group.begin()].users;
        for (int root : users) {
            AssocIdSet& cover = covers[root];
            for (int member : group)
                cover.erase(member);
            cover.insert(reused);
            operands[reused].users.insert(root);
        }
        operands[reused].node = nodeOfId(reused);
        for (int member : group)
            operands.erase(member);
    }

    // Only pairs with a common root are stored, under the smaller id first; updatePairCounts
    // relies on that order.
    PairCounts counts;
    for (auto x = operands.begin(); x != operands.end(); ++x) {
        for (auto y = std::next(x); y != operands.end(); ++y) {
            int common = countCommonUsers(x->second, y->second);
            if (common > 0) {
                x->second.pairs[y->first] = common;
                counts[{x->first, y->first}] = common;
            }
        }
    }

    // Then, greedily, the pair shared by the most roots.
    std::pair<int, int> best;
    // Each join puts one id in place of two in every common root, so the loop ends, and it does so
    // when no cover holds two ids.
    while (takeBestPair(counts, best))
        join(best.first, best.second, &counts);
}

bool AssocJoiner::takeBestPair(PairCounts& counts, std::pair<int, int>& best)
{
    auto chosen = counts.end();
    int largest = 0;
    for (auto pair = counts.begin(); pair != counts.end(); ++pair) {
        if (pair->second > largest) {
            largest = pair->second;
            chosen = pair;
        }
    }
    if (chosen == counts.end())
        return false;
    best = chosen->first;
    counts.erase(chosen);
    return true;
}

// The operands keep the roots they don't share: with users {20, 21, 22} and {20, 21}, the new node
// takes 20 and 21, the first operand stays for 22 and the second is removed. The references stay
// valid when the result is inserted because std::map does not move its elements.
bool_node* AssocJoiner::join(int a, int b, PairCounts* counts)
{
    AssocOperand& first = operands[a];
    AssocOperand& second = operands[b];
    bool_node* joined = makeNode(first.node, second.node);
    AssocOperand& result = operands[joined->id];
    result.node = joined;
    std::set_intersection(first.users.begin(), first.users.end(), second.users.begin(), second.users.end(),
                          std::inserter(result.users, result.users.end()));
    if (result.users.empty())
        fail("The intersection can't be empty if we are going to join them");
    for (int root : result.users) {
        AssocIdSet& cover = covers[root];
        cover.erase(a);
        cover.erase(b);
        cover.insert(joined->id);
        first.users.erase(root);
        second.users.erase(root);
    }
    for (int id : {a, b}) {
        AssocOperand& operand = operands[id];
        if (!operand.users.empty())
            continue;
        // This clears the pairs in which the removed id is the smaller one; updatePairCounts drops
        // those in which it is the larger.
        if (counts != nullptr)
            for (const auto& pair : operand.pairs)
                counts->erase({id, pair.first});
        operands.erase(id);
    }
    if (counts != nullptr)
        updatePairCounts(a, b, joined->id, *counts);
    return joined;
}

// Afterwards the counts hold, for every two operands x < y with common
// roots, the number of those roots, and no other pairs.
void AssocJoiner::updatePairCounts(int a, int b, int joined, PairCounts& counts)
{
    // Counts afresh from the user sets; a partner that has been removed counts as 0, and the pair
    // then leaves both maps. Returns the next iterator, so a caller can erase while looping.
    auto recount = [this, &counts](int x, AssocOperand& record, std::map<int, int>::iterator pair) {
        auto partner = operands.find(pair->first);
        int common = partner == operands.end() ? 0 : countCommonUsers(record, partner->second);
        if (common == 0) {
            counts.erase({x, pair->first});
            return record.pairs.erase(pair);
        }
        pair->second = common;
        counts[{x, pair->first}] = common;
        return std::next(pair);
    };
    AssocOperand& joinedRecord = operands.at(joined);
    for (auto& [x, record] : operands) {
        // Pairs are stored under their smaller id, so the new node can be added as the larger
        // partner of every other operand only if its id is the highest.
        if (x > joined)
            fail("This should be true because the new node gets a bigger ID than all previous nodes");
        if (x == joined)
            continue;
        // A surviving a or b has lost roots, so all its pairs are recounted; other operands kept
        // their users, and only their pairs with a or b can have changed.
        if (x == a || x == b) {
            // a and b share no root any more.
            record.pairs.erase(x == a ? b : a);
            for (auto pair = record.pairs.begin(); pair != record.pairs.end();)
                pair = recount(x, record, pair);
        } else {
            for (int id : {a, b}) {
                auto pair = record.pairs.find(id);
                if (pair != record.pairs.end())
                    recount(x, record, pair);
            }
        }
        int common = countCommonUsers(record, joinedRecord);
        if (common > 0) {
            record.pairs[joined] = common;
            counts[{x, joined}] = common;
        }
    }
}

// Nodes without a cover, such as inner nodes of a tree, stand for themselves. For a root, the
// cover must be down to a single id, so this is valid only after joinAll.
bool_node* AssocJoiner::replacement(bool_node* node) const
{
    auto cover = covers.find(node->id);
    if (cover == covers.end())
        return node;
    if (cover->second.size() != 1)
        fail("This can't be happening");
    auto operand = operands.find(*cover->second.begin());
    if (operand == operands.end())
        fail("This can't be happening");
    return operand->second.node;
}

bool_node* AssocJoiner::makeNode(bool_node* mother, bool_node* father)
{
    bool_node* node = createNodeOfType(nodeType);
    node->mother = mother;
    node->father = father;
    node->attach_to_parents();
    node->revision = ++owner->revision_counter;
    owner->register_node(node);
    return node;
}

void DagOptimizeCommutAssoc::visit(OR_node& node)
{
    visitCommutative(node);
}

void DagOptimizeCommutAssoc::visit(AND_node& node)
{
    visitCommutative(node);
}

void DagOptimizeCommutAssoc::visitCommutative(bool_node& node)
{
    // One joiner per operator, created at its first node, keeps AND sets and OR sets apart.
    auto joiner = joiners.try_emplace(node.type, dag, node.type, this).first;
    visit_result = joiner->second.track(&node);
}

void DagOptimizeCommutAssoc::process(BooleanDAG& dag)
{
    // Both fields are set before the visits, because new joiners copy the DAG pointer and
    // findEqual resolves ids through id_offset.
    id_offset = dag.size();
    this->dag = &dag;
    dag.replace_answered([this](bool_node* node) { return answerFor(node); });
    // Joining waits until the whole DAG has been visited, as sharing is judged over all roots, and
    // comes before any replacement, as it looks ids up by DAG position.
    for (auto& entry : joiners)
        entry.second.joinAll();
    for (int i = 0; i < dag.size(); ++i) {
        bool_node* node = dag.nodes[i];
        if (node == nullptr || (node->type != bool_node::AND && node->type != bool_node::OR))
            continue;
        auto joiner = joiners.find(node->type);
        if (joiner == joiners.end())
            continue;
        bool_node* rebuilt = joiner->second.replacement(node);
        if (rebuilt != node)
            dag.replace(i, rebuilt);
    }
    finishPass(dag);
}
