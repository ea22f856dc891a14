/*
 * Tests evaluateDag, which computes values for the nodes of a graph from named inputs and
 * controls. The result answers value_of for a node and output for a named output, and lists the
 * assertions that failed. Function calls go through a callback given by the caller. A graph or
 * input without a defined result, such as a missing value, one outside its bits or a parent that
 * is not in the graph, ends in a DagInterpreterError.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "BooleanDAG.h"
#include "DagFixtures.h"
#include "DagInterpreter.h"

namespace {

using dagfix::addArracc;
using dagfix::addArrass;
using dagfix::addConst;

class DagInterpreterTest : public dagfix::DagTest {};

TEST_F(DagInterpreterTest, OperatorsFollowTheSystemsArithmetic)
{
    bool_node* x = dag.add_input(3, "x");
    bool_node* y = dag.add_input(3, "y");
    bool_node* b = dag.add_input(-1, "b");
    bool_node* c = dag.add_control(-1, "c");
    // The two extremes show that sums and negation wrap: INT_MAX + 7 gives INT_MIN + 6, and
    // negating INT_MIN gives INT_MIN again.
    bool_node* big = addConst(dag, INT_MAX);
    bool_node* smallest = addConst(dag, INT_MIN);
    // The columns belong to the two evaluations below: b is 1 in both, while c is 0 in the first
    // and 1 in the second, which turns AND on and XOR off.
    struct Case { bool_node* node; int when_x7_y0; int when_x6_y4; } cases[] = {
        {dag.make_node(b, c, bool_node::AND), 0, 1},
        {dag.make_node(b, c, bool_node::OR), 1, 1},
        {dag.make_node(b, c, bool_node::XOR), 1, 0},
        {dag.make_node(b, nullptr, bool_node::NOT), 0, 0},
        {dag.make_node(b, nullptr, bool_node::AND), 1, 1},  // an absent operand is TRUE
        {dag.make_node(x, y, bool_node::PLUS), 7, 10},
        {dag.make_node(x, y, bool_node::TIMES), 0, 24},
        {dag.make_node(x, y, bool_node::DIV), 0, 1},  // by 0 gives 0
        {dag.make_node(x, y, bool_node::MOD), 0, 2},
        {dag.make_node(x, nullptr, bool_node::NEG), -7, -6},
        {dag.make_node(x, nullptr, bool_node::PLUS), 8, 7},  // an absent operand is 1
        {dag.make_node(x, y, bool_node::GT), 1, 1},
        {dag.make_node(x, y, bool_node::GE), 1, 1},
        {dag.make_node(x, y, bool_node::LT), 0, 0},
        {dag.make_node(x, y, bool_node::LE), 0, 0},
        {dag.make_node(x, y, bool_node::EQ), 0, 0},
        {dag.make_node(big, x, bool_node::PLUS), INT_MIN + 6, INT_MIN + 5},
        {dag.make_node(smallest, nullptr, bool_node::NEG), INT_MIN, INT_MIN},
        {dag.make_node(smallest, b, bool_node::DIV), INT_MIN, INT_MIN},
        {dag.make_node(b, x, bool_node::PLUS), 8, 7},  // a bit as the integer 1
    };
    DagEvaluation first = evaluateDag(dag, {{"x", 7}, {"y", 0}, {"b", 1}}, {{"c", 0}});
    DagEvaluation second = evaluateDag(dag, {{"x", 6}, {"y", 4}, {"b", 1}}, {{"c", 1}});
    for (const Case& c : cases) {
        ASSERT_NE(c.node, nullptr);
        EXPECT_EQ(first.value_of(c.node), c.when_x7_y0) << c.node->get_name();
        EXPECT_EQ(second.value_of(c.node), c.when_x6_y4) << c.node->get_name();
    }
}

TEST_F(DagInterpreterTest, SelectionsArraysAndIntegerControls)
{
    bool_node* i = dag.add_input(3, "i");
    bool_node* b = dag.add_input(-1, "b");
    bool_node* c10 = addConst(dag, 10);
    bool_node* c20 = addConst(dag, 20);
    // The first node selects among the list: b = 0 takes c10 and b = 1 takes c20.
    bool_node* by_bit = addArracc(dag, b, {c10, c20});
    bool_node* by_int = addArracc(dag, i, {c10, c20, nullptr});
    // Gives c20 when i equals 2 and c10 otherwise.
    bool_node* assign = addArrass(dag, i, 2, c10, c20);
    // The bits count from the lowest up, so b = 1 gives 1 + 0 + 4 = 5.
    bool_node* number = dagfix::addActrl(dag, {b, addConst(dag, 0), b});
    struct Case { int i, b; int by_bit, by_int, assign, number; } cases[] = {
        {0, 0, 10, 10, 10, 0},
        {1, 1, 20, 20, 10, 5},
        {2, 0, 10, 1, 20, 0},  // an absent choice is 1
        {5, 1, 20, 0, 10, 5},  // an index past the choices selects 0
    };
    for (const Case& c : cases) {
        DagEvaluation result = evaluateDag(dag, {{"i", c.i}, {"b", c.b}});
        EXPECT_EQ(result.value_of(by_bit), c.by_bit) << "i=" << c.i;
        EXPECT_EQ(result.value_of(by_int), c.by_int) << "i=" << c.i;
        EXPECT_EQ(result.value_of(assign), c.assign) << "i=" << c.i;
        EXPECT_EQ(result.value_of(number), c.number) << "i=" << c.i;
    }
}

TEST_F(DagInterpreterTest, OutputsAndAssertions)
{
    bool_node* x = dag.add_input(2, "x");
    bool_node* positive = dag.make_node(x, addConst(dag, 0), bool_node::GT);
    ASSERT_node* holds = dagfix::addAssert(dag, positive, "x > 0");
    ASSERT_node* small = dagfix::addAssert(dag, dag.make_node(x, addConst(dag, 2), bool_node::LT), "x < 2");
    // The declared width does not cut the result: 3 * 3 comes out as 9, which needs four bits.
    dag.add_output(2, dag.make_node(x, x, bool_node::TIMES), "square");

    DagEvaluation one = evaluateDag(dag, {{"x", 1}});
    EXPECT_TRUE(one.assertions_hold());
    EXPECT_EQ(one.output("square"), 1);
    // A failed assertion is recorded and does not stop the evaluation, so the output can still be
    // read.
    DagEvaluation three = evaluateDag(dag, {{"x", 3}});
    EXPECT_EQ(three.failed_assertions, std::vector<const ASSERT_node*>{small});
    EXPECT_EQ(three.output("square"), 9);
    DagEvaluation zero = evaluateDag(dag, {{"x", 0}});
    ASSERT_EQ(zero.failed_assertions.size(), 1u);
    ASSERT_EQ(zero.failed_assertions[0], holds);
    EXPECT_EQ(zero.failed_assertions[0]->get_assert_text(), "x > 0");
    EXPECT_THROW(zero.output("nothing"), DagInterpreterError);
}

TEST_F(DagInterpreterTest, CallsNeedACallback)
{
    bool_node* x = dag.add_input(3, "x");
    bool_node* guard = dag.add_input(-1, "g");
    // The guard g is not among the arguments, so the callback sees x and 4 and returns 2 + 4 = 6.
    UFUN_node* call = dagfix::addUfun(dag, "f", 3, guard, {x, addConst(dag, 4)});
    dag.add_output(3, call, "o");
    UfunCallback add = [](const std::string& function, const std::vector<int>& args) {
        EXPECT_EQ(function, "f");
        return args.at(0) + args.at(1);
    };
    EXPECT_EQ(evaluateDag(dag, {{"x", 2}, {"g", 1}}, {}, add).output("o"), 6);
    try {
        evaluateDag(dag, {{"x", 2}, {"g", 1}});
        FAIL() << "a call without a callback was evaluated";
    } catch (const DagInterpreterError& e) {
        EXPECT_EQ(std::string(e.what()), "name_3__UFUN calls f, but no callback evaluates calls");
    }
}

TEST_F(DagInterpreterTest, RefusesWhatHasNoMeaning)
{
    bool_node* x = dag.add_input(2, "x");
    bool_node* b = dag.add_input(-1, "b");
    // An AND over a 2-bit integer works while x is 1; a 3 is refused at evaluation, not when the
    // node is made.
    bool_node* wrong = dag.make_node(x, b, bool_node::AND);
    ASSERT_NE(wrong, nullptr);
    struct Case { std::map<std::string, int> inputs; std::string message; } cases[] = {
        {{{"b", 1}}, "x__S needs a value: no input named 'x' was given"},
        {{{"x", 4}, {"b", 1}}, "x__S is given 4, outside its 2 bits"},
        {{{"x", 1}, {"b", -1}}, "b__S is given -1, outside its 1 bits"},
        {{{"x", 3}, {"b", 1}}, "name_2__AND reads 3 where a bit is needed"},
    };
    for (const Case& c : cases) {
        try {
            evaluateDag(dag, c.inputs);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const DagInterpreterError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // A node whose parent is not in the DAG (left behind by a bad join).
    SRC_node stray("stray");
    // x = 1 is a legal operand, so the stray parent is the one reason for the error.
    wrong->father = &stray;
    EXPECT_THROW(evaluateDag(dag, {{"x", 1}, {"b", 1}}), DagInterpreterError);
    // Undone before the next check, which is to fail for the output without a parent; stray is
    // also a local object that must not stay linked.
    wrong->father = b;
    bool_node* unassigned = dag.add_output(-1, "o");
    ASSERT_NE(unassigned, nullptr);
    EXPECT_THROW(evaluateDag(dag, {{"x", 1}, {"b", 1}}), DagInterpreterError);
    unassigned->mother = b;
    EXPECT_EQ(evaluateDag(dag, {{"x", 1}, {"b", 1}}).output("o"), 1);
}

TEST_F(DagInterpreterTest, EvaluatesUnsortedAndDeepDags)
{
    bool_node* a = dag.add_input(-1, "a");
    bool_node* last = a;
    // 200000 inversions cancel out, so the output equals a. A walk that recurses through the
    // parents would go that many calls deep and could exhaust the stack.
    for (int i = 0; i < 200000; ++i)
        last = dag.make_node(last, nullptr, bool_node::NOT);
    dag.add_output(-1, last, "o");
    // Swaps the first and the last inversion, since slot 0 holds a and the last slot the output.
    // The list is then no longer in parent-first order, so the values have to be found through the
    // parent links.
    std::swap(dag.nodes[1], dag.nodes[dag.size() - 2]);
    EXPECT_EQ(evaluateDag(dag, {{"a", 1}}).output("o"), 1);
    EXPECT_EQ(evaluateDag(dag, {{"a", 0}}).output("o"), 0);
}

}  // namespace
