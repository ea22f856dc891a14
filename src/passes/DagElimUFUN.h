#ifndef PARVEL_DAGELIMUFUN_H
#define PARVEL_DAGELIMUFUN_H

#include <map>
#include <set>
#include <string>
#include <vector>

#include "BooleanDAG.h"
#include "ExtractEvaluationCondition.h"
#include "NodeStore.h"
#include "NodeVisitor.h"

// What the elimination knows of one function: the table of its calls that
// have a value and the latest such call, which is not in the table yet.
//
// The table is a DAG with the inputs "PARAM_0".."PARAM_<n-1>" (the arguments
// of a call) and "SVAR" (the value when no recorded call matches), and the
// output "OUT": if PARAM equals the arguments of the first call then its
// fresh input, else if ... else SVAR. Its inner nodes refer directly to the
// argument nodes and fresh inputs of the DAGs the calls stood in (without
// being among their children).
struct UfunInfo {
    OwnedDag tableDag;
    std::vector<bool_node*> lastArgs;   // arguments of the latest call given a value
    bool_node* lastFreshInput = nullptr;
    int callCount = 0;                  // calls processed so far; suffix of the next fresh input
    bool mayCreateValue = true;
};

// Replaces every function call (UFUN node) by fresh inputs combined so that
// calls of one function with equal arguments give equal results: each call
// yields the fresh input of the first earlier call with equal arguments, or
// a new fresh input f_k.
//
// One object serves one problem: process the spec, optionally
// enableUfunSymmetry, then process the Parvel, so that the Parvel's calls are
// compared with the spec's as well. The object holds pointers into both DAGs
// and must be destroyed before either DAG changes further (the miter is built
// afterwards); it frees its own tables.
class DagElimUFUN : public NodeVisitor, public virtual NodeStore {
public:
    DagElimUFUN() = default;
    DagElimUFUN(const DagElimUFUN&) = delete;
    DagElimUFUN& operator=(const DagElimUFUN&) = delete;

    using NodeVisitor::visit;
    void visit(UFUN_node& node) override;
    // Replaces the calls of the DAG; the nodes made are appended at its end.
    // The DAG is compacted, neither sorted nor relabelled.
    void process(BooleanDAG& dag) override;

    ~DagElimUFUN() override;

    // From now on every call of a function after its first one takes the
    // value of a recorded call with equal arguments (0 when none matches)
    // and asserts that one matches where the call is reached.
    virtual void enableUfunSymmetry();

    // Fresh inputs never take a name of a node of this DAG. process reserves
    // the names of the DAG it works on; the driver reserves the Parvel's
    // names before the spec is processed, so that a fresh input of the spec
    // cannot share a name, and so a node of the miter, with a Parvel input.
    void reserveNames(const BooleanDAG& dag);

    bool_node* replaceCall(UFUN_node& call);
    // The cached comparator of n argument lists; callers use a deep copy.
    BooleanDAG& comparatorDag(int n);

private:
    bool_node* firstCall(UFUN_node& call, UfunInfo& info);
    bool_node* laterCall(UFUN_node& call, UfunInfo& info);
    bool_node* laterCallWithoutArguments(UfunInfo& info);
    void lookUpCall(UFUN_node& call, UfunInfo& info);
    void assertMatch(UFUN_node& call, bool_node* condition);
    SRC_node* newFreshInput(const UFUN_node& call, UfunInfo& info);
    void keep(bool_node* node);

    bool ufunSymmetry = false;
    ExtractEvaluationCondition evalCondition;
    std::map<int, BooleanDAG> comparators;
    std::map<std::string, UfunInfo> functions;
    std::set<std::string> takenNames;  // node names and fresh names handed out
};

#endif
