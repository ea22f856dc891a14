// Random small DAGs, simplified as the optimisation levels simplify them,
// must compute what they computed before: the same outputs and the same failing
// assertions on every input. This is the test that catches an unsound
// rewrite.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "BooleanDAG.h"
#include "DagFixtures.h"
#include "DagInterpreter.h"
#include "DagOptim.h"
#include "NonNull.h"
#include "OptimTestEnv.h"

namespace {

// One node of a random program: its class and the recipe positions of its
// operands. Inputs come first, outputs last.
struct Step {
    enum Kind { INPUT, CONTROL, CONSTANT, OPERATOR, SELECT, ASSIGN, CALL, BITS, ASSERTION, OUTPUT } kind;
    NodeType type = bool_node::AND;  // OPERATOR
    std::vector<int> operands;       // mother, father; SELECT/ASSIGN/CALL: index or guard, then the rest; BITS: the bits
    int value = 0;                   // CONSTANT value, ASSIGN match value, INPUT/CONTROL/OUTPUT width
    bool bit = false;                // the node yields a bit
    std::string name;                // INPUT, CONTROL, OUTPUT, CALL function, ASSERTION text
};

using Recipe = std::vector<Step>;

// Inputs a (bit) and x (2 bits), controls c (bit) and y (an integer of
// 1 bit). Calls and integer outputs are 2 bits wide.
const int kIntWidth = 2;
const int kControlWidth = 1;
// Recipe positions of the bit input, the bit control and the constant 1.
const int kBitInput = 0;
const int kBitControl = 2;
const int kConstantOne = 5;
// The constants of every recipe, 0 and 1 first; the extremes make sums wrap.
const int kConstants[] = {0, 1, 2, 3, -1, 4, INT_MAX, INT_MIN};
const NodeType kComparisons[] = {bool_node::GT, bool_node::GE, bool_node::LT, bool_node::LE, bool_node::EQ};

// Random programs over the inputs, biased towards what the rewrites look
// for: constant operands, shared summands, selections among constants,
// nested selections and repeated calls.
class RecipeMaker {
public:
    explicit RecipeMaker(uint32_t seed) : rng_(seed) {}

