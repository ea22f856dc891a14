// The simplifier's visits of selections (ARRACC), array assignments
// (ARRASS) and calls (UFUN). A two-way selection reads "s ? c1 : c0": its
// first choice c0 when the selector s is 0, its second c1 when s is 1; an
// index outside the choices selects 0.

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "DagOptim.h"

namespace {

bool isBoolean(bool_node* node)
{
    return node->value_kind() == KIND_BOOLEAN;
}

// The node as a selection of at least two present choices, or null.
ARRACC_node* asTwoWaySelection(bool_node* node)
{
    ARRACC_node* select = dynamic_cast<ARRACC_node*>(node);
    if (select == nullptr || select->mother == nullptr || select->extra_parents.size() < 2 ||
        select->extra_parents[0] == nullptr || select->extra_parents[1] == nullptr)
        return nullptr;
    return select;
}

// Whether target is start or one of its ancestors.
bool reaches(bool_node* start, const bool_node* target)
{
    std::vector<bool_node*> stack{start};
    std::unordered_set<bool_node*> seen{start};
    while (!stack.empty()) {
        bool_node* node = stack.back();
        stack.pop_back();
        if (node == target)
            return true;
        std::vector<bool_node*> parents{node->mother, node->father};
        if (node->type == bool_node::ARITH_NODE) {
            const std::vector<bool_node*>& extra = static_cast<arith_node*>(node)->extra_parents;
            parents.insert(parents.end(), extra.begin(), extra.end());
        }
        for (bool_node* parent : parents)
            if (parent != nullptr && seen.insert(parent).second)
                stack.push_back(parent);
    }
    return false;
}

}  // namespace

void DagOptim::visit(ARRACC_node& node)
{
    visit_result = &node;
    bool_node* s = node.mother;
    std::vector<bool_node*>& choices = node.extra_parents;
    if (s == nullptr || std::count(choices.begin(), choices.end(), nullptr) != 0)
        return;
    size_t n = choices.size();
    if (testConstant(s)) {
        uint32_t index = uint32_t(intValue(s));
        visit_result = index < n ? choices[index] : cachedConst(0);
        return;
    }
    bool allFirst = n >= 1 && std::all_of(choices.begin(), choices.end(), [&](bool_node* c) { return c == choices[0]; });
    bool booleanIndex = isBoolean(s);
    if (allFirst && n == 2 && booleanIndex) {
        visit_result = choices[0];
        return;
    }
    if (allFirst && testConstant(choices[0]) && intValue(choices[0]) == 0) {
        visit_result = cachedConst(0);
        return;
    }
    if (n != 2 || !booleanIndex)
        return;
    if (!rewriteTwoWayLogic(node))
        rewriteTwoWayNesting(node);
}

// Rows that turn s ? c1 : c0 into logic or an array assignment.
bool DagOptim::rewriteTwoWayLogic(ARRACC_node& node)
{
    bool_node* s = node.mother;
    bool_node* c0 = node.extra_parents[0];
    bool_node* c1 = node.extra_parents[1];
    auto constantOf = [this](bool_node* x, int v) { return testConstant(x) && intValue(x) == v; };
    auto bit = [&](bool_node* x) { return constantOf(x, 0) || constantOf(x, 1); };
    if (bit(c0) && bit(c1)) {
        if (intValue(c0) == intValue(c1))
            visit_result = c0;
        else if (intValue(c0) == 0)
            visit_result = s;
        else
            answerNewVisited(newNode<NOT_node>(s));
        return true;
    }
    if (alterARRACS) {
        if (constantOf(c0, 0) && isBoolean(c1)) {
            answerNewVisited(newNode<AND_node>(s, c1));
            return true;
        }
        if (constantOf(c1, 1) && isBoolean(c0)) {
            answerNewVisited(newNode<OR_node>(s, c0));
            return true;
        }
        if (s == c0 && isBoolean(c1)) {
            answerNewVisited(newNode<AND_node>(s, c1));
            return true;
        }
        if (areComplements(s, c0) && isBoolean(c1)) {
            answerNewVisited(newNode<OR_node>(c0, c1));
            return true;
        }
    }
    // (x = k) ? c1 : c0 assigns c1 where x is k; !(x = k) swaps the values.
    bool negated = s->type == bool_node::NOT;
    bool_node* q = negated ? s->mother : s;
    if (q == nullptr || q->type != bool_node::EQ)
        return false;
    bool_node* k = testConstant(q->mother) ? q->mother : testConstant(q->father) ? q->father : nullptr;
    bool_node* index = k == q->mother ? q->father : q->mother;
    if (k == nullptr || index == nullptr)
        return false;
    ARRASS_node* assign = new ARRASS_node();
    assign->mother = index;
    assign->match_value = intValue(k);
    assign->extra_parents = negated ? std::vector<bool_node*>{c1, c0} : std::vector<bool_node*>{c0, c1};
    answerNew(assign);
    return true;
}

