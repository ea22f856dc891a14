// Merging of calls at the end of an inlining pass: calls of one function
// whose arguments are alike and whose guards exclude each other become one
// call under the OR of the guards, with each differing argument selected by
// the later call's guard.

#include <algorithm>
#include <iostream>
#include <set>
#include <typeinfo>

#include "BasicError.h"
#include "BooleanDAG.h"
#include "DagFunctionInliner.h"

namespace {

const int kNoMatchCost = 100000;
const int kKeepApartCost = 300;  // the most distinct calls, from this cost on, are kept apart

// Whether `ancestor` is among the nodes `node` is computed from.
bool dependsOn(const bool_node* node, const bool_node* ancestor)
{
    std::vector<const bool_node*> stack{node};
    std::set<const bool_node*> seen{node};
    while (!stack.empty()) {
        const bool_node* current = stack.back();
        stack.pop_back();
        std::vector<const bool_node*> parents{current->mother, current->father};
        if (current->type == bool_node::ARITH_NODE) {
            const std::vector<bool_node*>& extra = static_cast<const arith_node*>(current)->extra_parents;
            parents.insert(parents.end(), extra.begin(), extra.end());
        }
        for (const bool_node* parent : parents) {
            if (parent == ancestor)
                return true;
            if (parent != nullptr && seen.insert(parent).second)
                stack.push_back(parent);
        }
    }
    return false;
}

// The operands of a tree of nodes of one type (AND or OR), leaves only.
std::vector<bool_node*> flatten(bool_node* node, NodeType type)
{
    std::vector<bool_node*> leaves;
    std::vector<bool_node*> stack{node};
    while (!stack.empty()) {
        bool_node* current = stack.back();
        stack.pop_back();
        if (current->type == type && current->mother != nullptr && current->father != nullptr) {
            stack.push_back(current->father);
            stack.push_back(current->mother);
        } else {
            leaves.push_back(current);
        }
    }
    return leaves;
}

}  // namespace

// Only its filling of valueSets is used from the decision.
const ValueSet& DagFunctionInliner::valueSetOf(bool_node* node, int constant)
{
    static const ValueSet unknown;
    decideEQ(node, constant, true);
    auto known = valueSets.find(node->uid);
    return known == valueSets.end() ? unknown : known->second;
}

int DagFunctionInliner::callDistance(std::vector<bool_node*> earlier, std::vector<bool_node*> later)
{
    if (earlier.size() != later.size())
        throw BasicError("This can't be happening. It's an invariant. Something is very strange", "Error");
    int cost = 0;
    for (size_t i = 0; i < earlier.size(); ++i) {
        auto weight = inputWeights.find(int(i));
        if (earlier[i]->id == later[i]->id || weight == inputWeights.end())
            continue;
        const ValueSet& a = valueSetOf(earlier[i], 0);
        const ValueSet& b = valueSetOf(later[i], 0);
        cost += 10 * weight->second * ValueSet::difference(a, b);
    }
    return cost;
}

void DagFunctionInliner::mergeCallSites()
{
    resetForDag(dag);

    std::vector<std::vector<bool_node*>> arguments;  // of call k
    std::vector<std::string> functions;              // of call k
    std::vector<int> position;                       // of call k in the node vector
    std::vector<int> bestMatch;                      // of call k, or -1
    std::map<int, std::vector<int>> groups;          // best cost -> calls
    long long costSum = 0;
    int comparisons = 0;
    for (int i = 0; i < dag.size(); ++i) {
        if (!(typeid(*dag.nodes[i]) == typeid(UFUN_node)))
            continue;
        const UFUN_node* call = static_cast<const UFUN_node*>(dag.nodes[i]);
        int k = int(position.size());
        position.push_back(i);
        int best = kNoMatchCost;
        int match = -1;
        for (int j = 0; j < k; ++j) {
            // Calls of different functions never stand for each other.
            if (functions[j] != call->function_name || arguments[j].size() != call->extra_parents.size())
                continue;
            int cost = callDistance(arguments[j], call->extra_parents);
            costSum += cost;
            ++comparisons;
            if (cost < best) {
                best = cost;
                match = j;
            }
        }
        bestMatch.push_back(match);
        groups[best].push_back(k);
        arguments.push_back(call->extra_parents);
        functions.push_back(call->function_name);
    }
    std::cout << "  expectedNFuns=" << expectedNFuns << " average dif = " << costSum / std::max(comparisons, 1)
              << std::endl;

    int merged = 0;
    int processed = 0;
    std::map<int, int> mergedInto;
    for (auto group = groups.rbegin(); group != groups.rend(); ++group) {
        const std::vector<int>& members = group->second;
        std::cout << " ldiff = " << group->first << " size = " << members.size() << std::endl;
        bool keepApart = processed < expectedNFuns && group->first >= kKeepApartCost;
        for (size_t m = 0; m < members.size() && !keepApart; ++m) {
            int q = members[m];
            int r = bestMatch[q];
            if (r >= q)
                throw BasicError("This is an invariant", "Error");
            int target = r;
            while (target >= 0 && mergedInto.count(target))
                target = mergedInto[target];
            if (target < 0 || !mayMerge(position[target], position[q]))
                continue;
            std::cout << " merging function " << q << "(" << position[q] << ") with function " << r << "("
                      << position[r] << ")" << std::endl;
            int x = r;
            for (int step = 1; mergedInto.count(x); ++step) {
                int into = mergedInto[x];
                std::cout << "function " << x << "(" << position[x] << ") had already been merged into " << into
                          << std::endl;
                x = into;
                if (step >= 2)
                    mergedInto[r] = x;
            }
            mergeCallPair(position[x], position[q]);
            ++merged;
            mergedInto[q] = x;
        }
        processed += int(members.size());
    }
    std::cout << " merged " << merged << " calls" << std::endl;
    finishPass(dag);
}