    Recipe make(int internalNodes)
    {
        recipe_.clear();
        bits_.clear();
        all_.clear();
        constants_.clear();
        sums_.clear();
        few_.clear();
        add({Step::INPUT, {}, {}, -1, true, "a"});
        add({Step::INPUT, {}, {}, kIntWidth, false, "x"});
        add({Step::CONTROL, {}, {}, -1, true, "c"});
        add({Step::CONTROL, {}, {}, kControlWidth, false, "y"});
        for (int value : kConstants) {
            constants_.push_back(int(recipe_.size()));
            add({Step::CONSTANT, {}, {}, value, value == 0 || value == 1, ""});
        }
        size_t firstInternal = all_.size();
        for (int i = 0; i < internalNodes; ++i)
            addRandomNode();
        // Every value is an output, so that every rewrite is checked.
        std::vector<int> values(all_.begin() + firstInternal, all_.end());
        for (int value : values) {
            bool bit = recipe_[value].bit;
            add({Step::OUTPUT, {}, {value}, bit ? -1 : kIntWidth, bit, "out" + std::to_string(value)});
        }
        return recipe_;
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    int from(const std::vector<int>& positions) { return positions[pick(int(positions.size()))]; }
    int anyBit()
    {
        switch (pick(5)) {
        case 0:
            return constants_[pick(2)];
        case 1:
            return bits_.back();
        default:
            return from(bits_);
        }
    }
    // Constants often, and the newest nodes often, so that rewrites meet
    // the nodes other rewrites made.
    int anyValue()
    {
        switch (pick(6)) {
        case 0:
            return from(constants_);
        case 1:
            return all_[all_.size() - 1 - pick(std::min<int>(3, int(all_.size())))];
        default:
            return from(all_);
        }
    }
    int operand(bool bit) { return bit ? anyBit() : anyValue(); }
    int variableBit()
    {
        std::vector<int> variables;
        for (int position : bits_)
            if (recipe_[position].kind != Step::CONSTANT)
                variables.push_back(position);
        return from(variables);
    }
    int smallConstant() { return constants_[pick(4)]; }

    int add(Step step)
    {
        int position = int(recipe_.size());
        recipe_.push_back(step);
        if (step.kind != Step::OUTPUT && step.kind != Step::ASSERTION) {
            all_.push_back(position);
            if (step.bit)
                bits_.push_back(position);
            if (hasFewValues(step))
                few_.push_back(position);
        }
        return position;
    }

    // Nodes whose values the simplifier can list: constants, bit inputs and
    // controls, negations and selections of such.
    bool hasFewValues(const Step& step) const
    {
        auto listed = [&](int operand) { return std::count(few_.begin(), few_.end(), operand) != 0; };
        switch (step.kind) {
        case Step::CONSTANT:
            return true;
        case Step::INPUT:
        case Step::CONTROL:
            return step.bit;
        case Step::OPERATOR:
            return step.type == bool_node::NOT && listed(step.operands[0]);
        case Step::SELECT:
        case Step::ASSIGN:
            return std::all_of(step.operands.begin() + 1, step.operands.end(), listed);
        default:
            return false;
        }
    }
    // Mostly one that is not a constant itself.
    int fewValues(bool bit)
    {
        std::vector<int> candidates;
        for (int position : few_)
            if ((!bit || recipe_[position].bit) && recipe_[position].kind != Step::CONSTANT)
                candidates.push_back(position);
        if (candidates.empty() || pick(4) == 0)
            return bit ? constants_[pick(2)] : from(constants_);
        return pick(2) ? candidates.back() : from(candidates);
    }

    int addOperator(NodeType type, std::vector<int> operands, bool bit)
    {
        int position = add({Step::OPERATOR, type, operands, 0, bit, ""});
        if (type == bool_node::PLUS)
            sums_.push_back(position);
        return position;
    }

    void addRandomNode()
    {
        switch (pick(16)) {
        case 6:
            addComparison();
            break;
        case 7:
            switch (pick(3)) {
            case 0:
                addOperator(bool_node::NOT, {pick(2) ? fewValues(true) : anyBit()}, true);
                break;
            case 1:
                addOperator(bool_node::NEG, {anyValue()}, false);
                break;
            default:
                addNumberOfBits();
                break;
            }
            break;
        case 8:
            addSelection();
            break;
        case 9:
            addValueSetProbe();
            break;
        case 10:
            if (pick(2) == 0) {
                addAssignment();
            } else {
                add({Step::ASSERTION, {}, {anyBit()}, 0, true, "assertion " + std::to_string(recipe_.size())});
            }
            break;
        case 11:
            addRandomCall();
            break;
        case 12:
            addNestedSelection();
            break;
        case 13:
        case 14:
            addTwin();
            break;
        case 15:
            addSumComparison();
            break;
        default:
            addBinary();
            break;
        }
    }

    // An integer made of one to three bits, the lowest first.
    void addNumberOfBits()
    {
        std::vector<int> bits(1 + pick(3));
        for (int& bit : bits)
            bit = anyBit();
        add({Step::BITS, {}, bits, 0, false, ""});
    }

    // A two-operand node of any class whose second operand is often related
    // to the first.
    void addBinary()
    {
        static const NodeType kTypes[] = {bool_node::AND, bool_node::OR, bool_node::XOR, bool_node::PLUS,
                                          bool_node::TIMES, bool_node::DIV, bool_node::MOD, bool_node::GT,
                                          bool_node::GE, bool_node::LT, bool_node::LE, bool_node::EQ};
        NodeType type = kTypes[pick(12)];
        if ((type == bool_node::DIV || type == bool_node::MOD) && pick(3) == 0) {
            addOverRemainder(type);
            return;
        }
        if (type == bool_node::PLUS && pick(3) == 0) {
            addCancellingSum();
            return;
        }
        if (type == bool_node::AND && pick(3) == 0) {
            addAndOverConjunction();
            return;
        }
        bool logic = type == bool_node::AND || type == bool_node::OR || type == bool_node::XOR;
        bool comparison = type >= bool_node::GT && type <= bool_node::EQ;
        bool bitOperands = logic || (comparison && pick(3) == 0);
        int m = operand(bitOperands);
        int f = partner(m, bitOperands);
        if (pick(2))
            std::swap(m, f);
        addOperator(type, {m, f}, logic || comparison);
    }

    // (v % q) / q and (v % q) % q.
    void addOverRemainder(NodeType type)
    {
        int q = anyValue();
        int remainder = addOperator(bool_node::MOD, {anyValue(), q}, false);
        addOperator(type, {remainder, q}, false);
    }

    // w + (v + -w) and (v + -w) + w, each sum in either order.
    void addCancellingSum()
    {
        int w = anyValue();
        std::vector<int> inner{anyValue(), addOperator(bool_node::NEG, {w}, false)};
        if (pick(2))
            std::swap(inner[0], inner[1]);
        std::vector<int> outer{addOperator(bool_node::PLUS, inner, false), w};
        if (pick(2))
            std::swap(outer[0], outer[1]);
        addOperator(bool_node::PLUS, outer, false);
    }

    // AND(AND(u, v), w) and AND(w, AND(u, v)) where w is u or v or the NOT
    // of one of them.
    void addAndOverConjunction()
    {
        int u = variableBit();
        int v = variableBit();
        int inner = addOperator(bool_node::AND, {u, v}, true);
        int w = pick(2) ? u : v;
        if (pick(2))
            w = addOperator(bool_node::NOT, {w}, true);
        std::vector<int> operands{inner, w};
        if (pick(2))
            std::swap(operands[0], operands[1]);
        addOperator(bool_node::AND, operands, true);
    }

    // The same node, a constant, its negation, one of its own operands, or
    // an operator over another value and its negation.
    int partner(int m, bool bit)
    {
        const Step& first = recipe_[m];
        switch (pick(7)) {
        case 0:
            return m;
        case 1:
            return bit ? constants_[pick(2)] : from(constants_);
        case 2:
            return addOperator(bit ? bool_node::NOT : bool_node::NEG, {m}, bit);
        case 3:
            if (first.kind == Step::OPERATOR && first.operands.size() == 2) {
                int parent = first.operands[pick(2)];
                if (recipe_[parent].bit || !bit)
                    return parent;
            }
            return operand(bit);
        case 4: {
            int negation = addOperator(bit ? bool_node::NOT : bool_node::NEG, {m}, bit);
            NodeType type = bit ? (pick(2) ? bool_node::AND : bool_node::OR) : bool_node::PLUS;
            std::vector<int> operands{operand(bit), negation};
            if (pick(2))
                std::swap(operands[0], operands[1]);
            return addOperator(type, operands, bit);
        }
        default:
            return operand(bit);
        }
    }

    // Comparisons with constants, of a node with itself, and of sums with
    // a common summand (x + y OP x, x + y OP x + z), in either order.
    void addComparison()
    {
        int m = anyValue();
        int f = 0;
        switch (sums_.empty() ? pick(4) : pick(6)) {
        case 0:
        case 1:
            m = pick(3) ? fewValues(false) : m;
            f = from(constants_);
            break;
        case 2:
            f = anyValue();
            break;
        case 3:
            f = m;
            break;
        case 4:
            m = from(sums_);
            f = recipe_[m].operands[pick(2)];
            break;
        default:
            m = from(sums_);
            f = addOperator(bool_node::PLUS, {recipe_[m].operands[pick(2)], anyValue()}, false);
            if (pick(2))
                std::swap(recipe_[f].operands[0], recipe_[f].operands[1]);
            break;
        }
        if (pick(2))
            std::swap(m, f);
        addOperator(kComparisons[pick(5)], {m, f}, true);
    }

    // x + y OP x + z, x + y OP x and x OP x + y, each sum in either order,
    // whose other summands are often constants that make the sums wrap
    // around (-1 and the extreme ints).
    void addSumComparison()
    {
        static const int kExtremes[] = {4, 6, 7};
        int x = anyValue();
        auto sumWith = [&] {
            std::vector<int> operands{x, pick(2) ? anyValue() : constants_[kExtremes[pick(3)]]};
            if (pick(2))
                std::swap(operands[0], operands[1]);
            return addOperator(bool_node::PLUS, operands, false);
        };
        int m = sumWith();
        int f = pick(2) ? sumWith() : x;
        if (pick(2))
            std::swap(m, f);
        addOperator(kComparisons[pick(5)], {m, f}, true);
    }

    // A comparison that the value-set analysis can decide: a selection among
    // few values (or its negation) against a constant.
    void addValueSetProbe()
    {
        bool bit = pick(2) == 0;
        bool bitIndex = pick(2) == 0;
        int n = bitIndex ? 3 - pick(3) / 2 : 1 + pick(3);
        std::vector<int> operands{bitIndex ? variableBit() : anyValue()};
        int first = pick(2) ? fewValues(bit) : bit ? constants_[pick(2)] : smallConstant();
        bool same = pick(2) == 0;
        for (int i = 0; i < n; ++i)
            operands.push_back(same ? first : fewValues(bit));
        int probed = add({pick(3) ? Step::SELECT : Step::ASSIGN, {}, operands, pick(3), bit, ""});
        if (recipe_[probed].kind == Step::ASSIGN)
            recipe_[probed].operands.resize(3, first);
        if (bit && pick(3))
            probed = addOperator(bool_node::NOT, {probed}, true);
        std::vector<int> compared{probed, smallConstant()};
        if (pick(2))
            std::swap(compared[0], compared[1]);
        addOperator(kComparisons[pick(5)], compared, true);
    }

    // Selections by a bit or an integer among values or constants.
    void addSelection()
    {
        bool bit = pick(2) == 0;
        bool constantChoices = pick(3) == 0;
        // Constant choices are often all the same value.
        int common = bit ? constants_[pick(2)] : smallConstant();
        bool same = pick(2) == 0;
        auto choice = [&] {
            if (!constantChoices)
                return pick(2) ? fewValues(bit) : operand(bit);
            return same ? common : bit ? constants_[pick(2)] : smallConstant();
        };
        bool bitIndex = pick(3) != 0;
        int n = bitIndex ? 2 + pick(3) / 2 : 1 + pick(3);
        std::vector<int> operands{bitIndex ? selector() : anyValue()};
        for (int i = 0; i < n; ++i)
            operands.push_back(choice());
        // Two-way selections of bits that read as AND or OR.
        if (bit && bitIndex && n == 2 && pick(2) == 0) {
            operands[0] = variableBit();
            switch (pick(4)) {
            case 0:
                operands[1] = operands[0];
                break;
            case 1:
                operands[1] = addOperator(bool_node::NOT, {operands[0]}, true);
                break;
            case 2:
                operands[1] = constants_[0];
                break;
            default:
                operands[2] = constants_[1];
                break;
            }
        }
        add({Step::SELECT, {}, operands, 0, bit, ""});
    }

    // s ? (t ? z : w) : y and s ? y : (t ? w : u): a two-way selection with
    // a nested one as either choice, whose selector t is often s (now and
    // then an integer) and whose choice on the other side is often the
    // outer selection's other choice.
    void addNestedSelection()
    {
        bool bit = pick(2) == 0;
        int s = variableBit();
        int t = pick(2) ? s : pick(4) ? variableBit() : anyValue();
        std::vector<int> inner{t, operand(bit), operand(bit)};
        std::vector<int> outer{s, operand(bit), operand(bit)};
        int nested = 1 + pick(2);
        int shared = 3 - nested;
        if (pick(3))
            inner[shared] = outer[shared];
        outer[nested] = add({Step::SELECT, {}, inner, 0, bit, ""});
        add({Step::SELECT, {}, outer, 0, bit, ""});
    }

    // Array assignments, often indexed by a node the value-set analysis can
    // decide: a bit, a node of few values, or a selection among copies of
    // one constant, with that constant as the match value half the time.
    void addAssignment()
    {
        bool bit = pick(2) == 0;
        int match = pick(4) - 1;
        int index = 0;
        switch (pick(3)) {
        case 0:
            index = anyValue();
            break;
        case 1:
            index = fewValues(false);
            break;
        default: {
            int k = smallConstant();
            index = add({Step::SELECT, {}, {variableBit(), k, k, k}, 0, false, ""});
            if (pick(2))
                match = recipe_[k].value;
            break;
        }
        }
        add({Step::ASSIGN, {}, {index, operand(bit), operand(bit)}, match, bit, ""});
    }

    // A node whose common-subexpression key is close to that of an earlier
    // one: the operands swapped, the other operator of its key family
    // (GT and LT, GE and LE, DIV and MOD, PLUS and TIMES, AND, OR and XOR),
    // another match value or other values of an array assignment, or
    // another function or swapped arguments of a call. Taking it for the
    // earlier node changes a value.
    void addTwin()
    {
        std::vector<int> candidates;
        for (int position : all_) {
            const Step& step = recipe_[position];
            if ((step.kind == Step::OPERATOR && step.operands.size() == 2) || step.kind == Step::ASSIGN ||
                (step.kind == Step::CALL && step.name != "fg"))
                candidates.push_back(position);
        }
        if (candidates.empty()) {
            addBinary();
            return;
        }
        Step twin = recipe_[from(candidates)];
        switch (twin.kind) {
        case Step::OPERATOR:
            if (pick(3))
                std::swap(twin.operands[0], twin.operands[1]);
            if (pick(2))
                twin.type = keyFamilyPartner(twin.type);
            addOperator(twin.type, twin.operands, twin.bit);
            return;
        case Step::ASSIGN:
            switch (pick(3)) {
            case 0:
                twin.value = pick(4) - 1;
                break;
            case 1:
                std::swap(twin.operands[1], twin.operands[2]);
                break;
            default:
                twin.operands[1 + pick(2)] = operand(twin.bit);
                break;
            }
            break;
        default:
            if (twin.operands.size() > 2 && pick(2))
                std::swap(twin.operands[1], twin.operands[2]);
            else if (!twin.bit)
                twin.name = twin.name == "fi" ? "fj" : "fi";
            break;
        }
        add(twin);
    }

    NodeType keyFamilyPartner(NodeType type)
    {
        switch (type) {
        case bool_node::GT: return bool_node::LT;
        case bool_node::LT: return bool_node::GT;
        case bool_node::GE: return bool_node::LE;
        case bool_node::LE: return bool_node::GE;
        case bool_node::DIV: return bool_node::MOD;
        case bool_node::MOD: return bool_node::DIV;
        case bool_node::PLUS: return bool_node::TIMES;
        case bool_node::TIMES: return bool_node::PLUS;
        case bool_node::AND: return pick(2) ? bool_node::OR : bool_node::XOR;
        case bool_node::OR: return pick(2) ? bool_node::AND : bool_node::XOR;
        case bool_node::XOR: return pick(2) ? bool_node::AND : bool_node::OR;
        default: return type;
        }
    }

    // A bit, often an equality with a constant or its negation.
    int selector()
    {
        if (pick(2))
            return anyBit();
        int equal = addOperator(bool_node::EQ, {anyValue(), smallConstant()}, true);
        if (pick(2))
            std::swap(recipe_[equal].operands[0], recipe_[equal].operands[1]);
        return pick(2) ? equal : addOperator(bool_node::NOT, {equal}, true);
    }

    // A call's value is left open where its guard is false: the simplifier
    // makes a call under the guard 0 the constant 0, and lets a call stand
    // for a later one with the same arguments under the OR of their guards.
    // Calls of "fg" take their guard as first argument and yield 0 where it
    // is 0; calls of "fb" and "fi" ignore their guards, which are never 0.
    void addRandomCall()
    {
        if (pick(3) == 0) {
            int guard = anyBit();
            add({Step::CALL, {}, {guard, guard, anyValue()}, 0, false, "fg"});
            return;
        }
        bool bit = pick(2) == 0;
        std::vector<int> operands{nonZeroGuard(), anyValue()};
        if (pick(2))
            operands.push_back(anyValue());
        int first = add({Step::CALL, {}, operands, 0, bit, bit ? "fb" : "fi"});
        // The same call again under another guard, which may depend on the
        // first call's value.
        if (pick(2)) {
            operands[0] = nonZeroGuard();
            if (pick(2)) {
                int value = bit ? first : addOperator(bool_node::EQ, {first, smallConstant()}, true);
                operands[0] = addOperator(bool_node::OR, {kBitInput, value}, true);
            }
            add({Step::CALL, {}, operands, 0, bit, bit ? "fb" : "fi"});
        }
    }

    // An input bit, the constant 1, or an OR of an input bit with any bit
    // (which may depend on earlier calls).
    int nonZeroGuard()
    {
        int inputBit = pick(2) == 0 ? kBitInput : kBitControl;
        switch (pick(3)) {
        case 0:
            return inputBit;
        case 1:
            return kConstantOne;
        default:
            return addOperator(bool_node::OR, {inputBit, anyBit()}, true);
        }
    }

    std::mt19937 rng_;
    Recipe recipe_;
    std::vector<int> bits_;
    std::vector<int> all_;
    std::vector<int> constants_;
    std::vector<int> sums_;
    std::vector<int> few_;
};

// How the DAG creator treats each new node: -olevel 0 keeps it as written,
// 1 merges it with an equal earlier node, 2 and above simplify it.
enum class Creation { AS_WRITTEN, MERGED, SIMPLIFIED };

bool_node* newInternalNode(const Step& step, const std::vector<bool_node*>& made)
{
    auto at = [&](size_t i) { return made[step.operands[i]]; };
    switch (step.kind) {
    case Step::OPERATOR: {
        bool_node* node = NOT_NULL(createNodeOfType(step.type));
        node->mother = at(0);
        node->father = step.operands.size() > 1 ? at(1) : nullptr;
        return node;
    }
    case Step::SELECT: {
        ARRACC_node* node = new ARRACC_node();
        node->mother = at(0);
        for (size_t i = 1; i < step.operands.size(); ++i)
            node->extra_parents.push_back(at(i));
        return node;
    }
    case Step::ASSIGN: {
        ARRASS_node* node = new ARRASS_node();
        node->mother = at(0);
        node->match_value = step.value;
        node->extra_parents = {at(1), at(2)};
        return node;
    }
    case Step::CALL: {
        UFUN_node* node = new UFUN_node(step.name);
        node->nbits = step.bit ? 1 : kIntWidth;
        node->mother = at(0);
        for (size_t i = 1; i < step.operands.size(); ++i)
            node->extra_parents.push_back(at(i));
        return node;
    }
    case Step::BITS: {
        ACTRL_node* node = new ACTRL_node();
        for (size_t i = 0; i < step.operands.size(); ++i)
            node->extra_parents.push_back(at(i));
        return node;
    }
    case Step::ASSERTION: {
        ASSERT_node* node = new ASSERT_node();
        node->mother = at(0);
        node->set_assert_text(step.name);
        return node;
    }
    default:
        return nullptr;
    }
}

// Builds the recipe's DAG the way the DAG creator builds a function body,
// keeping the two id offsets as it does.
std::unique_ptr<BooleanDAG> build(const Recipe& recipe, Creation creation)
{
    auto dag = std::make_unique<BooleanDAG>();
    DagOptim opt(*dag, dagfix::kInputBits);
    std::vector<bool_node*> made;
    for (const Step& step : recipe) {
        bool_node* result = nullptr;
        switch (step.kind) {
        case Step::INPUT:
            result = dag->add_input(step.value, step.name);
            opt.id_offset = dag->size();
            break;
        case Step::CONTROL:
            result = dag->add_control(step.value, step.name);
            opt.id_offset = dag->size();
            break;
        case Step::OUTPUT:
            result = dag->add_output(step.value, made[step.operands[0]], step.name);
            opt.id_offset = dag->size();
            break;
        case Step::CONSTANT:
            result = opt.cachedConst(step.value);
            dag->id_offset = int(opt.fresh_nodes.size());
            break;
        default: {
            bool_node* node = newInternalNode(step, made);
            bool_node* answer = creation == Creation::AS_WRITTEN ? node
                                : creation == Creation::MERGED   ? opt.lookupCommon(node)
                                                                 : opt.simplifyNode(node);
            result = keepOrFree(opt, node, answer);
            dag->id_offset = int(opt.fresh_nodes.size());
        }
        }
        made.push_back(result);
    }
    opt.finishPass(*dag);
    return dag;
}

struct Behaviour {
    std::map<std::string, int> outputs;
    std::set<std::string> failedAssertions;
    bool operator==(const Behaviour& other) const
    {
        return outputs == other.outputs && failedAssertions == other.failedAssertions;
    }
};

// The uninterpreted functions: a bit-valued one ("fb") and three
// integer-valued ones, of which "fi" and "fj" differ on most arguments.
int callValue(const std::string& function, const std::vector<int>& args)
{
    uint32_t hash = function == "fj" ? 23 : 17;
    for (int arg : args)
        hash = hash * 31 + uint32_t(arg);
    if (function == "fg" && args[0] == 0)
        return 0;
    return function == "fb" ? int(hash & 1) : int(hash % 5) - 1;
}

// The behaviour of the DAG on every input, in a fixed order.
std::vector<Behaviour> behaviourOf(const BooleanDAG& dag)
{
    std::vector<Behaviour> result;
    for (int bits = 0; bits < 4; ++bits) {
        for (int ints = 0; ints < (1 << (kIntWidth + kControlWidth)); ++ints) {
            std::map<std::string, int> inputs{{"a", bits & 1}, {"x", ints & ((1 << kIntWidth) - 1)}};
            std::map<std::string, int> controls{{"c", bits >> 1}, {"y", ints >> kIntWidth}};
            DagEvaluation evaluation = evaluateDag(dag, inputs, controls, callValue);
            Behaviour behaviour{evaluation.outputs, {}};
            for (const ASSERT_node* failed : evaluation.failed_assertions)
                behaviour.failedAssertions.insert(failed->get_assert_text());
            result.push_back(behaviour);
        }
    }
    return result;
}

std::string describeBehaviour(const Behaviour& behaviour)
{
    std::string text;
    for (const auto& [name, value] : behaviour.outputs)
        text += name + "=" + std::to_string(value) + " ";
    for (const std::string& failed : behaviour.failedAssertions)
        text += "[" + failed + " fails] ";
    return text;
}

// Where two behaviours first differ, with both DAGs as dot text.
std::string difference(const std::vector<Behaviour>& expected, const std::vector<Behaviour>& actual,
                       BooleanDAG& written, BooleanDAG& simplified)
{
    for (size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] == actual[i])
            continue;
        std::ostringstream text;
        text << "input " << i << ": expected " << describeBehaviour(expected[i]) << "got "
             << describeBehaviour(actual[i]) << "\nas written:\n";
        written.write_dot(text);
        text << "simplified:\n";
        simplified.write_dot(text);
        return text.str();
    }
    return "";
}

