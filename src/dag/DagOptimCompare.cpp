// The simplifier's visits of the comparisons GT, GE, LT, LE and EQ, and the
// value-set analysis behind them: a comparison with a constant is decided
// when every value the other operand can take gives the same answer.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "DagOptim.h"

namespace {

// The nodes a node's value set is built from.
std::vector<bool_node*> setOperands(bool_node* node)
{
    if (dynamic_cast<NOT_node*>(node) != nullptr)
        return {node->mother};
    if (dynamic_cast<ARRACC_node*>(node) != nullptr || dynamic_cast<ARRASS_node*>(node) != nullptr)
        return static_cast<arith_node*>(node)->extra_parents;
    return {};
}

// {1 - v} for a set of bits; any value otherwise.
ValueSet negated(const ValueSet& set)
{
    ValueSet result;
    bool bits = set.state == ValueSet::VS_FINITE &&
                std::all_of(set.values.begin(), set.values.end(), [](int v) { return v == 0 || v == 1; });
    if (!bits) {
        result.makeAny();
        return result;
    }
    for (int v : set.values)
        result.setSingle(1 - v);
    return result;
}

// The interval a node's value lies in, where the node is built from
// constants, bits, inputs and controls of known width by sums and products
// that stay within 32 bits. Used to tell when x + y < x + z may drop x:
// that holds only when neither sum wraps around.
struct Range {
    int64_t low;
    int64_t high;
};

constexpr int kMaxRangeDepth = 64;  // deeper sums are taken as unknown
constexpr int kMaxKnownWidth = 30;

std::optional<Range> widthRange(int width)
{
    if (width < 0 || width > kMaxKnownWidth)
        return std::nullopt;
    return Range{0, (int64_t(1) << width) - 1};
}

std::optional<Range> within32Bits(int64_t low, int64_t high)
{
    if (low < INT32_MIN || high > INT32_MAX)
        return std::nullopt;
    return Range{low, high};
}

std::optional<Range> rangeOf(bool_node* node, int inputBits, int depth)
{
    if (node == nullptr || depth > kMaxRangeDepth)
        return std::nullopt;
    switch (node->type) {
    case bool_node::CONST: {
        int64_t v = static_cast<CONST_node*>(node)->get_constant();
        return Range{v, v};
    }
    case bool_node::AND: case bool_node::OR: case bool_node::XOR: case bool_node::NOT:
    case bool_node::GT: case bool_node::GE: case bool_node::LT: case bool_node::LE: case bool_node::EQ:
        return Range{0, 1};
    case bool_node::SRC: case bool_node::CTRL: {
        INTER_node* io = static_cast<INTER_node*>(node);
        if (io->value_kind() == KIND_BOOLEAN)
            return Range{0, 1};
        // The checker widens integer inputs up to inputBits bits.
        return widthRange(node->type == bool_node::SRC ? std::max(io->nbits, inputBits) : io->nbits);
    }
    case bool_node::ARITH_NODE:
        if (static_cast<arith_node*>(node)->subtype != arith_node::ACTRL)
            return std::nullopt;
        return widthRange(int(static_cast<arith_node*>(node)->extra_parents.size()));
    case bool_node::PLUS: case bool_node::TIMES: {
        std::optional<Range> a = rangeOf(node->mother, inputBits, depth + 1);
        std::optional<Range> b = a ? rangeOf(node->father, inputBits, depth + 1) : std::nullopt;
        if (!b)
            return std::nullopt;
        if (node->type == bool_node::PLUS)
            return within32Bits(a->low + b->low, a->high + b->high);
        int64_t corners[] = {a->low * b->low, a->low * b->high, a->high * b->low, a->high * b->high};
        return within32Bits(*std::min_element(std::begin(corners), std::end(corners)),
                            *std::max_element(std::begin(corners), std::end(corners)));
    }
    default:
        return std::nullopt;
    }
}

bool cannotWrap(PLUS_node* sum, int inputBits)
{
    return rangeOf(sum, inputBits, 0).has_value();
}

}  // namespace

// The node's value set, computed once per revision. Sets are built bottom
// up with an explicit stack, since selections nest as deep as the program
// is long.
const ValueSet& DagOptim::valueSetOf(bool_node* root)
{
    auto valid = [this](bool_node* node) {
        auto entry = valueSets.find(node->uid);
        return entry != valueSets.end() && entry->second.revision == node->revision;
    };
    std::vector<std::pair<bool_node*, bool>> stack{{root, false}};
    while (!stack.empty()) {
        auto [node, expanded] = stack.back();
        if (valid(node)) {
            stack.pop_back();
            continue;
        }
        if (!expanded) {
            stack.back().second = true;
            for (bool_node* operand : setOperands(node))
                if (operand != nullptr && !valid(operand))
                    stack.push_back({operand, false});
            continue;
        }
        stack.pop_back();
        ValueSet set = computeValueSet(node);
        set.revision = node->revision;
        valueSets[node->uid] = std::move(set);
    }
    return valueSets.at(root->uid);
}

