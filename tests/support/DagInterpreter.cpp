/*
 * Computes node values by walking from a node back to its parents, so the order of the DAG's node
 * vector does not matter. evaluateDag makes one Evaluator over a local DagEvaluation and asks it
 * for one position after another. The Evaluator writes into that result's vectors and remembers
 * finished positions, so shared nodes are computed once. Outputs and failed assertions are then
 * collected from the finished values, while malformed nodes and unusable inputs end the run with a
 * DagInterpreterError. The result keeps raw node pointers, so the DAG's nodes must outlive lookups
 * in it.
 */
#include "DagInterpreter.h"

#include <cstdint>
#include <utility>

#include "Int32Arith.h"

namespace {

// The largest size_t, which cannot be an index into the node vector.
const size_t kNowhere = size_t(-1);

// The node's position in the evaluated DAG, or kNowhere. DAGs whose ids are
// their positions (every DAG after a pass) need no table.
size_t positionOf(const DagEvaluation& evaluation, const bool_node* node)
{
    // An empty table means that ids matched positions at evaluation time. Comparing the stored
    // pointer rejects a foreign node that happens to have a valid id, and also a node renumbered
    // since the evaluation.
    if (evaluation.positions.empty()) {
        size_t id = size_t(node->id);
        return node->id >= 0 && id < evaluation.nodes.size() && evaluation.nodes[id] == node ? id : kNowhere;
    }
    auto it = evaluation.positions.find(node);
    return it == evaluation.positions.end() ? kNowhere : it->second;
}

// Holds references to the maps, the callback and the result, so it must not outlive them. state_
// lasts across calls of evaluate, which keeps the total work linear in the nodes and their parent
// links.
class Evaluator {
public:
    Evaluator(const BooleanDAG& dag, const std::map<std::string, int>& inputs,
              const std::map<std::string, int>& controls, const UfunCallback& ufun, DagEvaluation& result)
        : inputs_(inputs), controls_(controls), ufun_(ufun), result_(result), state_(dag.nodes.size(), UNSEEN)
    {
        result.nodes.assign(dag.nodes.begin(), dag.nodes.end());
        result.values.assign(dag.nodes.size(), 0);
        // A negative id becomes a huge size_t here and so counts as a mismatch. Null slots are
        // ignored, as no lookup asks for them.
        bool ids_are_positions = true;
        for (size_t i = 0; i < dag.nodes.size(); ++i)
            if (dag.nodes[i] != nullptr && size_t(dag.nodes[i]->id) != i)
                ids_are_positions = false;
        if (!ids_are_positions)
            for (size_t i = 0; i < dag.nodes.size(); ++i)
                if (dag.nodes[i] != nullptr)
                    result.positions.emplace(dag.nodes[i], i);
    }

    // Evaluates the node at the position after all its ancestors (explicit
    // stack: DAGs can be far deeper than the call stack).
    void evaluate(size_t root)
    {
        std::vector<std::pair<size_t, bool>>& stack = stack_;
        stack.assign(1, {root, false});
        while (!stack.empty()) {
            // Copied rather than bound by reference, since pushing parents below may reallocate
            // the stack.
            auto [at, expanded] = stack.back();
            const bool_node* node = result_.nodes[at];
            // A node can be pushed more than once before it is started, for example as both mother
            // and father of an AND. The topmost entry computes it and the others are dropped here.
            if (state_[at] == DONE) {
                stack.pop_back();
                continue;
            }
            if (expanded) {
                result_.values[at] = compute(node);
                state_[at] = DONE;
                stack.pop_back();
                continue;
            }
            // The entry stays on the stack, marked, so that it is met again and computed once the
            // parents pushed above it are done. Marking must come before the pushes, while it is
            // still the top.
            stack.back().second = true;
            state_[at] = STARTED;
            forEachParent(node, [&](const bool_node* parent) {
                size_t parent_at = positionOf(result_, parent);
                if (parent_at == kNowhere)
                    fail(node, "has a parent outside the DAG: " + parent->get_name());
                // STARTED nodes are exactly those on the path from the root to this node, so
                // meeting one as a parent closes a cycle. A node that is its own parent is caught
                // too, because its state was set before the visit.
                if (state_[parent_at] == STARTED)
                    fail(node, "is on a cycle");
                if (state_[parent_at] == UNSEEN)
                    stack.push_back({parent_at, false});
            });
        }
    }

private:
    enum State : char { UNSEEN, STARTED, DONE };

