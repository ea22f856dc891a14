#ifndef PARVEL_BACKWARDSANALYSIS_H
#define PARVEL_BACKWARDSANALYSIS_H

#include <map>
#include <set>
#include <unordered_map>

#include "BooleanDAG.h"
#include "ConstantCache.h"
#include "NodeStore.h"
#include "NodeVisitor.h"

// A node that is not a NOT node and a value it has (0 or 1 for a bit, an
// index value for a selector).
struct BackwardsFact {
    bool_node* node;
    int value;
};

// Facts are ordered by the node's id, then by the value.
struct BackwardsFactLess {
    bool operator()(const BackwardsFact& a, const BackwardsFact& b) const
    {
        if (a.node->id != b.node->id)
            return a.node->id < b.node->id;
        return a.value < b.value;
    }
};

// What holds in every context in which one node's value can reach an output.
struct BackwardsFacts {
    std::set<BackwardsFact, BackwardsFactLess> facts;
    int state = 0;         // 0: nothing reached the node yet; 1 after a meet; 2 at an output
    bool hasDatum = false;
    BackwardsFact datum{nullptr, 0};  // what the node's contribution to one operand adds

    void push(const BackwardsFact& fact);
    void pop();
    // This operand's facts become those common to every contribution so far
    // and the source's (its facts plus its pending datum).
    void meet(const BackwardsFacts& source);
    // The value of x that the facts fix, if any (for a NOT node, through its mother).
    bool knownValue(const bool_node* x, int& value) const;
};

// Simplification with facts carried from the outputs back: an AND or OR with
// an operand known in its context becomes its other operand or a constant,
// a selection or array assignment with a known index becomes the chosen
// operand. The DAG must be sorted with ids equal to positions; it is left
// compacted, free of dead nodes, sorted and relabelled.
class BackwardsAnalysis : public NodeVisitor, public virtual NodeStore {
public:
    BackwardsAnalysis() = default;
    BackwardsAnalysis(const BackwardsAnalysis&) = delete;
    BackwardsAnalysis& operator=(const BackwardsAnalysis&) = delete;

    using NodeVisitor::visit;
    void visit(arith_node& node) override;
    void visit(bool_node& node) override;
    void visit(ASSERT_node& node) override;
    void visit(ARRASS_node& node) override;
    void visit(ARRACC_node& node) override;
    void visit(DST_node& node) override;
    void visit(OR_node& node) override;
    void visit(AND_node& node) override;
    void process(BooleanDAG& dag) override;

    ~BackwardsAnalysis() override = default;

private:
    BackwardsFacts& factsOf(bool_node* node) { return nodeFacts[node]; }
    void pass(BackwardsFacts& facts, bool_node* operand);
    void pass(BackwardsFacts& facts, bool_node* operand, const BackwardsFact& datum);
    void visitOutput(bool_node& node);
    void visitJunction(bool_node& node, bool isOr);

    std::unordered_map<bool_node*, BackwardsFacts> nodeFacts;
    ConstantCache constants{*this};  // the constants this pass makes
};

#endif
