#ifndef PARVEL_TEST_INLINERFIXTURE_H
#define PARVEL_TEST_INLINERFIXTURE_H

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BooleanDAG.h"
#include "CallingSemantics.h"
#include "CaptureStreams.h"
#include "DagFixtures.h"
#include "DagFunctionInliner.h"
#include "NonNull.h"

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
        CaptureStream out(std::cout);
        DagFunctionInliner inliner(dag, functions, maxRounds, merge, dagfix::kInputBits);
        inliner.process(dag);
        return linesOf(out.text());
    }

    // The inlined DAG means what the caller meant (calling::expectSameMeaning).
    int expectSameMeaning(int rounds = 10)
    {
        return calling::expectSameMeaning(*semantics, *NOT_NULL(original.get()), dag, calling::controlsOf(dag),
                                          ufun, rounds);
    }

    static int firstArgument(const std::string&, const std::vector<int>& args) { return args.empty() ? 0 : args[0]; }

    FunctionMap functions;
    UfunCallback ufun;
    std::unique_ptr<calling::Semantics> semantics;
    std::unique_ptr<BooleanDAG> original;
};

}  // namespace inlinefix

#endif