// Rows that share a level with a nested selection:
//   s ? (t ? z : y) : y  becomes (s and t) ? z : y
//   s ? (s ? z : w) : y  becomes s ? z : y
//   s ? y : (t ? y : u)  becomes (s or t) ? y : u
//   s ? y : (s ? w : u)  becomes s ? y : u
// The visited node is rewritten in place; s is Boolean here.
void DagOptim::rewriteTwoWayNesting(ARRACC_node& node)
{
    bool_node* s = node.mother;
    bool_node* c0 = node.extra_parents[0];
    bool_node* c1 = node.extra_parents[1];
    if (ARRACC_node* x = asTwoWaySelection(c1)) {
        bool_node* t = x->mother;
        if (c0 == x->extra_parents[0] && isBoolean(t)) {
            AND_node* both = newNode<AND_node>(s, t);
            registerNew(both);
            rewriteInPlace(node, cse.findOrInsert(both), 1, x->extra_parents[1]);
            return;
        }
        if (s == t) {
            rewriteInPlace(node, s, 1, x->extra_parents[1]);
            return;
        }
    }
    if (ARRACC_node* x = asTwoWaySelection(c0)) {
        bool_node* t = x->mother;
        if (c1 == x->extra_parents[1] && x->child_set.count() < 2 && isBoolean(t)) {
            OR_node* either = newNode<OR_node>(s, t);
            registerNew(either);
            rewriteInPlace(node, cse.findOrInsert(either), 0, x->extra_parents[0]);
        } else if (s == t) {
            rewriteInPlace(node, s, 0, x->extra_parents[0]);
        }
    }
}

void DagOptim::rewriteInPlace(ARRACC_node& node, bool_node* selector, size_t choice, bool_node* value)
{
    node.unlink_from_parents();
    node.mother = selector;
    node.extra_parents[choice] = value;
    node.attach_to_parents();
    node.revision = ++revision_counter;
    visit_result = &node;
}

void DagOptim::visit(ARRASS_node& node)
{
    visit_result = &node;
    bool_node* s = node.mother;
    if (s == nullptr || node.extra_parents.size() != 2)
        return;
    bool_node* oldValue = node.extra_parents[0];
    bool_node* newValue = node.extra_parents[1];
    if (oldValue == nullptr || newValue == nullptr)
        return;
    int k = node.match_value;
    if (testConstant(s)) {
        visit_result = intValue(s) == k ? newValue : oldValue;
        return;
    }
    if (newValue == oldValue) {
        visit_result = oldValue;
        return;
    }
    int decision = decideEQ(s, k, true);
    if (decision > 0)
        visit_result = newValue;
    else if (decision < 0)
        visit_result = oldValue;
}

// Calls of one function on the same argument nodes share the first such
// call, whose guard becomes the OR of theirs. The signature names the
// arguments by id, not by uid, and leaves the guard out.
void DagOptim::visit(UFUN_node& node)
{
    visit_result = &node;
    bool_node* g = node.mother;
    if (g == nullptr)
        return;
    if (testConstant(g) && intValue(g) == 0) {
        visit_result = cachedConst(0);
        return;
    }
    std::string signature = node.function_name + "(";
    for (const bool_node* argument : node.extra_parents)
        signature += std::to_string(argument == nullptr ? -1 : argument->id) + ",";
    signature += ")";
    auto [entry, inserted] = callSignatures.emplace(signature, &node);
    if (inserted)
        return;
    UFUN_node* first = entry->second;
    if (first->mother == g) {
        visit_result = first;
        return;
    }
    // A guard computed from the first call cannot become part of its guard.
    if (reaches(g, first))
        return;
    first->unlink_from_parents();
    first->mother->drop_child(first);
    OR_node* guard = newNode<OR_node>(first->mother, g);
    bool_node* merged = simplifyNode(guard);
    if (merged == guard)
        registerNew(guard);
    else
        delete guard;
    first->mother = merged;
    first->attach_to_parents();
    visit_result = first;
}
