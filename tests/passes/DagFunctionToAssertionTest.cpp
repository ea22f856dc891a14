/*
 * Runs DagFunctionToAssertion over small caller DAGs and checks the graph it leaves, first by its
 * nodes and then, for the rewritten calls, by evaluating it. The fixture's table knows the single
 * name "f", so a call of "f" takes the rewriting path and a call of another name the path that
 * keeps it. Both collectors scan the current dag.nodes, so what they return after process()
 * describes the rewritten DAG.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BooleanDAG.h"
#include "DagFixtures.h"
#include "DagFunctionToAssertion.h"
#include "DagInterpreter.h"
#include "NonNull.h"

namespace {

using dagfix::addUfun;

class DagFunctionToAssertionTest : public dagfix::DagTest {
protected:
    void TearDown() override
    {
        body.delete_all_nodes();
        DagTest::TearDown();
    }

    std::vector<bool_node*> ofType(NodeType type) const
    {
        std::vector<bool_node*> found;
        for (bool_node* node : dag.nodes)
            if (NOT_NULL(node)->type == type)
                found.push_back(node);
        return found;
    }

    // A null entry would be skipped here, because dynamic_cast of a null pointer gives null;
    // ofType passes each entry through NOT_NULL instead.
    std::vector<UFUN_node*> calls() const
    {
        std::vector<UFUN_node*> found;
        for (bool_node* node : dag.nodes)
            if (auto* call = dynamic_cast<UFUN_node*>(node))
                found.push_back(call);
        return found;
    }

    BooleanDAG body;  // what the table holds for "f"; never read
    FunctionMap functions{{"f", &body}};
};

// Boolean and integer calls of a function with a body both read the one
// constant 0; each call leaves an assertion that its guard is false.
TEST_F(DagFunctionToAssertionTest, CallsWithABodyBecomeZeroAndAnAssertionOnTheGuard)
{
    bool_node* a = dag.add_input(2, "a");
    bool_node* g = dag.add_input(-1, "g");
    bool_node* h = dag.add_input(-1, "h");
    UFUN_node* bitCall = addUfun(dag, "f", 1, g, {a});
    UFUN_node* intCall = addUfun(dag, "f", 2, h, {a});
    dag.add_output(-1, bitCall, "r");
    dag.add_output(5, intCall, "s");
    // The names are copied before the pass because it takes both calls out of the DAG, and the
    // expected assertion texts contain them.
    std::string bitName = bitCall->get_name();
    std::string intName = intCall->get_name();

    DagFunctionToAssertion pass(dag, functions, dagfix::kInputBits);
    pass.process(dag);

    EXPECT_TRUE(calls().empty());
    std::vector<bool_node*> outputs = dag.nodes_of_type(bool_node::DST);
    ASSERT_EQ(outputs.size(), 2u);
    ASSERT_TRUE(noneNull(outputs));
    ASSERT_NE(outputs[0]->mother, nullptr);
    ASSERT_EQ(outputs[0]->mother->type, bool_node::CONST);
    EXPECT_EQ(outputs[0]->mother, outputs[1]->mother);
    EXPECT_EQ(static_cast<CONST_node*>(outputs[0]->mother)->get_constant(), 0);

    std::vector<bool_node*> asserts = ofType(bool_node::ASSERT);
    ASSERT_EQ(asserts.size(), 2u);
    std::vector<std::string> texts;
    for (bool_node* node : asserts) {
        ASSERT_NE(node->mother, nullptr);
        ASSERT_EQ(node->mother->type, bool_node::NOT);
        ASSERT_NE(node->mother->mother, nullptr);
        // Joining the text with the guard's name, found below the NOT, ties each assertion to its
        // own call: swapped guards would give different strings.
        texts.push_back(static_cast<ASSERT_node*>(node)->get_assert_text() + " on " + node->mother->mother->name);
    }
    // Sorting both sides keeps the test independent of the order of the assertions in the DAG.
    std::sort(texts.begin(), texts.end());
    std::vector<std::string> expected{"function was not inlined enough " + bitName + " on g",
                                      "function was not inlined enough " + intName + " on h"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(texts, expected);

    for (int gv = 0; gv < 2; ++gv) {
        for (int hv = 0; hv < 2; ++hv) {
            DagEvaluation run = evaluateDag(dag, {{"a", 1}, {"g", gv}, {"h", hv}});
            // Each guard that is 1 fails its own assertion: g = 1, h = 0 gives one failure, g = h
            // = 1 gives two.
            EXPECT_EQ(run.failed_assertions.size(), size_t(gv + hv));
            EXPECT_EQ(run.output("r"), 0);
            EXPECT_EQ(run.output("s"), 0);
        }
    }
}

// Calls of functions the table does not hold are left for the elimination
// of uninterpreted functions; the rest of the DAG is still simplified.
TEST_F(DagFunctionToAssertionTest, CallsWithoutABodyStayAndOtherNodesAreSimplified)
{
    bool_node* a = dag.add_input(2, "a");
    bool_node* g = dag.add_input(-1, "g");
    // AND of g with itself equals g, so the guard gives the pass something to simplify while the
    // call stays.
    bool_node* both = dag.make_node(g, g, bool_node::AND);
    UFUN_node* call = addUfun(dag, "unknown", 2, both, {a});
    dag.add_output(5, call, "r");

    DagFunctionToAssertion pass(dag, functions, dagfix::kInputBits);
    pass.process(dag);

    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0], call);
    EXPECT_EQ(call->mother, g);
    EXPECT_TRUE(ofType(bool_node::AND).empty());
    EXPECT_TRUE(ofType(bool_node::ASSERT).empty());
}

}  // namespace
