#ifndef PARVEL_DAGFUNCTIONINLINER_H
#define PARVEL_DAGFUNCTIONINLINER_H

#include <map>
#include <set>
#include <string>
#include <vector>

#include "BooleanDAG.h"
#include "DagFunctionToAssertion.h"
#include "DagOptim.h"
#include "IntervalTimer.h"

// The names of the functions of the table that the callers call, directly or
// through the bodies of other functions of the table.
std::set<std::string> calledFunctions(const std::vector<const BooleanDAG*>& callers, const FunctionMap& functions);

// Replaces calls of functions that have a body in the function table by a
// copy of that body, bound to the call's arguments and guarded by the call's
// guard. It works in passes: each pass simplifies every node and inlines
// every call it meets; calls inside the inlined bodies wait for the next
// pass. Passes repeat while the last one inlined something, the DAG is
// small enough and fewer than maxRounds have run. With mergeFunctions each
// pass ends by merging calls with exclusive guards, each read only where its
// guard holds, into one call. The calls left at the end become assertions
// (DagFunctionToAssertion).
//
// Use: DagFunctionInliner(dag, gFunctionDags, inlineamnt, mergeFunctions,
// inputBits) and then process(dag) on the same DAG; the simplifications
// inside take the inliner's inputBits. Callee DAGs are only read.
class DagFunctionInliner : public DagOptim {
public:
    DagFunctionInliner(BooleanDAG& dag, const FunctionMap& functions, int maxRounds, bool mergeFunctions,
                       int inputBits);

    // The whole inlining of target, which must be the DAG given to the
    // constructor: passes, then the calls left become assertions.
    void process(BooleanDAG& target) override;

    // One pass: simplify every node, inline every call met, finish the pass.
    virtual void inlineRound(BooleanDAG& target);
    // Weights of argument positions for call merging: 50 for a parameter
    // whose name holds "PC", 5 for one holding "count".
    virtual void assignInputWeights();
    // Merges calls whose arguments are alike into one call with selected
    // arguments.
    virtual void mergeCallSites();

    // The cost of merging a call with arguments `later` into an earlier call
    // with arguments `earlier`, from the value sets of the weighted arguments.
    int callDistance(std::vector<bool_node*> earlier, std::vector<bool_node*> later);
    // Merges the call at position q of the node vector into the call at p.
    void mergeCallPair(int p, int q);

    using DagOptim::visit;
    void visit(UFUN_node& node) override;

    bool changed = false;
    BooleanDAG& dag;                // not owned
    const FunctionMap* functionMap;  // not owned
    int maxRounds;
    int divFactor = 32;
    int lastCallCount = -1;
    bool mergeFunctions;
    IntervalTimer ufunAllTimer{" ufun all"};
    IntervalTimer optAllTimer{" opt all "};
    IntervalTimer optimTimer{" optim "};
    IntervalTimer unifyTimer{"unify time"};
    IntervalTimer cloneTimer{" clone time"};
    std::map<int, int> inputWeights;  // argument position -> weight
    int expectedNFuns = 2;

private:
    // The callee's body: its DAG, or for the DAG being rewritten the copy
    // taken before the first pass, since that DAG is half rewritten mid-pass.
    const BooleanDAG& calleeBody(const std::string& function, BooleanDAG* callee);
    // The caller's node standing for a control of the callee.
    bool_node* controlImage(const bool_node* control, UFUN_node& call);
    // Simplifies a new node whose parents are set; keeps it when it is its
    // own result and frees it otherwise.
    bool_node* simplifyFresh(bool_node* node);
    // The image of a callee node that is neither input, control nor
    // constant; null for a dropped assertion.
    bool_node* inlineNode(const bool_node* node, const BooleanDAG& body,
                          const std::vector<bool_node*>& images, bool_node* guard, bool_node*& value);
    bool_node* inlineAssertion(ASSERT_node* copy, bool_node* guard);
    bool_node* inlineNestedCall(UFUN_node* copy, bool_node* guard);
    // A copy the simplifier answered with itself is kept; else it is freed.
    bool_node* keepOrFree(bool_node* copy, bool_node* answer);
    void freeCopy(bool_node* copy);

    // The value set of the node, as the comparison analysis computes it.
    const ValueSet& valueSetOf(bool_node* node, int constant);
    // Whether the call at position q may be merged into the call at p
    // without changing what the DAG means, as far as the guards tell; that
    // each call is read only under its guard is checked apart.
    bool mayMerge(int p, int q);
    bool guardsExclusive(bool_node* a, bool_node* b);

    OwnedDag ownBody;                             // copy of `dag`, when it calls itself
    std::map<std::string, bool_node*> newControls;  // controls cloned in this pass, by name
};

#endif
