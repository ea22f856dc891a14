/*
 * Walks the nodes from the outputs back, giving operands the facts that hold wherever their value
 * matters, and replaces nodes whose operand or index those facts settle. An output starts with no
 * facts; a visited node passes its own on, at times with one extra datum, and meet keeps what all
 * contributions share. A visit leaves the node or its replacement in visit_result, and process
 * redirects the children accordingly. Facts are compared by node id, so ids must not change during
 * the walk.
 */
#include "BackwardsAnalysis.h"

#include <climits>
#include <iterator>
#include <utility>

#include "BasicError.h"
#include "Int32Arith.h"

namespace {

bool isNot(const bool_node* node)
{
    return node->type == bool_node::NOT;
}

// The fact that x has the value v. Facts about a NOT node are stated about
// its mother, the node's base.
BackwardsFact valueFact(bool_node* x, int value)
{
    // NOT m having the value 0 is stored as m having 1 - 0 = 1, so facts about a node and its
    // negation can be compared.
    return isNot(x) ? BackwardsFact{x->mother, int32arith::sub(1, value)} : BackwardsFact{x, value};
}

bool sameFact(const BackwardsFact& a, const BackwardsFact& b)
{
    return a.node->id == b.node->id && a.value == b.value;
}

}  // namespace

void BackwardsFacts::push(const BackwardsFact& fact)
{
    if (hasDatum)
        fail("Only one datum can be pushed at a time");
    datum = fact;
    hasDatum = true;
}

void BackwardsFacts::pop()
{
    if (!hasDatum)
        fail("Only one datum can be pushed at a time");
    hasDatum = false;
}

// The first contribution is copied, later ones only remove facts: {a=1, b=0} followed by {a=1,
// c=1} leaves a=1.
void BackwardsFacts::meet(const BackwardsFacts& source)
{
    if (hasDatum)
        fail("This shouldn't happen");
    if (source.state == 0)
        return;
    if (state == 0) {
        facts = source.facts;
        if (source.hasDatum)
            facts.insert(source.datum);
        state = 1;
        return;
    }
    for (auto it = facts.begin(); it != facts.end();) {
        bool common = source.facts.count(*it) != 0 || (source.hasDatum && sameFact(*it, source.datum));
        it = common ? std::next(it) : facts.erase(it);
    }
    state = 1;
}

bool BackwardsFacts::knownValue(const bool_node* x, int& value) const
{
    if (x == nullptr)
        return false;
    const bool_node* base = isNot(x) ? x->mother : x;
    if (base == nullptr)
        return false;
    // Facts sort by id and then by value, so this finds the smallest value recorded for the base.
    // The cast only serves to build the search key.
    auto first = facts.lower_bound(BackwardsFact{const_cast<bool_node*>(base), INT_MIN});
    if (first == facts.end() || first->node->id != base->id)
        return false;
    value = isNot(x) ? int32arith::sub(1, first->value) : first->value;
    return true;
}

void BackwardsAnalysis::pass(BackwardsFacts& facts, bool_node* operand)
{
    if (operand != nullptr)
        factsOf(operand).meet(facts);
}

void BackwardsAnalysis::pass(BackwardsFacts& facts, bool_node* operand, const BackwardsFact& datum)
{
    if (operand == nullptr)
        return;
    if (datum.node == nullptr) {  // a NOT without operand states nothing
        pass(facts, operand);
        return;
    }
    // The datum is pending for this one meet, so the node's next operand does not see it. Looking
    // up the operand may add a map entry, but references into an unordered_map survive a rehash,
    // so facts stays valid.
    facts.push(datum);
    factsOf(operand).meet(facts);
    facts.pop();
}

void BackwardsAnalysis::visitOutput(bool_node& node)
{
    BackwardsFacts& facts = factsOf(&node);
    // An output matters in every context, so its operand receives an empty set, and meeting that
    // leaves no facts.
    facts.facts.clear();
    facts.state = 2;
    pass(facts, node.mother);
    visit_result = &node;
}

void BackwardsAnalysis::visit(DST_node& node)
{
    visitOutput(node);
}

void BackwardsAnalysis::visit(ASSERT_node& node)
{
    visitOutput(node);
}

void BackwardsAnalysis::visit(bool_node& node)
{
    BackwardsFacts& facts = factsOf(&node);
    pass(facts, node.mother);
    pass(facts, node.father);
    visit_result = &node;
}

