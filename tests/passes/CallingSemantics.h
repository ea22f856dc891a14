#ifndef PARVEL_TEST_CALLINGSEMANTICS_H
#define PARVEL_TEST_CALLINGSEMANTICS_H

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BooleanDAG.h"
#include "DagFunctionToAssertion.h"
#include "DagInterpreter.h"
#include "NonNull.h"
#include "PassTesting.h"

// What a DAG with calls means, evaluated by calling: a call of a function of
// the table takes the value of the callee's last output (in vector order) on
// the argument values, and the callee's assertions must hold wherever the
// call's guard is true. Calls of functions without a body go to `external`.
// The inliner must keep exactly this meaning.
namespace calling {

struct Outcome {
    int value = 0;                      // of the last output
    std::map<std::string, int> outputs;
    bool holds = true;                  // every assertion reached holds
    int depth = 0;                      // deepest nest of calls made under a true guard
};

class Semantics {
public:
    // The callees are copied with inputs wide enough for any argument value.
    Semantics(const FunctionMap& functions, UfunCallback external, int maxDepth = 12)
        : external_(std::move(external)), maxDepth_(maxDepth)
    {
        for (const auto& [name, dag] : functions) {
            std::unique_ptr<BooleanDAG> copy(NOT_NULL(NOT_NULL(dag)->deep_copy()));
            for (bool_node* input : copy->nodes_of_type(bool_node::SRC))
                static_cast<INTER_node*>(NOT_NULL(input))->nbits = 31;
            bodies_[name] = std::move(copy);
        }
    }

    ~Semantics()
    {
        for (auto& entry : bodies_)
            entry.second->delete_all_nodes();
    }

    Outcome run(const BooleanDAG& dag, const std::map<std::string, int>& inputs,
                const std::map<std::string, int>& controls)
    {
        memo_.clear();
        return evaluate(dag, inputs, controls, 0);
    }

private:
    Outcome evaluate(const BooleanDAG& dag, const std::map<std::string, int>& inputs,
                     const std::map<std::string, int>& controls, int depth)
    {
        UfunCallback callback = [&](const std::string& function, const std::vector<int>& args) {
            if (!bodies_.count(function))
                return external_(function, args);
            // Past the depth limit a value is only needed under a false guard.
            return depth >= maxDepth_ ? 0 : call(function, args, controls, depth + 1).value;
        };
        DagEvaluation evaluation = evaluateDag(dag, inputs, controls, callback);
        Outcome outcome;
        outcome.outputs = evaluation.outputs;
        outcome.holds = evaluation.assertions_hold();
        for (const bool_node* node : dag.nodes) {
            if (NOT_NULL(node)->type == bool_node::DST)
                outcome.value = evaluation.value_of(node);
            const auto* site = dynamic_cast<const UFUN_node*>(node);
            if (site == nullptr || !bodies_.count(site->function_name) || evaluation.value_of(site->mother) != 1)
                continue;
            if (depth >= maxDepth_) {
                outcome.depth = maxDepth_ + 1;
                continue;
            }
            std::vector<int> args;
            for (const bool_node* arg : site->extra_parents)
                args.push_back(evaluation.value_of(arg));
            const Outcome& callee = call(site->function_name, args, controls, depth + 1);
            outcome.holds = outcome.holds && callee.holds;
            outcome.depth = std::max(outcome.depth, callee.depth + 1);
        }
        return outcome;
    }

    const Outcome& call(const std::string& function, const std::vector<int>& args,
                        const std::map<std::string, int>& controls, int depth)
    {
        auto key = std::make_pair(function, args);
        auto known = memo_.find(key);
        if (known != memo_.end())
            return known->second;
        BooleanDAG& body = *bodies_.at(function);
        std::map<std::string, int> bound;
        const std::vector<bool_node*>& formals = body.nodes_of_type(bool_node::SRC);
        for (size_t i = 0; i < formals.size() && i < args.size(); ++i)
            bound[formals[i]->name] = args[i];
        Outcome outcome = evaluate(body, bound, controls, depth);
        return memo_[key] = outcome;
    }

    std::map<std::string, std::unique_ptr<BooleanDAG>> bodies_;
    UfunCallback external_;
    int maxDepth_;
    std::map<std::pair<std::string, std::vector<int>>, Outcome> memo_;
};

// Names and widths of a DAG's controls (a one-bit control has width 1).
inline std::vector<std::pair<std::string, int>> controlsOf(BooleanDAG& dag)
{
    std::vector<std::pair<std::string, int>> widths;
    for (bool_node* node : dag.nodes_of_type(bool_node::CTRL))
        widths.emplace_back(NOT_NULL(node)->name, static_cast<INTER_node*>(node)->nbits);
    return widths;
}

inline std::string describe(const std::map<std::string, int>& inputs, const std::map<std::string, int>& controls)
{
    std::string text;
    for (const auto& [name, value] : inputs)
        text += name + "=" + std::to_string(value) + " ";
    for (const auto& [name, value] : controls)
        text += "<" + name + ">=" + std::to_string(value) + " ";
    return text;
}

// Compares the inlined DAG with the original, evaluated by calling, on
// every input of the original and every value of the controls. Where the
// calls made nest at most `rounds` deep, the same assertions hold and, where
// they hold, the outputs are the same; deeper, an assertion that a call was
// not inlined enough fails. Returns the number of cases in which an
// assertion of the inlined DAG failed.
inline int expectSameMeaning(Semantics& semantics, BooleanDAG& original, const BooleanDAG& inlined,
                             const std::vector<std::pair<std::string, int>>& controls, const UfunCallback& ufun,
                             int rounds)
{
    int failing = 0;
    for (const auto& in : passtest::allAssignments(passtest::inputsOf(original))) {
        for (const auto& ctrl : passtest::allAssignments(controls)) {
            Outcome expected = semantics.run(original, in, ctrl);
            DagEvaluation got = evaluateDag(inlined, in, ctrl, ufun);
            failing += !got.assertions_hold();
            if (expected.depth > rounds) {
                bool cutOff = false;
                for (const ASSERT_node* failed : got.failed_assertions)
                    cutOff = cutOff || failed->get_assert_text().rfind("function was not inlined enough ", 0) == 0;
                EXPECT_TRUE(cutOff) << describe(in, ctrl);
                continue;
            }
            EXPECT_EQ(got.assertions_hold(), expected.holds) << describe(in, ctrl);
            if (expected.holds && got.assertions_hold()) {
                EXPECT_EQ(got.outputs, expected.outputs) << describe(in, ctrl);
            }
        }
    }
    return failing;
}

}  // namespace calling

#endif
