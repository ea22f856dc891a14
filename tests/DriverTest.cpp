#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "DagFixtures.h"
#include "DagInterpreter.h"
#include "Driver.h"
#include "InputParser/InputFixture.h"

namespace {

// The miter that the driver builds from the first Parvel of a text.
class BuildProblem : public inputfix::InputTest {
protected:
    BooleanDAG& miter(const std::string& text)
    {
        parse(text);
        Driver driver(options.get(), createSolver);
        auto entry = gParvelToSpec.begin();
        BooleanDAG* parvel = NOT_NULL(entry == gParvelToSpec.end() ? nullptr : entry->first);
        std::vector<bool_node*> io = dagfix::ioNodesOf(*parvel);
        BooleanDAG* problem = NOT_NULL(driver.buildProblem(gFunctionDags.at(entry->second), parvel, gFunctionDags));
        // The spec's DAG, the miter, owns the Parvel's other nodes now.
        dagfix::deleteIoNodesLeftOut(io, *problem);
        parvel->nodes.clear();
        return *problem;
    }

    static std::set<std::string> inputNames(BooleanDAG& dag)
    {
        std::set<std::string> names;
        for (bool_node* input : dag.nodes_of_type(bool_node::SRC))
            names.insert(NOT_NULL(input)->name);
        return names;
    }

    // Whether the miter's assertions hold on every assignment of its bits.
    static bool holdsEverywhere(BooleanDAG& dag)
    {
        const std::vector<bool_node*>& inputs = dag.nodes_of_type(bool_node::SRC);
        for (int n = 0; n < (1 << inputs.size()); ++n) {
            std::map<std::string, int> values;
            for (size_t i = 0; i < inputs.size(); ++i)
                values[NOT_NULL(inputs[i])->name] = (n >> i) & 1;
            if (!evaluateDag(dag, values).assertions_hold())
                return false;
        }
        return true;
    }
};

// A spec and a Parvel whose input names collide, and the input names of
// their miter; the miter holds on every input only when the Parvel's inputs
// took the spec's names position by position.
struct Renaming {
    const char* name;
    const char* text;
    std::set<std::string> inputs;
};

void PrintTo(const Renaming& renaming, std::ostream* out)
{
    *out << renaming.name << " with inputs " << ::testing::PrintToString(renaming.inputs);
}

class RenameByPosition : public BuildProblem, public ::testing::WithParamInterface<Renaming> {};

TEST_P(RenameByPosition, GivesTheMiterTheSpecsInputsAndFreshOnes)
{
    BooleanDAG& problem = miter(GetParam().text);
    EXPECT_EQ(inputNames(problem), GetParam().inputs);
    EXPECT_TRUE(holdsEverywhere(problem));
}

INSTANTIATE_TEST_SUITE_P(
    Names, RenameByPosition,
    ::testing::Values(
        Renaming{"Permutation",
                 "Filter F {\n"
                 "  spec(bit a, bit b, bit c, !bit o, !bit p) { o = a & !b; p = c; }\n"
                 "  specParvel PARVELS spec(bit c, bit a, bit b, !bit p, !bit o) { p = c & !a; o = b; }\n"
                 "}\n",
                 {"a", "b", "c"}},
        // A surplus input named like a spec input is a further input.
        Renaming{"SurplusInput",
                 "Filter F {\n"
                 "  spec(bit a, !bit o) { o = !a; }\n"
                 "  specParvel PARVELS spec(bit x, bit a, !bit o) { o = !x; }\n"
                 "}\n",
                 {"a", "a_1"}},
        // Its fresh name avoids the names of both DAGs.
        Renaming{"FreshNameInUse",
                 "Filter F {\n"
                 "  spec(bit a, bit a_1, !bit o) { o = a & a_1; }\n"
                 "  specParvel PARVELS spec(bit a_1, bit a_2, bit a, !bit o) { o = a_1 & a_2; }\n"
                 "}\n",
                 {"a", "a_1", "a_2"}}),
    [](const ::testing::TestParamInfo<Renaming>& info) { return std::string(info.param.name); });

}  // namespace
