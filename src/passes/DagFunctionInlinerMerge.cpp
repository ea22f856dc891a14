// Merging of calls at the end of an inlining pass: calls of one function
// whose arguments are alike, whose guards exclude each other and whose values
// matter only where their guards hold become one call under the OR of the
// guards, with each differing argument selected by the later call's guard.

#include <algorithm>
#include <iostream>
#include <set>
#include <typeinfo>
#include <unordered_map>

#include "BackwardsAnalysis.h"
#include "BasicError.h"
#include "BooleanDAG.h"
#include "DagFunctionInliner.h"
#include "Int32Arith.h"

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

// Every node of the tree of AND nodes at `node`: the node itself, its AND
// operands and their operands down to the leaves. Each holds where the node
// holds.
std::vector<bool_node*> conjuncts(bool_node* node)
{
    std::vector<bool_node*> all;
    if (node == nullptr)
        return all;
    std::vector<bool_node*> stack{node};
    std::set<bool_node*> seen{node};
    while (!stack.empty()) {
        bool_node* current = stack.back();
        stack.pop_back();
        all.push_back(current);
        if (current->type != bool_node::AND)
            continue;
        for (bool_node* operand : {current->mother, current->father})
            if (operand != nullptr && seen.insert(operand).second)
                stack.push_back(operand);
    }
    return all;
}

// The fact that x has the value v, stated about x's mother for a NOT node.
BackwardsFact valueFact(bool_node* x, int value)
{
    return x->type == bool_node::NOT ? BackwardsFact{x->mother, int32arith::sub(1, value)} : BackwardsFact{x, value};
}

using Contexts = std::unordered_map<const bool_node*, BackwardsFacts>;

// What holds wherever each node's value matters, as the backwards analysis
// finds it, kept only for facts about the `decided` nodes. Outputs,
// assertions and calls (whose inlined assertions read the arguments wherever
// the call is made) know nothing of their operands' contexts. The DAG must be
// sorted with ids equal to positions.
Contexts contextsOf(const BooleanDAG& dag, const std::set<const bool_node*>& decided)
{
    Contexts facts;
    BackwardsFacts everywhere;
    everywhere.state = 2;
    auto pass = [&facts, &decided](BackwardsFacts& from, bool_node* operand, const BackwardsFact* datum) {
        if (operand == nullptr)
            return;
        bool keep = datum != nullptr && datum->node != nullptr && decided.count(datum->node) != 0;
        if (keep)
            from.push(*datum);
        facts[operand].meet(from);
        if (keep)
            from.pop();
    };
    for (int i = dag.size() - 1; i >= 0; --i) {
        bool_node* node = dag.nodes[i];
        BackwardsFacts& own = facts[node];
        const bool junction = node->type == bool_node::AND || node->type == bool_node::OR;
        arith_node* arith = node->type == bool_node::ARITH_NODE ? static_cast<arith_node*>(node) : nullptr;
        if (node->type == bool_node::DST || node->type == bool_node::ASSERT) {
            pass(everywhere, node->mother, nullptr);
        } else if (junction && node->mother != nullptr && node->father != nullptr) {
            const int mattering = node->type == bool_node::AND ? 1 : 0;
            BackwardsFact ofMother = valueFact(node->mother, mattering);
            BackwardsFact ofFather = valueFact(node->father, mattering);
            pass(own, node->father, &ofMother);
            pass(own, node->mother, &ofFather);
        } else if (arith == nullptr) {
            pass(own, node->mother, nullptr);
            pass(own, node->father, nullptr);
        } else if (arith->subtype == arith_node::UFUN) {
            pass(everywhere, node->mother, nullptr);
            for (bool_node* argument : arith->extra_parents)
                pass(everywhere, argument, nullptr);
        } else if (arith->subtype == arith_node::ARRACC && node->mother != nullptr) {
            pass(own, node->mother, nullptr);
            for (size_t c = 0; c < arith->extra_parents.size(); ++c) {
                BackwardsFact chosen = valueFact(node->mother, int(c));
                pass(own, arith->extra_parents[c], &chosen);
            }
        } else if (arith->subtype == arith_node::ARRASS && node->mother != nullptr && arith->extra_parents.size() == 2) {
            BackwardsFact matched = valueFact(node->mother, static_cast<ARRASS_node*>(node)->match_value);
            pass(own, node->mother, nullptr);
            pass(own, arith->extra_parents[0], nullptr);
            pass(own, arith->extra_parents[1], &matched);
        } else {
            pass(own, node->mother, nullptr);
            for (bool_node* parent : arith->extra_parents)
                pass(own, parent, nullptr);
        }
    }
    return facts;
}