void BackwardsAnalysis::visit(arith_node& node)
{
    BackwardsFacts& facts = factsOf(&node);
    pass(facts, node.mother);
    for (bool_node* parent : node.extra_parents)
        pass(facts, parent);
    visit_result = &node;
}

void BackwardsAnalysis::visit(AND_node& node)
{
    visitJunction(node, false);
}

void BackwardsAnalysis::visit(OR_node& node)
{
    visitJunction(node, true);
}

// An operand known true makes an AND its other operand and an OR the
// constant 1; known false (any value but 1) it makes an AND the constant 0
// and an OR its other operand. Otherwise each operand matters only where
// the other one is true (AND) or false (OR).
void BackwardsAnalysis::visitJunction(bool_node& node, bool isOr)
{
    if (node.mother == nullptr || node.father == nullptr) {
        visit(node);
        return;
    }
    BackwardsFacts& facts = factsOf(&node);
    for (auto [known, other] : {std::pair{node.mother, node.father}, std::pair{node.father, node.mother}}) {
        int value;
        if (!facts.knownValue(known, value))
            continue;
        pass(facts, other);
        // For an AND, an operand known to be 0 gives false == false, hence the constant 0; one
        // known to be 1 gives true == false, hence the other operand.
        bool decides = (value == 1) == isOr;
        visit_result = decides ? constants.get(isOr ? 1 : 0) : other;
        return;
    }
    // In AND(a, OR(a, c)) the OR receives a=1 and, if it has no other user, becomes the constant 1
    // when visited.
    const int mattering = isOr ? 0 : 1;
    pass(facts, node.father, valueFact(node.mother, mattering));
    pass(facts, node.mother, valueFact(node.father, mattering));
    visit_result = &node;
}

// A known index outside the choices (it can come from an enclosing array
// assignment's match value) selects nothing: the node is then treated as
// one with an unknown index.
void BackwardsAnalysis::visit(ARRACC_node& node)
{
    bool_node* index = node.mother;
    if (index == nullptr) {
        visit(static_cast<arith_node&>(node));
        return;
    }
    BackwardsFacts& facts = factsOf(&node);
    const std::vector<bool_node*>& choices = node.extra_parents;
    int value;
    if (facts.knownValue(index, value) && value >= 0 && size_t(value) < choices.size() && choices[value] != nullptr) {
        pass(facts, choices[value]);
        visit_result = choices[value];
        return;
    }
    pass(facts, index);
    // A node standing at two choices receives two different index facts, and the meet drops both.
    for (size_t i = 0; i < choices.size(); ++i)
        pass(facts, choices[i], valueFact(index, int(i)));
    visit_result = &node;
}

void BackwardsAnalysis::visit(ARRASS_node& node)
{
    bool_node* index = node.mother;
    if (index == nullptr || node.extra_parents.size() != 2) {
        visit(static_cast<arith_node&>(node));
        return;
    }
    BackwardsFacts& facts = factsOf(&node);
    bool_node* oldValue = node.extra_parents[0];
    bool_node* newValue = node.extra_parents[1];
    int value;
    if (facts.knownValue(index, value)) {
        bool_node* chosen = value == node.match_value ? newValue : oldValue;
        if (chosen != nullptr) {
            pass(facts, chosen);
            visit_result = chosen;
            return;
        }
    }
    pass(facts, index);
    // The old value gets no datum: it is used where the index differs from match_value, and a fact
    // can only state equality.
    pass(facts, oldValue);
    pass(facts, newValue, valueFact(index, node.match_value));
    visit_result = &node;
}

void BackwardsAnalysis::process(BooleanDAG& dag)
{
    // Operands sit before their users, so going backwards each user has contributed before the
    // operand is visited.
    for (int i = dag.size() - 1; i >= 0; --i) {
        bool_node* node = dag.nodes[i];
        if (node == nullptr)
            continue;
        node->accept(*this);
        if (visit_result != node)
            node->redirect_children(visit_result);
    }
    dag.compact_nodes();
    // Fresh constants land behind their users, so sorting and relabelling have to follow.
    dag.append_nodes(fresh_nodes);
    fresh_nodes.clear();
    dag.remove_dead_nodes();
    dag.sort_topologically();
    dag.relabel();
}
