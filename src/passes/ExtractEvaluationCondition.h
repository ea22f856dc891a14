#ifndef PARVEL_EXTRACTEVALUATIONCONDITION_H
#define PARVEL_EXTRACTEVALUATIONCONDITION_H

#include <iosfwd>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "NodeStore.h"
#include "bool_node.h"

// The value of a node having passed through one choice of one two-way
// selection. A root tree stands for the node itself (no selector).
struct EvalCondTree {
    bool_node* selector = nullptr;         // the selection's index; null for a root
    int choice = 0;                        // the choice the value entered through
    std::vector<EvalCondTree*> children;   // selections reached next, in walk order; not owned
    bool_node* condition = nullptr;        // cached condition node; null until computed
};

// Computes the Boolean condition under which a node's value is used: the OR,
// over the first two-way selections with a Boolean index that the value enters
// through a choice, of (that choice's literal AND the condition under which
// the selection's own value is used). The nodes it makes are registered in
// the caller's NodeStore; the trees are kept until reset, so that a later
// question reaching the same (selection, choice) reuses its condition node.
class ExtractEvaluationCondition {
public:
    ExtractEvaluationCondition() = default;
    ExtractEvaluationCondition(const ExtractEvaluationCondition&) = delete;
    ExtractEvaluationCondition& operator=(const ExtractEvaluationCondition&) = delete;

    virtual void reset();
    virtual ~ExtractEvaluationCondition() { reset(); }

    // The condition node, or null when the value enters no such selection.
    // With print set, a non-null answer's tree is written to standard output.
    bool_node* getCondition(bool_node* node, NodeStore& store, bool print);

    static std::string label(const EvalCondTree& tree);
    static void print(const EvalCondTree& tree, std::ostream& out);

private:
    struct Frame;

    void walk(bool_node* node, EvalCondTree* root, NodeStore& store);
    void enter(std::vector<Frame>& stack, bool_node* node, bool_node* from, EvalCondTree* tree);
    bool nextChoice(Frame& frame, NodeStore& store);
    void computeCondition(EvalCondTree& tree, NodeStore& store);
    bool_node* literal(const EvalCondTree& tree, NodeStore& store);
    bool_node* orOfChildren(const EvalCondTree& tree, NodeStore& store);

    // Keyed by the selection's uid and the choice: uids are never reused,
    // unlike the addresses of deleted nodes.
    std::map<std::pair<int, int>, EvalCondTree*> treesByKey;  // owns the non-root trees
    std::vector<EvalCondTree*> roots;                        // owns them
    std::map<int, EvalCondTree*> visitedIn;                  // node uid -> tree it was last walked in
};

#endif