// The call at q may stand in for the call at p's place only when neither is
// computed from the other (the merged call would depend on itself) and no
// input makes both guards true (else one call would read the other's
// arguments). The call at p may already stand for several merged calls; its
// guard is then the OR of theirs, taken apart here.
bool DagFunctionInliner::mayMerge(int p, int q)
{
    bool_node* first = dag.nodes[p];
    bool_node* second = dag.nodes[q];
    if (dependsOn(first, second) || dependsOn(second, first))
        return false;
    for (bool_node* a : flatten(first->mother, bool_node::OR))
        for (bool_node* b : flatten(second->mother, bool_node::OR))
            if (!guardsExclusive(a, b))
                return false;
    return true;
}

// Proven by a complementary pair among the conjuncts, or by the AND of the
// two guards simplifying to false.
bool DagFunctionInliner::guardsExclusive(bool_node* a, bool_node* b)
{
    for (bool_node* x : flatten(a, bool_node::AND))
        for (bool_node* y : flatten(b, bool_node::AND))
            if (areComplements(x, y))
                return true;
    AND_node* both = new AND_node();
    both->mother = a;
    both->father = b;
    both->accept(*this);
    bool_node* result = visit_result;
    bool exclusive = result != both && testConstant(result) && intValue(result) == 0;
    delete both;
    return exclusive;
}

void DagFunctionInliner::mergeCallPair(int p, int q)
{
    UFUN_node* first = static_cast<UFUN_node*>(dag.nodes[p]);
    UFUN_node* second = static_cast<UFUN_node*>(dag.nodes[q]);
    if (first->extra_parents.size() != second->extra_parents.size())
        throw BasicError("This can't be happening. It's an invariant. Something is very strange", "Error");
    bool_node* secondGuard = second->mother;

    std::vector<bool_node*> arguments;
    for (size_t i = 0; i < first->extra_parents.size(); ++i) {
        bool_node* a = first->extra_parents[i];
        bool_node* b = second->extra_parents[i];
        if (inputWeights.count(int(i))) {
            const ValueSet& setA = valueSetOf(a, 1);
            const ValueSet& setB = valueSetOf(b, 1);
            setA.print(std::cout);
            setB.print(std::cout);
            std::cout << "------" << std::endl;
        }
        if (a == b) {
            arguments.push_back(a);
            continue;
        }
        ARRACC_node* select = new ARRACC_node();
        select->mother = secondGuard;
        select->extra_parents = {a, b};
        registerNew(select);
        arguments.push_back(select);
    }
    OR_node* guard = new OR_node();
    guard->mother = first->mother;
    guard->father = secondGuard;
    registerNew(guard);

    UFUN_node* merged = first->clone(false);
    merged->mother = guard;
    merged->extra_parents = arguments;
    merged->attach_to_parents();
    merged->revision = ++revision_counter;

    restamp_children(first);
    restamp_children(second);
    dag.replace(p, merged);
    dag.replace(q, merged);
    dag.nodes[p] = merged;
}
