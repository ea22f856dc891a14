/*
 * Wires the inputs a, b, v and w through ARRACC selections to outputs and checks the condition
 * getCondition derives for one of them: the selector values under which its value gets through the
 * selections, or null if there is no such restriction. The nodes made for an answer collect in
 * store, so its size shows whether a question built something new or reused what was there. The
 * extractor keeps its trees between questions, so a test that wants a fresh start calls reset().
 */
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "BooleanDAG.h"
#include "CaptureStreams.h"
#include "DagFixtures.h"
#include "ExtractEvaluationCondition.h"
#include "NodeStore.h"
#include "NonNull.h"
#include "PassTesting.h"

namespace {

using dagfix::addArracc;

class EvaluationConditionTest : public dagfix::DagTest {
protected:
    void SetUp() override
    {
        DagTest::SetUp();
        a = dag.add_input(-1, "a");
        b = dag.add_input(-1, "b");
        v = dag.add_input(-1, "v");
        w = dag.add_input(-1, "w");
        ASSERT_TRUE(noneNull({a, b, v, w}));
    }

    // The nodes the object made join the DAG, which frees them.
    void TearDown() override
    {
        // This has to precede the base teardown, or the DAG would not yet hold these nodes when it
        // frees its own.
        dag.append_nodes(store.fresh_nodes);
        DagTest::TearDown();
    }

    bool_node* out(bool_node* value) { return dag.add_output(-1, value, "o" + std::to_string(dag.size())); }

    bool_node* condition(bool_node* node, bool print = false) { return extract.getCondition(node, store, print); }