// Every pass leaves ids equal to positions, parents before children and
// child sets that mirror the parent links.
void expectWellFormed(const BooleanDAG& dag, const std::string& setting)
{
    std::unordered_set<const bool_node*> seen;
    for (int i = 0; i < dag.size(); ++i) {
        const bool_node* node = dag.nodes[i];
        ASSERT_NE(node, nullptr) << setting;
        EXPECT_EQ(node->id, i) << setting;
        std::vector<bool_node*> parents{node->mother, node->father};
        if (node->type == bool_node::ARITH_NODE) {
            const std::vector<bool_node*>& extra = static_cast<const arith_node*>(node)->extra_parents;
            parents.insert(parents.end(), extra.begin(), extra.end());
        }
        for (bool_node* parent : parents) {
            if (parent == nullptr)
                continue;
            EXPECT_TRUE(seen.count(parent)) << setting << ": " << node->get_name() << " before its parent";
            EXPECT_NE(parent->child_set.find(const_cast<bool_node*>(node)), parent->child_set.end()) << setting;
        }
        seen.insert(node);
    }
}

struct Setting {
    const char* name;
    Creation creation;
    int passes;        // DagOptim::process runs after building
    bool alterARRACS;  // in the last pass
    bool reused;       // one simplifier for all passes, reset before each further one
};

