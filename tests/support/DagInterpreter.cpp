#include "DagInterpreter.h"

#include <cstdint>
#include <unordered_set>
#include <utility>

#include "Int32Arith.h"

namespace {

class Evaluator {
public:
    Evaluator(const BooleanDAG& dag, const std::map<std::string, int>& inputs,
              const std::map<std::string, int>& controls, const UfunCallback& ufun, DagEvaluation& result)
        : inputs_(inputs), controls_(controls), ufun_(ufun), values_(result.values)
    {
        for (const bool_node* node : dag.nodes)
            if (node != nullptr)
                members_.insert(node);
    }

    // Evaluates the node after all its ancestors (explicit stack: DAGs can
    // be far deeper than the call stack).
    void evaluate(const bool_node* root)
    {
        std::vector<std::pair<const bool_node*, bool>> stack{{root, false}};
        while (!stack.empty()) {
            auto [node, expanded] = stack.back();
            if (values_.count(node)) {
                stack.pop_back();
                continue;
            }
            if (expanded) {
                values_[node] = compute(node);
                stack.pop_back();
                continue;
            }
            stack.back().second = true;
            started_.insert(node);
            for (const bool_node* parent : parents(node)) {
                if (!members_.count(parent))
                    fail(node, "has a parent outside the DAG: " + parent->get_name());
                if (values_.count(parent))
                    continue;
                if (started_.count(parent))
                    fail(node, "is on a cycle");
                stack.push_back({parent, false});
            }
        }
    }

private:
    [[noreturn]] static void fail(const bool_node* node, const std::string& problem)
    {
        throw DagInterpreterError(node->get_name() + " " + problem);
    }

    static std::vector<const bool_node*> parents(const bool_node* node)
    {
        std::vector<const bool_node*> result;
        if (node->mother != nullptr)
            result.push_back(node->mother);
        if (node->father != nullptr)
            result.push_back(node->father);
        if (node->type == bool_node::ARITH_NODE)
            for (const bool_node* parent : static_cast<const arith_node*>(node)->extra_parents)
                if (parent != nullptr)
                    result.push_back(parent);
        return result;
    }

    // An absent operand counts as 1 (TRUE).
    int operand(const bool_node* parent) const { return parent == nullptr ? 1 : values_.at(parent); }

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
        if (width >= 1 && width < 31 && (it->second < 0 || it->second >= (1 << width)))
            fail(node, "is given " + std::to_string(it->second) + ", outside its " + std::to_string(width) + " bits");
        return it->second;
    }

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
            return index >= 0 && size_t(index) < extra.size() ? operand(extra[index]) : 0;
        }
        case arith_node::ARRASS: {
            if (extra.size() != 2)
                fail(node, "needs exactly an old and a new value");
            int match = static_cast<const ARRASS_node*>(node)->match_value;
            return operand(node->mother) == match ? operand(extra[1]) : operand(extra[0]);
        }
        case arith_node::ACTRL: {
            if (extra.size() > 31)
                fail(node, "has more bits than an int holds");
            uint32_t number = 0;
            for (size_t i = 0; i < extra.size(); ++i)
                number |= uint32_t(bit(node, extra[i])) << i;
            return int(number);
        }
        case arith_node::UFUN: {
            const auto* call = static_cast<const UFUN_node*>(node);
            if (!ufun_)
                fail(node, "calls " + call->function_name + ", but no callback evaluates calls");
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
    std::unordered_map<const bool_node*, int>& values_;
    std::unordered_set<const bool_node*> members_;
    std::unordered_set<const bool_node*> started_;
};

}  // namespace

int DagEvaluation::value_of(const bool_node* node) const
{
    auto it = values.find(node);
    if (it == values.end())
        throw DagInterpreterError("no value for " + node->get_name());
    return it->second;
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
    for (const bool_node* node : dag.nodes) {
        if (node == nullptr)
            continue;
        evaluator.evaluate(node);
        if (node->type == bool_node::DST)
            result.outputs[node->name] = result.values.at(node);
        else if (node->type == bool_node::ASSERT && result.values.at(node) != 1)
            result.failed_assertions.push_back(static_cast<const ASSERT_node*>(node));
    }
    return result;
}