    bool_node* a = nullptr;
    bool_node* b = nullptr;
    bool_node* v = nullptr;
    bool_node* w = nullptr;
    NodeStore store;
    ExtractEvaluationCondition extract;
};

TEST_F(EvaluationConditionTest, ValueReachingOnlyOutputsHasNoCondition)
{
    out(dag.make_node(v, w, bool_node::AND));
    out(v);
    EXPECT_EQ(condition(v), nullptr);
    EXPECT_TRUE(store.fresh_nodes.empty());
}

TEST_F(EvaluationConditionTest, ChoiceZeroGivesTheNegatedSelectorAndChoiceOneTheSelector)
{
    out(addArracc(dag, a, {v, w}));
    bool_node* negated = condition(v);
    ASSERT_NE(negated, nullptr);
    EXPECT_EQ(negated->type, bool_node::NOT);
    EXPECT_EQ(negated->mother, a);
    EXPECT_EQ(negated->name, "aFAFUFO");
    EXPECT_EQ(store.fresh_nodes, std::vector<bool_node*>{negated});
    EXPECT_EQ(negated->revision, 1);
    EXPECT_TRUE(passtest::hasChild(a, negated));

    // Choice 1 is taken when a is 1, so the existing selector is itself the condition and the
    // store stays at one node.
    EXPECT_EQ(condition(w), a);
    EXPECT_EQ(store.fresh_nodes.size(), 1u);
}

TEST_F(EvaluationConditionTest, NestedSelectionsGiveTheConjunctionOfTheirLiterals)
{
    // a ? y : (b ? z : v), v being choice 0 of the inner selection.
    bool_node* inner = addArracc(dag, b, {v, w});
    // v gets through the inner selection when b = 0 and through the outer one when a = 0, so the
    // answer is NOT a AND NOT b: two negations and one conjunction, with the outer literal made
    // first.
    out(addArracc(dag, a, {inner, w}));
    bool_node* answer = condition(v);
    ASSERT_NE(answer, nullptr);
    ASSERT_EQ(store.fresh_nodes.size(), 3u);
    bool_node* notA = store.fresh_nodes[0];
    bool_node* notB = store.fresh_nodes[1];
    ASSERT_TRUE(noneNull({notA, notB}));
    EXPECT_EQ(answer, store.fresh_nodes[2]);
    EXPECT_EQ(answer->type, bool_node::AND);
    EXPECT_EQ(answer->mother, notA);
    EXPECT_EQ(answer->father, notB);
    EXPECT_EQ(notA->mother, a);
    EXPECT_EQ(notB->mother, b);
}

TEST_F(EvaluationConditionTest, NodeInBothChoicesGivesTheOrOfBoth)
{
    out(addArracc(dag, a, {v, v}));
    bool_node* answer = condition(v);
    ASSERT_NE(answer, nullptr);
    // NOT a OR a holds for both values of a, yet the answer is expected as a plain OR node, not
    // simplified.
    EXPECT_EQ(answer->type, bool_node::OR);
    ASSERT_NE(answer->mother, nullptr);
    EXPECT_EQ(answer->mother->type, bool_node::NOT);
    EXPECT_EQ(answer->mother->mother, a);
    EXPECT_EQ(answer->father, a);
}

TEST_F(EvaluationConditionTest, EachSelectionHasATreeOfItsOwn)
{
    out(addArracc(dag, a, {v, w}));
    out(addArracc(dag, a, {v, b}));
    bool_node* answer = condition(v);
    ASSERT_NE(answer, nullptr);
    ASSERT_EQ(answer->type, bool_node::OR);
    // Both literals mean NOT a, but each selection makes its own node, so the two parents differ.
    EXPECT_NE(answer->mother, answer->father);
    for (bool_node* literal : {answer->mother, answer->father}) {
        ASSERT_NE(literal, nullptr);
        EXPECT_EQ(literal->type, bool_node::NOT);
        EXPECT_EQ(literal->mother, a);
    }
}

TEST_F(EvaluationConditionTest, SelectionsThatAddNoLiteralArePassedThrough)
{
    bool_node* wide = dag.add_input(2, "i");
    struct Case {
        const char* what;
        std::vector<bool_node*> choices;
        bool_node* index;
    };
    // In each case v enters a selection that contributes no literal. That selection is choice 1 of
    // the one beyond it, so the whole condition comes down to a.
    std::vector<Case> cases{
        {"entered through the index", {a, w}, v},
        {"three choices", {v, w, a}, b},
        {"an integer index", {v, w}, wide},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool_node* select = addArracc(dag, c.index, c.choices);
        // Beyond the pass-through selection the value still meets a literal.
        bool_node* beyond = addArracc(dag, a, {w, select});
        out(beyond);
        EXPECT_EQ(condition(v), a);
        // The output now reads a in place of this case's outer selection. Compacting and
        // relabelling bring the ids up to date, which the next round's replace by id relies on,
        // and the reset drops trees built for the old graph.
        dag.replace(beyond->id, a);
        dag.compact_nodes();
        dag.relabel();
        extract.reset();
    }
}

TEST_F(EvaluationConditionTest, LaterQuestionReusesTheTreeOfAKnownSelection)
{
    bool_node* inner = addArracc(dag, b, {v, w});
    out(addArracc(dag, a, {inner, w}));
    bool_node* first = condition(v);
    size_t made = store.fresh_nodes.size();
    EXPECT_EQ(condition(v), first);
    EXPECT_EQ(store.fresh_nodes.size(), made);
}

TEST_F(EvaluationConditionTest, PrintWritesTheTreeOnlyForACondition)
{
    bool_node* inner = addArracc(dag, b, {v, w});
    out(addArracc(dag, a, {inner, w}));
    {
        CaptureStream captured(std::cout);
        condition(v, false);
        EXPECT_EQ(captured.text(), "");
    }
    // Without this the printing question would meet the trees left by the silent one.
    extract.reset();
    {
        CaptureStream captured(std::cout);
        condition(v, true);
        EXPECT_EQ(captured.text(), " BEGIN ----------\n"
                                   "NULL ->  ! b__S:1\n"
                                   " ! b__S:1 ->  ! a__S:0\n"
                                   " END   ----------\n");
    }
    {
        CaptureStream captured(std::cout);
        // a enters the outer selection only as its index, which gives no literal, so nothing is
        // printed although print is set.
        EXPECT_EQ(condition(a, true), nullptr);
        EXPECT_EQ(captured.text(), "");
    }
    EvalCondTree chosen;
    // Choice 1 labels the selector without the "!" that choice 0 has in the printed tree above.
    chosen.selector = a;
    chosen.choice = 1;
    EXPECT_EQ(ExtractEvaluationCondition::label(chosen), "a__S:0");
}

TEST_F(EvaluationConditionTest, SelectionReachedThroughNeitherIndexNorChoiceIsAnError)
{
    ARRACC_node* odd = addArracc(dag, a, {w, b});
    odd->father = v;  // a selection has no second parent
    // The link is made in both directions by hand: a walk over the children of v finds the
    // selection, which then has v neither as index nor as choice.
    v->child_set.insert(odd);
    out(odd);
    dagfix::expectBasicError([&] { condition(v); }, "This is very strange; this shouldn't happen.");
}

TEST_F(EvaluationConditionTest, LongChainOfSelectionsNeedsNoDeepRecursion)
{
    const int depth = 100000;
    bool_node* value = v;
    for (int k = 0; k < depth; ++k)
        value = addArracc(dag, k % 2 ? a : b, {value, w});
    out(value);
    bool_node* answer = condition(v);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->type, bool_node::AND);
    // Each selection adds one negation, and joining them takes one AND fewer: 100000 + 99999 =
    // 199999 nodes. The nested case above is the same sum for depth 2, giving 3.
    EXPECT_EQ(store.fresh_nodes.size(), size_t(2 * depth - 1));
}

}  // namespace
