#ifndef PARVEL_TEST_INLINERFIXTURE_H
#define PARVEL_TEST_INLINERFIXTURE_H

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BooleanDAG.h"
#include "CallingSemantics.h"
#include "DagFixtures.h"
#include "DagFunctionInliner.h"

// Hand-built callers and callees for the inliner: `dag` is the caller, the
// callees live in `functions`. inlineInto runs the whole inlining and
// returns its standard output as lines; expectSameMeaning compares the
// result with the caller as it was, evaluated by calling.
namespace inlinefix {

inline std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

inline int callCount(const BooleanDAG& dag)
{
    int count = 0;
    for (const bool_node* node : dag.nodes)
        count += dynamic_cast<const UFUN_node*>(node) != nullptr;
    return count;
}

class InlinerTest : public dagfix::DagTest {
protected:
    void TearDown() override
    {
        semantics.reset();
        if (original != nullptr)
            original->delete_all_nodes();
        for (auto& entry : functions) {
            if (entry.second == &dag)
                continue;
            entry.second->delete_all_nodes();
            delete entry.second;
        }
        DagTest::TearDown();
    }

    BooleanDAG& newFunction(const std::string& name)
    {
        BooleanDAG* function = new BooleanDAG();
        functions[name] = function;
        return *function;
    }

    // Keeps the caller as it is for expectSameMeaning; `external` gives the
    // values of calls of functions without a body.
    void keepOriginal(UfunCallback external = firstArgument)
    {
        ufun = external;
        semantics = std::make_unique<calling::Semantics>(functions, external);
        original.reset(dag.deep_copy());
    }

    std::vector<std::string> inlineInto(int maxRounds, bool merge = false, UfunCallback external = firstArgument)
    {
        keepOriginal(external);
        testing::internal::CaptureStdout();
        DagFunctionInliner inliner(dag, functions, maxRounds, merge);
        inliner.process(dag);
        return linesOf(testing::internal::GetCapturedStdout());
    }

    // On every input and control value: the same assertions fail or hold,
    // and where they hold the same outputs. Returns the number of value
    // combinations on which the inlined DAG's assertions failed.
    int expectSameMeaning()
    {
        int failing = 0;
        auto inputs = calling::allAssignments(calling::widthsOf(*original, bool_node::SRC));
        auto controls = calling::allAssignments(calling::widthsOf(dag, bool_node::CTRL));
        for (const auto& in : inputs) {
            for (const auto& ctrl : controls) {
                calling::Outcome expected = semantics->run(*original, in, ctrl);
                DagEvaluation got = evaluateDag(dag, in, ctrl, ufun);
                EXPECT_EQ(got.assertions_hold(), expected.holds) << describe(in, ctrl);
                if (expected.holds && got.assertions_hold()) {
                    EXPECT_EQ(got.outputs, expected.outputs) << describe(in, ctrl);
                }
                failing += !got.assertions_hold();
            }
        }
        return failing;
    }

    static std::string describe(const std::map<std::string, int>& in, const std::map<std::string, int>& ctrl)
    {
        std::ostringstream text;
        for (const auto& [name, value] : in)
            text << name << "=" << value << " ";
        for (const auto& [name, value] : ctrl)
            text << "<" << name << ">=" << value << " ";
        return text.str();
    }

    static int firstArgument(const std::string&, const std::vector<int>& args) { return args.empty() ? 0 : args[0]; }

    FunctionMap functions;
    UfunCallback ufun;
    std::unique_ptr<calling::Semantics> semantics;
    std::unique_ptr<BooleanDAG> original;
};

}  // namespace inlinefix

#endif