void simplify(BooleanDAG& dag, const Setting& setting)
{
    std::unique_ptr<DagOptim> opt;
    for (int pass = 0; pass < setting.passes; ++pass) {
        if (opt != nullptr && setting.reused)
            opt->resetForDag(dag);
        else
            opt = std::make_unique<DagOptim>(dag, dagfix::kInputBits);
        opt->alterARRACS = setting.alterARRACS && pass == setting.passes - 1;
        opt->process(dag);
    }
}

// The DAG creator's simplification alone (-olevel 2), followed by the
// driver's two passes over the miter (-olevel 4 and more, with
// -alterARRACS), single passes over a DAG kept as written, and the
// inliner's way of reusing one simplifier (with its value sets) for pass
// after pass. Merging alone (-olevel 1) and a single pass after the
// creator (-olevel 3) are steps of these.
const Setting kSettings[] = {
    {"olevel 2", Creation::SIMPLIFIED, 0, false, false},
    {"olevel 4 -alterARRACS", Creation::SIMPLIFIED, 2, true, false},
    {"as written, then one pass", Creation::AS_WRITTEN, 1, false, false},
    {"as written, then one pass with alterARRACS", Creation::AS_WRITTEN, 1, true, false},
    {"as written, then one simplifier reset between three passes", Creation::AS_WRITTEN, 3, true, true},
};