    [[noreturn]] static void fail(const bool_node* node, const std::string& problem)
    {
        throw DagInterpreterError(node->get_name() + " " + problem);
    }

    // Must visit each parent that compute reads: one left out could still have its initial value 0
    // when it is read.
    template <class Visit>
    static void forEachParent(const bool_node* node, Visit visit)
    {
        if (node->mother != nullptr)
            visit(node->mother);
        if (node->father != nullptr)
            visit(node->father);
        if (node->type == bool_node::ARITH_NODE)
            for (const bool_node* parent : static_cast<const arith_node*>(node)->extra_parents)
                if (parent != nullptr)
                    visit(parent);
    }

    // An absent operand counts as 1 (TRUE).
    int operand(const bool_node* parent) const
    {
        // Needs no check for kNowhere, because evaluate has already rejected parents outside the
        // DAG.
        return parent == nullptr ? 1 : result_.values[positionOf(result_, parent)];
    }

    // An absent parent passes as 1, so an AND without a father yields its mother's bit, and an XOR
    // without one yields the negation.
    int bit(const bool_node* node, const bool_node* parent) const
    {
        int value = operand(parent);
        if (value != 0 && value != 1)
            fail(node, "reads " + std::to_string(value) + " where a bit is needed");
        return value;
    }

    static void require_single_operand(const bool_node* node)
    {
        if (node->mother == nullptr || node->father != nullptr)
            fail(node, "must have a mother and no father");
    }

    static int given_value(const bool_node* node, const std::map<std::string, int>& given, const char* what)
    {
        auto it = given.find(node->name);
        if (it == given.end())
            fail(node, std::string("needs a value: no ") + what + " named '" + node->name + "' was given");
        int width = static_cast<const INTER_node*>(node)->nbits;
        // A width of 2 accepts 0 to 3. Widths below 1 or above 30 skip the check, as 1 << 31 does
        // not fit an int; a wrong value for a bit input is then noticed where bit() reads it.
        if (width >= 1 && width < 31 && (it->second < 0 || it->second >= (1 << width)))
            fail(node, "is given " + std::to_string(it->second) + ", outside its " + std::to_string(width) + " bits");
        return it->second;
    }

    // Runs after all parents have values, including the choices a selection does not take. A
    // failure or a call beneath an unselected choice therefore still happens.
    int compute(const bool_node* node) const
    {
        const bool_node* m = node->mother;
        const bool_node* f = node->father;
        switch (node->type) {
        case bool_node::SRC: return given_value(node, inputs_, "input");
        case bool_node::CTRL: return given_value(node, controls_, "control");
        case bool_node::DST:
            if (m == nullptr)
                fail(node, "was never assigned");
            return operand(m);
        case bool_node::CONST: return static_cast<const CONST_node*>(node)->get_constant();
        case bool_node::AND: return bit(node, m) & bit(node, f);
        case bool_node::OR: return bit(node, m) | bit(node, f);
        case bool_node::XOR: return bit(node, m) ^ bit(node, f);
        case bool_node::NOT: require_single_operand(node); return 1 - bit(node, m);
        case bool_node::PLUS: return int32arith::add(operand(m), operand(f));
        case bool_node::TIMES: return int32arith::mul(operand(m), operand(f));
        case bool_node::DIV: return int32arith::quot(operand(m), operand(f));
        case bool_node::MOD: return int32arith::rem(operand(m), operand(f));
        case bool_node::NEG: require_single_operand(node); return int32arith::neg(operand(m));
        case bool_node::GT: return operand(m) > operand(f);
        case bool_node::GE: return operand(m) >= operand(f);
        case bool_node::LT: return operand(m) < operand(f);
        case bool_node::LE: return operand(m) <= operand(f);
        case bool_node::EQ: return operand(m) == operand(f);
        case bool_node::ASSERT:
            if (m == nullptr)
                fail(node, "asserts nothing (no mother)");
            return bit(node, m);
        case bool_node::ARITH_NODE: return compute_arith(static_cast<const arith_node*>(node));
        }
        fail(node, "has an unknown type " + std::to_string(int(node->type)));
    }

