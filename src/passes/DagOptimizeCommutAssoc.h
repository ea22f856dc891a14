#ifndef PARVEL_DAGOPTIMIZECOMMUTASSOC_H
#define PARVEL_DAGOPTIMIZECOMMUTASSOC_H

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "BooleanDAG.h"
#include "NodeStore.h"
#include "NodeVisitor.h"

class DagOptimizeCommutAssoc;

// Node ids; compared by content wherever they key a map.
using AssocIdSet = std::set<int>;

// One id that occurs in the cover of some root.
struct AssocOperand {
    bool_node* node = nullptr;
    AssocIdSet users;          // the roots whose cover holds the id
    std::map<int, int> pairs;  // larger id -> number of roots whose covers hold both, as last computed
};

// The number of roots two operands have in common.
int countCommonUsers(const AssocOperand& a, const AssocOperand& b);

// The trees of one operator (AND or OR): each tracked node's set of leaf
// operands, and the roots (tracked nodes with a user of another type),
// which joinAll rebuilds from two-operand nodes sharing common operands.
class AssocJoiner {
public:
    using PairCounts = std::map<std::pair<int, int>, int>;

    AssocJoiner(BooleanDAG* dag, NodeType nodeType, DagOptimizeCommutAssoc* owner)
        : dag(dag), nodeType(nodeType), owner(owner)
    {
    }

    // The node that stands for a visited node of this operator.
    bool_node* track(bool_node* node);
    bool_node* flatten(bool_node* node, bool isRoot);
    void registerRoot(int id, const AssocIdSet& operandSet);
    // The tracked node with exactly this operand set, or null.
    bool_node* findEqual(const AssocIdSet& operandSet) const;
    // Reduces every root's cover to one id, creating the shared nodes.
    void joinAll();
    // A new node over a and b, taking their common roots; with counts, the
    // pair counts are brought up to date.
    bool_node* join(int a, int b, PairCounts* counts);
    // The pair with the largest count (the first in key order among equal
    // ones), removed from the counts; false when there is none.
    static bool takeBestPair(PairCounts& counts, std::pair<int, int>& best);
    // The node that stands for a node once joinAll is done.
    bool_node* replacement(bool_node* node) const;
    bool_node* makeNode(bool_node* mother, bool_node* father);
    bool_node* nodeOfId(int id) const;

    std::vector<std::pair<int, AssocIdSet>> roots;
    BooleanDAG* dag;
    NodeType nodeType;
    DagOptimizeCommutAssoc* owner;
    std::map<AssocIdSet, int> setToNode;
    std::map<int, AssocIdSet> nodeToSet;
    std::map<int, AssocIdSet> covers;
    std::map<int, AssocOperand> operands;

private:
    void updatePairCounts(int a, int b, int joined, PairCounts& counts);
};

// Shares common operand subsets of AND and OR trees: every tree is
// flattened into the set of its leaf operands, nodes with equal sets are
// merged, and the roots are rebuilt so that operands that several roots
// share are combined once. The DAG must be sorted with ids equal to
// positions; it is left sorted, free of dead nodes and relabelled.
class DagOptimizeCommutAssoc : public NodeVisitor, public virtual NodeStore {
public:
    using NodeVisitor::visit;
    void visit(OR_node& node) override;
    void visit(AND_node& node) override;
    void process(BooleanDAG& dag) override;

    virtual void visitCommutative(bool_node& node);

private:
    std::map<NodeType, AssocJoiner> joiners;
    BooleanDAG* dag = nullptr;
};

#endif