// Whether the guard holds wherever the context holds: the context makes it
// true, or makes both operands of its AND hold. A context that nothing
// reached (the value matters nowhere) satisfies every guard.
bool holdsIn(const BackwardsFacts& context, bool_node* guard)
{
    if (context.state == 0)
        return true;
    std::vector<bool_node*> stack{guard};
    while (!stack.empty()) {
        bool_node* conjunct = stack.back();
        stack.pop_back();
        if (conjunct == nullptr || valueFact(conjunct, 1).node == nullptr)
            return false;
        if (context.facts.count(valueFact(conjunct, 1)) != 0)
            continue;
        if (conjunct->type != bool_node::AND || conjunct->mother == nullptr || conjunct->father == nullptr)
            return false;
        stack.push_back(conjunct->father);
        stack.push_back(conjunct->mother);
    }
    return true;
}

// For each call at the given positions, whether its value can matter only
// where its guard holds: on every path from the call to an output, an
// assertion or another call, each conjunct of the guard is decided by a gate
// that ignores the path when the conjunct is false (an AND with it, an OR
// with its negation, a selection on it). Facts are told apart by ids, so a
// DAG whose ids are not its positions gets no call merged.
std::vector<bool> readOnlyUnderGuard(const BooleanDAG& dag, const std::vector<int>& positions)
{
    std::vector<bool> result(positions.size(), false);
    for (const bool_node* node : dag.nodes)
        if (!dag.holds_at_id(node))
            return result;
    std::set<const bool_node*> decided;
    for (int p : positions)
        for (bool_node* conjunct : conjuncts(dag.nodes[p]->mother))
            decided.insert(valueFact(conjunct, 1).node);
    Contexts contexts = contextsOf(dag, decided);
    for (size_t k = 0; k < positions.size(); ++k) {
        bool_node* call = dag.nodes[positions[k]];
        result[k] = holdsIn(contexts[call], call->mother);
    }
    return result;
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
        fail("This can't be happening. It's an invariant. Something is very strange");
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
    // A merged call gives each call's users the other call's value where
    // the other's guard holds; that is harmless only where they ignore it.
    const std::vector<bool> underGuard = readOnlyUnderGuard(dag, position);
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
                fail("This is an invariant");
            int target = r;
            while (target >= 0 && mergedInto.count(target))
                target = mergedInto[target];
            if (target < 0 || !underGuard[q] || !underGuard[target] || !mayMerge(position[target], position[q]))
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

// Proven by a conjunct that is the constant 0 or by a complementary pair of
// conjuncts, one of each guard: this covers every case in which the
// simplifier turns the AND of the two guards into 0, without building that
// AND (a node built only to be asked would take a uid).
bool DagFunctionInliner::guardsExclusive(bool_node* a, bool_node* b)
{
    std::vector<bool_node*> ofA = conjuncts(a);
    std::vector<bool_node*> ofB = conjuncts(b);
    for (const std::vector<bool_node*>* side : {&ofA, &ofB})
        for (bool_node* x : *side)
            if (testConstant(x) && intValue(x) == 0)
                return true;
    for (bool_node* x : ofA)
        for (bool_node* y : ofB)
            if (areComplements(x, y))
                return true;
    return false;
}

void DagFunctionInliner::mergeCallPair(int p, int q)
{
    UFUN_node* first = static_cast<UFUN_node*>(dag.nodes[p]);
    UFUN_node* second = static_cast<UFUN_node*>(dag.nodes[q]);
    if (first->extra_parents.size() != second->extra_parents.size())
        fail("This can't be happening. It's an invariant. Something is very strange");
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
