/*
 * Builds small DAGs node by node, runs BackwardsAnalysis on them and checks which operands it
 * rewrites from what must hold where a node's value matters. In AND(x, inner), for instance, inner
 * counts only where x is 1, so a gate or selection on x inside it can be simplified. The fixture's
 * run() also checks that the DAG keeps its meaning and stays closed; the tests then compare node
 * pointers. Two further tests drive BackwardsFacts by hand, and a last one repeats the meaning
 * check on random DAGs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BackwardsAnalysis.h"
#include "BooleanDAG.h"
#include "DagFixtures.h"
#include "NonNull.h"
#include "PassTesting.h"

namespace {

using dagfix::addArracc;
using dagfix::addArrass;

class BackwardsAnalysisTest : public dagfix::DagTest {
protected:
    void SetUp() override
    {
        DagTest::SetUp();
        // All three inputs exist in every fixture test, so z counts towards the size even where a
        // test does not use it.
        x = dag.add_input(-1, "x");
        y = dag.add_input(-1, "y");
        z = dag.add_input(-1, "z");
    }

    // The builders end the test when the DAG hands back no node.
    bool_node* op(bool_node* mother, bool_node* father, NodeType type)
    {
        return NOT_NULL(dag.make_node(mother, father, type));
    }
    bool_node* NOT(bool_node* operand) { return NOT_NULL(dag.make_node(operand, nullptr, bool_node::NOT)); }
    bool_node* out(bool_node* value, const std::string& name = "o")
    {
        return NOT_NULL(dag.add_output(-1, value, name));
    }

    // Runs the pass, checking that the meaning is kept. Fixtures are built
    // in topological order, so ids already equal positions.
    void run()
    {
        passtest::expectPassKeepsMeaning(dag, [](BooleanDAG& d) { BackwardsAnalysis().process(d); });
        passtest::expectClosedDag(dag);
    }

    // Compares addresses only and does not read through the argument, so it can be asked about a
    // node that the pass has removed.
    bool contains(const bool_node* node) const
    {
        return std::find(dag.nodes.begin(), dag.nodes.end(), node) != dag.nodes.end();
    }

    int countOfType(NodeType type) const
    {
        return int(std::count_if(dag.nodes.begin(), dag.nodes.end(),
                                 [type](bool_node* n) { return NOT_NULL(n)->type == type; }));
    }

    bool_node* x = nullptr;
    bool_node* y = nullptr;
    bool_node* z = nullptr;
};

TEST_F(BackwardsAnalysisTest, AndUnderAKnownTrueOperandBecomesItsOtherOperand)
{
    // outer needs inner only where x is 1, and there AND(x, y) equals y.
    bool_node* inner = op(x, y, bool_node::AND);
    bool_node* outer = op(x, inner, bool_node::AND);
    bool_node* o = out(outer);
    run();
    EXPECT_FALSE(contains(inner));
    EXPECT_EQ(o->mother, outer);
    EXPECT_EQ(outer->mother, x);
    EXPECT_EQ(outer->father, y);
    EXPECT_EQ(dag.size(), 5);  // x, y, z, the AND and the output
}

TEST_F(BackwardsAnalysisTest, AndUnderAKnownFalseOperandBecomesTheConstantZero)
{
    // Where x is 1, NOT(x) is 0, so inner is 0 whatever y is.
    bool_node* inner = op(NOT(x), y, bool_node::AND);
    bool_node* outer = op(x, inner, bool_node::AND);
    out(outer);
    run();
    EXPECT_FALSE(contains(inner));
    ASSERT_NE(outer->father, nullptr);
    ASSERT_EQ(outer->father->type, bool_node::CONST);
    EXPECT_EQ(static_cast<CONST_node*>(outer->father)->get_constant(), 0);
}

TEST_F(BackwardsAnalysisTest, OrUnderAKnownFalseOperandBecomesItsOtherOperand)
{
    // An OR needs its other operand only where x is 0, and there OR(x, y) equals y.
    bool_node* inner = op(x, y, bool_node::OR);
    bool_node* outer = op(x, inner, bool_node::OR);
    out(outer);
    run();
    EXPECT_FALSE(contains(inner));
    EXPECT_EQ(outer->father, y);
}

TEST_F(BackwardsAnalysisTest, OrUnderAKnownTrueOperandBecomesTheConstantOne)
{
    bool_node* inner = op(NOT(x), y, bool_node::OR);
    bool_node* outer = op(x, inner, bool_node::OR);
    out(outer);
    run();
    ASSERT_NE(outer->father, nullptr);
    ASSERT_EQ(outer->father->type, bool_node::CONST);
    EXPECT_EQ(static_cast<CONST_node*>(outer->father)->get_constant(), 1);
}

TEST_F(BackwardsAnalysisTest, SelectionOnAKnownBitIndexBecomesTheChosenChoice)
{
    bool_node* inner = addArracc(dag, x, {y, z});
    // inner is choice 1 of outer, reached only where x is 1, so it can give way to its own choice
    // 1, which is z.
    bool_node* outer = addArracc(dag, x, {z, inner});
    out(outer);
    run();
    EXPECT_FALSE(contains(inner));
    EXPECT_EQ(static_cast<arith_node*>(outer)->extra_parents[1], z);
}

TEST_F(BackwardsAnalysisTest, SelectionOnANegatedIndexReadsTheIndexInverted)
{
    bool_node* inner = addArracc(dag, x, {y, z});
    bool_node* outer = addArracc(dag, NOT(x), {z, inner});  // inner counts where x is 0
    out(outer);
    run();
    // NOT(x) being 1 means that x is 0, which picks choice 0 of inner.
    EXPECT_EQ(static_cast<arith_node*>(outer)->extra_parents[1], y);
}

TEST_F(BackwardsAnalysisTest, ArrayAssignmentNewValueKnowsTheIndex)
{
    bool_node* i = dag.add_input(3, "i");
    bool_node* w = dag.add_input(-1, "w");
    bool_node* select = addArracc(dag, i, {x, y, z, w, x});
    // The assignment takes select where i equals 3 and y elsewhere. So select is read only with i
    // at 3 and can give way to its choice 3, counted from 0: w.
    bool_node* assign = addArrass(dag, i, 3, y, select);
    out(assign);
    run();
    EXPECT_FALSE(contains(select));
    EXPECT_EQ(static_cast<arith_node*>(assign)->extra_parents[1], w);
}

TEST_F(BackwardsAnalysisTest, KnownIndexOutsideTheChoicesLeavesTheSelection)
{
    bool_node* i = dag.add_input(3, "i");
    bool_node* select = addArracc(dag, i, {x, y, z});
    // Three choices have the indices 0 to 2, so index 5 names nothing that could take the place of
    // select.
    bool_node* assign = addArrass(dag, i, 5, y, select);
    out(assign);
    run();
    EXPECT_TRUE(contains(select));
    EXPECT_EQ(static_cast<arith_node*>(assign)->extra_parents[1], select);
}

TEST_F(BackwardsAnalysisTest, ArrayAssignmentWithAKnownIndexBecomesTheMatchingValue)
{
    bool_node* inner = addArrass(dag, x, 1, y, z);  // z where x is 1
    bool_node* outer = op(x, inner, bool_node::AND);
    out(outer);
    run();
    EXPECT_FALSE(contains(inner));
    EXPECT_EQ(outer->father, z);
}

TEST_F(BackwardsAnalysisTest, NodeSharedWithAnotherContextKeepsOnlyCommonFacts)
{
    bool_node* inner = op(x, y, bool_node::AND);
    bool_node* outer = op(x, inner, bool_node::AND);
    out(outer, "o1");
    // This output reads inner with no fact about x. The facts common to both uses are then empty,
    // and inner cannot be replaced by y, although outer alone would allow it.
    out(inner, "o2");
    run();
    EXPECT_TRUE(contains(inner));
    EXPECT_EQ(outer->father, inner);
    EXPECT_EQ(inner->mother, x);
}

TEST_F(BackwardsAnalysisTest, RewritesToZeroShareOneConstant)
{
    bool_node* first = op(x, op(NOT(x), y, bool_node::AND), bool_node::AND);
    bool_node* second = op(x, op(NOT(x), z, bool_node::AND), bool_node::AND);
    out(first, "o1");
    out(second, "o2");
    run();
    EXPECT_EQ(countOfType(bool_node::CONST), 1);
    EXPECT_EQ(first->father, second->father);
}

TEST_F(BackwardsAnalysisTest, NothingIsKnownAtAnOutputOrAssertion)
{
    // The assertion says x holds, but it gives no context to the output.
    dagfix::addAssert(dag, x, "x holds");
    bool_node* both = op(x, y, bool_node::AND);
    out(both);
    std::vector<bool_node*> before = dag.nodes;
    run();
    EXPECT_TRUE(contains(both));
    EXPECT_EQ(both->mother, x);
    EXPECT_EQ(dag.size(), int(before.size()));  // no rewrite, no new node
}

TEST(BackwardsFactsTest, OneDatumAtATimeAndNonePendingOnATarget)
{
    reset_node_uids();
    SRC_node a("a");
    a.id = 0;
    BackwardsFacts source;
    source.state = 1;
    source.push({&a, 1});
    // The refused push leaves {a, 1} pending: the pop further down succeeds once, and only the
    // next one fails.
    dagfix::expectBasicError([&] { source.push({&a, 0}); }, "Only one datum can be pushed at a time");
    BackwardsFacts target;
    target.push({&a, 0});
    // Here the target itself has a datum pending. A pending datum in the source is allowed, as the
    // meets of the next test show.
    dagfix::expectBasicError([&] { target.meet(source); }, "This shouldn't happen");
    source.pop();
    dagfix::expectBasicError([&] { source.pop(); }, "Only one datum can be pushed at a time");
}

TEST(BackwardsFactsTest, MeetIntersectsContributionsAndTheSmallestValueCounts)
{
    reset_node_uids();
    SRC_node a("a");
    SRC_node b("b");
    a.id = 0;
    b.id = 1;
    NOT_node notA;
    notA.mother = &a;
    BackwardsFacts target;
    BackwardsFacts unreached;  // state 0: influences nothing, changes nothing
    unreached.push({&b, 1});
    target.meet(unreached);
    EXPECT_EQ(target.state, 0);

    BackwardsFacts first;
    first.state = 2;
    // a is listed with both values and the lookup answers with the smaller, 0. For notA it looks
    // through the NOT and answers 1.
    first.facts = {{&a, 1}, {&a, 0}};
    first.push({&b, 1});
    target.meet(first);
    first.pop();
    int value = -1;
    ASSERT_TRUE(target.knownValue(&a, value));
    EXPECT_EQ(value, 0);
    ASSERT_TRUE(target.knownValue(&notA, value));
    EXPECT_EQ(value, 1);

    BackwardsFacts second;
    second.state = 1;
    // second has no datum on b and only {a, 0} on a, so the intersection keeps that one and drops
    // {a, 1}.
    second.facts = {{&a, 0}};
    target.meet(second);
    EXPECT_EQ(target.state, 1);
    ASSERT_EQ(target.facts.size(), 1u);
    EXPECT_FALSE(target.knownValue(&b, value));
}

TEST(BackwardsAnalysisRandom, KeepsTheMeaningOfRandomDags)
{
    for (unsigned seed = 1; seed <= 200; ++seed) {
        reset_node_uids();
        BooleanDAG dag;
        passtest::buildRandomDag(dag, seed, 12 + int(seed % 25));
        SCOPED_TRACE("seed " + std::to_string(seed));
        passtest::expectPassKeepsMeaning(dag, [](BooleanDAG& d) { BackwardsAnalysis().process(d); });
        passtest::expectClosedDag(dag);
        // The nodes are freed before the check for a failure, so stopping at the first failing
        // seed leaves none behind.
        dag.delete_all_nodes();
        if (HasFailure())
            return;
    }
}

}  // namespace