    int compute_arith(const arith_node* node) const
    {
        const std::vector<bool_node*>& extra = node->extra_parents;
        switch (node->subtype) {
        case arith_node::ARRACC: {
            int index = operand(node->mother);
            // The sign is tested before the cast, which would turn -1 into a huge index. An absent
            // index counts as 1 and selects the second choice.
            return index >= 0 && size_t(index) < extra.size() ? operand(extra[index]) : 0;
        }
        case arith_node::ARRASS: {
            if (extra.size() != 2)
                fail(node, "needs exactly an old and a new value");
            // With match_value 2, index 2 yields extra[1] and index 3 yields extra[0].
            int match = static_cast<const ARRASS_node*>(node)->match_value;
            return operand(node->mother) == match ? operand(extra[1]) : operand(extra[0]);
        }
        case arith_node::ACTRL: {
            // With at most 31 bits the sign bit stays clear, so the number is never negative.
            if (extra.size() > 31)
                fail(node, "has more bits than an int holds");
            uint32_t number = 0;
            // Bits 1, 0, 1 give 1 + 4 = 5; no bits give 0.
            for (size_t i = 0; i < extra.size(); ++i)
                number |= uint32_t(bit(node, extra[i])) << i;
            return int(number);
        }
        case arith_node::UFUN: {
            const auto* call = static_cast<const UFUN_node*>(node);
            if (!ufun_)
                fail(node, "calls " + call->function_name + ", but no callback evaluates calls");
            // The mother is evaluated like other parents but does not decide whether the call is
            // made, nor is it passed on.
            std::vector<int> args;
            for (const bool_node* arg : extra)
                args.push_back(operand(arg));
            return ufun_(call->function_name, args);
        }
        }
        fail(node, "has an unknown subtype " + std::to_string(int(node->subtype)));
    }

    const std::map<std::string, int>& inputs_;
    const std::map<std::string, int>& controls_;
    const UfunCallback& ufun_;
    DagEvaluation& result_;
    std::vector<State> state_;
    std::vector<std::pair<size_t, bool>> stack_;  // positions to evaluate, expanded or not
};

}  // namespace

int DagEvaluation::value_of(const bool_node* node) const
{
    // Checked first because positionOf may read the node's id.
    if (node == nullptr)
        throw DagInterpreterError("no value for a null node");
    size_t at = positionOf(*this, node);
    if (at == kNowhere)
        throw DagInterpreterError("no value for " + node->get_name());
    return values[at];
}

int DagEvaluation::output(const std::string& name) const
{
    auto it = outputs.find(name);
    if (it == outputs.end())
        throw DagInterpreterError("no output named " + name);
    return it->second;
}

DagEvaluation evaluateDag(const BooleanDAG& dag, const std::map<std::string, int>& inputs,
                          const std::map<std::string, int>& controls, const UfunCallback& ufun)
{
    DagEvaluation result;
    Evaluator evaluator(dag, inputs, controls, ufun, result);
    for (size_t i = 0; i < dag.nodes.size(); ++i) {
        const bool_node* node = dag.nodes[i];
        if (node == nullptr)
            continue;
        evaluator.evaluate(i);
        int value = result.value_of(node);
        // If two outputs share a name, the later one in the vector wins. Failed assertions are
        // recorded, not thrown, so the remaining nodes are still evaluated.
        if (node->type == bool_node::DST)
            result.outputs[node->name] = value;
        else if (node->type == bool_node::ASSERT && value != 1)
            result.failed_assertions.push_back(static_cast<const ASSERT_node*>(node));
    }
    return result;
}