// Constants, Boolean inputs and controls, NOT nodes over those and
// selections among them have finite sets; everything else may be any value.
// The sets of the node's operands are valid when this is called.
ValueSet DagOptim::computeValueSet(bool_node* node)
{
    ValueSet set;
    if (testConstant(node)) {
        set.setSingle(intValue(node));
        return set;
    }
    if (dynamic_cast<NOT_node*>(node) != nullptr) {
        if (node->mother == nullptr) {
            set.makeAny();
            return set;
        }
        return negated(valueSets.at(node->mother->uid));
    }
    if (dynamic_cast<SRC_node*>(node) != nullptr || dynamic_cast<CTRL_node*>(node) != nullptr) {
        if (node->value_kind() == KIND_BOOLEAN) {
            set.setSingle(0);
            set.add(1);
        } else {
            set.makeAny();
        }
        return set;
    }
    ARRACC_node* select = dynamic_cast<ARRACC_node*>(node);
    if (select == nullptr && dynamic_cast<ARRASS_node*>(node) == nullptr) {
        set.makeAny();
        return set;
    }
    std::vector<bool_node*>& choices = static_cast<arith_node*>(node)->extra_parents;
    for (bool_node* choice : choices) {
        if (choice == nullptr) {
            set.makeAny();
            return set;
        }
        set.join(valueSets.at(choice->uid));
    }
    // An integer index may lie beyond the choices, which selects 0.
    bool integerIndex = select != nullptr && (select->mother == nullptr || select->mother->value_kind() != KIND_BOOLEAN);
    if (select != nullptr && (integerIndex || choices.size() < 2)) {
        if (set.state == ValueSet::VS_NONE)
            set.setSingle(0);
        else
            set.add(0);
    }
    if (set.state == ValueSet::VS_NONE)
        set.makeAny();
    return set;
}

int DagOptim::decide(bool_node* node, int c, bool constantFirst, SetTest test)
{
    if (node == nullptr)
        return 0;
    return (valueSetOf(node).*test)(c, constantFirst);
}

int DagOptim::decideGT(bool_node* node, int c, bool constantFirst)
{
    return decide(node, c, constantFirst, &ValueSet::testGT);
}

int DagOptim::decideGE(bool_node* node, int c, bool constantFirst)
{
    return decide(node, c, constantFirst, &ValueSet::testGE);
}

int DagOptim::decideLT(bool_node* node, int c, bool constantFirst)
{
    return decide(node, c, constantFirst, &ValueSet::testLT);
}

int DagOptim::decideLE(bool_node* node, int c, bool constantFirst)
{
    return decide(node, c, constantFirst, &ValueSet::testLE);
}

int DagOptim::decideEQ(bool_node* node, int c, bool constantFirst)
{
    return decide(node, c, constantFirst, &ValueSet::testEQ);
}