// One fixed sequence of random DAGs, checked in four shards that ctest can
// run side by side.
class DagOptimEquivalenceTest : public ::testing::TestWithParam<int> {};

const int kDags = 600;
const int kShards = 4;

TEST_P(DagOptimEquivalenceTest, SimplifiedRandomDagsBehaveAsWritten)
{
    RecipeMaker maker(20240611u);
    int changed = 0;
    for (int i = 0; i < kDags; ++i) {
        Recipe recipe = maker.make(4 + i % 16);
        if (i % kShards != GetParam())
            continue;
        reset_node_uids();
        std::unique_ptr<BooleanDAG> written = build(recipe, Creation::AS_WRITTEN);
        std::vector<Behaviour> expected = behaviourOf(*written);
        for (const Setting& setting : kSettings) {
            std::string label = "DAG " + std::to_string(i) + ", " + setting.name;
            reset_node_uids();
            std::unique_ptr<BooleanDAG> dag = build(recipe, setting.creation);
            simplify(*dag, setting);
            expectWellFormed(*dag, label);
            changed += dag->size() != written->size();
            try {
                std::vector<Behaviour> actual = behaviourOf(*dag);
                EXPECT_TRUE(actual == expected) << label << ", " << difference(expected, actual, *written, *dag);
            } catch (const DagInterpreterError& error) {
                ADD_FAILURE() << label << ": " << error.what();
            }
            dag->delete_all_nodes();
        }
        written->delete_all_nodes();
        if (HasFailure())
            return;
    }
    // The DAGs give the rewrites something to do.
    EXPECT_GT(changed, kDags / kShards);
}

INSTANTIATE_TEST_SUITE_P(Shards, DagOptimEquivalenceTest, ::testing::Range(0, kShards));

}  // namespace
