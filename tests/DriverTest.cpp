#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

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
        Driver driver(options.get());
        auto entry = gParvelToSpec.begin();
        BooleanDAG* problem = driver.buildProblem(gFunctionDags.at(entry->second), entry->first, gFunctionDags);
        // The spec's DAG, the miter, owns the Parvel's nodes now.
        entry->first->nodes.clear();
        return *problem;
    }

    static std::set<std::string> inputNames(BooleanDAG& dag)
    {
        std::set<std::string> names;
        for (bool_node* input : dag.nodes_of_type(bool_node::SRC))
            names.insert(input->name);
        return names;
    }

    // Whether the miter's assertions hold on every assignment of its bits.
    static bool holdsEverywhere(BooleanDAG& dag)
    {
        const std::vector<bool_node*>& inputs = dag.nodes_of_type(bool_node::SRC);
        for (int n = 0; n < (1 << inputs.size()); ++n) {
            std::map<std::string, int> values;
            for (size_t i = 0; i < inputs.size(); ++i)
                values[inputs[i]->name] = (n >> i) & 1;
            if (!evaluateDag(dag, values).assertions_hold())
                return false;
        }
        return true;
    }
};

TEST_F(BuildProblem, APermutationOfTheSpecsNamesIsRenamedByPosition)
{
    BooleanDAG& problem = miter("Filter F {\n"
                                "  spec(bit a, bit b, bit c, !bit o, !bit p) { o = a & !b; p = c; }\n"
                                "  sketch PARVELS spec(bit c, bit a, bit b, !bit p, !bit o) { p = c & !a; o = b; }\n"
                                "}\n");
    EXPECT_EQ(inputNames(problem), (std::set<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(holdsEverywhere(problem));
}

TEST_F(BuildProblem, ASurplusInputNamedLikeASpecInputGetsAFreshName)
{
    BooleanDAG& problem = miter("Filter F {\n"
                                "  spec(bit a, !bit o) { o = !a; }\n"
                                "  sketch PARVELS spec(bit x, bit a, !bit o) { o = !x; }\n"
                                "}\n");
    EXPECT_EQ(inputNames(problem), (std::set<std::string>{"a", "a_1"}));
    EXPECT_TRUE(holdsEverywhere(problem));
}

TEST_F(BuildProblem, AFreshNameAvoidsTheNamesOfBothDags)
{
    BooleanDAG& problem = miter("Filter F {\n"
                                "  spec(bit a, bit a_1, !bit o) { o = a & a_1; }\n"
                                "  sketch PARVELS spec(bit a_1, bit a_2, bit a, !bit o) { o = a_1 & a_2; }\n"
                                "}\n");
    EXPECT_EQ(inputNames(problem), (std::set<std::string>{"a", "a_1", "a_2"}));
    EXPECT_TRUE(holdsEverywhere(problem));
}

}  // namespace