// x + y OP x + z becomes y OP z, x + y OP x becomes y OP 0 and x OP x + y
// becomes 0 OP y. That is exact for EQ under wrapping arithmetic, but an
// ordering only survives the cancelling when neither sum wraps, so for
// GT, GE, LT and LE both sums must be known not to overflow. Otherwise a
// comparison with a constant is decided from the other operand's value set.
template <class Comparison>
bool DagOptim::rewriteComparison(Comparison& node, SetTest test, bool ordering)
{
    bool_node* m = node.mother;
    bool_node* f = node.father;
    PLUS_node* mSum = dynamic_cast<PLUS_node*>(m);
    PLUS_node* fSum = dynamic_cast<PLUS_node*>(f);
    Comparison* cancelled = nullptr;
    if (mSum != nullptr && fSum != nullptr) {
        bool_node* m1 = m->mother;
        bool_node* m2 = m->father;
        bool_node* f1 = f->mother;
        bool_node* f2 = f->father;
        bool complete = hasBothParents(*m) && hasBothParents(*f);
        if (m1 == f2)
            std::swap(f1, f2);
        if (m2 == f1)
            std::swap(m1, m2);
        if (m2 == f2) {
            std::swap(f1, f2);
            std::swap(m1, m2);
        }
        if (complete && m1 == f1 && (!ordering || (cannotWrap(mSum, inputBits) && cannotWrap(fSum, inputBits))))
            cancelled = newNode<Comparison>(m2, f2);
    } else if (mSum != nullptr) {
        bool_node* a = m->mother;
        bool_node* b = m->father;
        if (b == f)
            std::swap(a, b);
        if (a == f && b != nullptr && (!ordering || cannotWrap(mSum, inputBits))) {
            cancelled = new Comparison();
            cancelled->mother = b;
            cancelled->father = cachedConst(0);
        }
    } else if (fSum != nullptr) {
        bool_node* a = f->mother;
        bool_node* b = f->father;
        if (b == m)
            std::swap(a, b);
        if (a == m && b != nullptr && (!ordering || cannotWrap(fSum, inputBits))) {
            cancelled = new Comparison();
            cancelled->mother = cachedConst(0);
            cancelled->father = b;
        }
    }
    if (cancelled != nullptr) {
        cancelled->attach_to_parents();
        cancelled->revision = ++revision_counter;
        visit_result = cancelled;
        visit(*cancelled);
        if (visit_result == cancelled) {
            register_node(cancelled);
        } else {
            cancelled->unlink_from_parents();
            delete cancelled;
        }
        return true;
    }
    int decision = 0;
    if (testConstant(m))
        decision = decide(f, intValue(m), true, test);
    if (decision == 0 && testConstant(f))
        decision = decide(m, intValue(f), false, test);
    if (decision == 0)
        return false;
    visit_result = cachedConst(decision > 0);
    return true;
}

bool DagOptim::rewriteGT(GT_node& node)
{
    return rewriteComparison(node, &ValueSet::testGT, true);
}

bool DagOptim::rewriteGE(GE_node& node)
{
    return rewriteComparison(node, &ValueSet::testGE, true);
}

bool DagOptim::rewriteLT(LT_node& node)
{
    return rewriteComparison(node, &ValueSet::testLT, true);
}

bool DagOptim::rewriteLE(LE_node& node)
{
    return rewriteComparison(node, &ValueSet::testLE, true);
}

bool DagOptim::rewriteEQ(EQ_node& node)
{
    return rewriteComparison(node, &ValueSet::testEQ, false);
}

template <class Comparison, class Fold, class Rewrite>
void DagOptim::visitOrdering(Comparison& node, Fold fold, bool reflexive, Rewrite rewrite)
{
    visit_result = &node;
    if (!hasBothParents(node))
        return;
    if (testConstant(node.mother) && testConstant(node.father))
        visit_result = cachedConst(fold(intValue(node.mother), intValue(node.father)));
    else if (node.mother == node.father)
        visit_result = cachedConst(reflexive);
    else
        (this->*rewrite)(node);
}

void DagOptim::visit(GT_node& node)
{
    visitOrdering(node, [](int a, int b) { return a > b; }, false, &DagOptim::rewriteGT);
}

void DagOptim::visit(GE_node& node)
{
    visitOrdering(node, [](int a, int b) { return a >= b; }, true, &DagOptim::rewriteGE);
}

void DagOptim::visit(LT_node& node)
{
    visitOrdering(node, [](int a, int b) { return a < b; }, false, &DagOptim::rewriteLT);
}

void DagOptim::visit(LE_node& node)
{
    visitOrdering(node, [](int a, int b) { return a <= b; }, true, &DagOptim::rewriteLE);
}

void DagOptim::visit(EQ_node& node)
{
    visit_result = &node;
    if (!hasBothParents(node))
        return;
    bool_node* m = node.mother;
    bool_node* f = node.father;
    auto constantOf = [this](bool_node* x, int v) { return testConstant(x) && intValue(x) == v; };
    auto boolean = [](bool_node* x) { return x->value_kind() == KIND_BOOLEAN; };
    if (m == f) {
        visit_result = cachedConst(1);
    } else if (testConstant(m) && testConstant(f)) {
        visit_result = cachedConst(intValue(m) == intValue(f));
    } else if (constantOf(m, 1) && boolean(f)) {
        visit_result = f;
    } else if (constantOf(m, 0) && boolean(f)) {
        answerVisited(newNode<NOT_node>(f));
    } else if (constantOf(f, 1) && boolean(m)) {
        visit_result = m;
    } else if (constantOf(f, 0) && boolean(m)) {
        answerVisited(newNode<NOT_node>(m));
    } else if (boolean(f) && boolean(m)) {
        XOR_node* differ = newNode<XOR_node>(m, f);
        registerNew(differ);
        answerNew(newNode<NOT_node>(differ));
    } else {
        rewriteEQ(node);
    }
}
