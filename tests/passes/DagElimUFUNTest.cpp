/*
 * Checks that DagElimUFUN replaces calls of uninterpreted functions by fresh inputs and
 * comparisons with earlier calls, so that equal arguments still give equal values. One DagElimUFUN
 * object processes the spec and then the parvel; its records of the spec's calls carry over, so
 * nodes of the parvel may read nodes of the spec. After enableUfunSymmetry, later parvel calls are
 * looked up among the spec's calls and an assertion demands a match. The first tests check exact
 * node shapes, while the ElimSoundness tests enumerate inputs and function tables and compare sets
 * of meanings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "BooleanDAG.h"
#include "CaptureStreams.h"
#include "DagElimUFUN.h"
#include "DagFixtures.h"
#include "DagInterpreter.h"
#include "NonNull.h"
#include "PassTesting.h"

namespace {

using passtest::Assignment;
using Meaning = std::map<std::string, int>;

// Every node is in the child sets of its parents, in whichever DAG they are.
void expectLinked(const BooleanDAG& dag)
{
    for (bool_node* node : dag.nodes) {
        ASSERT_NE(node, nullptr);
        std::vector<bool_node*> parents{node->mother, node->father};
        // Selections keep their choices in extra_parents, which mother and father do not cover.
        if (node->type == bool_node::ARITH_NODE)
            for (bool_node* extra : static_cast<arith_node*>(node)->extra_parents)
                parents.push_back(extra);
        for (bool_node* parent : parents) {
            if (parent != nullptr) {
                EXPECT_TRUE(passtest::hasChild(parent, node))
                    << node->get_name() << " is not a child of " << parent->get_name();
            }
        }
    }
}

// The Parvel's nodes that the miter did not take are freed; the rest belong
// to the miter.
void releaseLeftovers(BooleanDAG& parvel, const BooleanDAG& miter)
{
    // Ownership is decided by address: a node that the miter lists must be left alone, or it would
    // be freed twice.
    for (bool_node* node : parvel.nodes)
        if (node != nullptr && std::find(miter.nodes.begin(), miter.nodes.end(), node) == miter.nodes.end())
            delete node;
    // All three containers are emptied, so that delete_all_nodes in TearDown finds no node here
    // that the miter owns.
    parvel.nodes.clear();
    parvel.nodes_by_name.clear();
    parvel.io_node_lists.clear();
}

// Adds a second DAG, the parvel, beside the base fixture's DAG, which the tests call spec. Tests
// may run one pass object over both and so link the parvel's nodes to the spec's.
class ElimTest : public dagfix::DagTest {
protected:
    void TearDown() override
    {
        parvel.delete_all_nodes();
        DagTest::TearDown();
    }

    // With the default name, all calls in a test are of one function and so are compared with each
    // other. The guard may be null, as in many of the tests.
    UFUN_node* call(BooleanDAG& d, bool_node* guard, const std::vector<bool_node*>& args, const std::string& f = "f")
    {
        return dagfix::addUfun(d, f, 1, guard, args);
    }

    // The builders end the test when the DAG hands back no node.
    bool_node* out(BooleanDAG& d, bool_node* value, const std::string& name)
    {
        return NOT_NULL(d.add_output(-1, value, name));
    }

    bool_node* NOT(BooleanDAG& d, bool_node* operand)
    {
        return NOT_NULL(d.make_node(operand, nullptr, bool_node::NOT));
    }

    // node = ARRACC(EQ(now, earlier), [otherwise, matched]).
    static void expectComparison(bool_node* node, bool_node* now, bool_node* earlier, bool_node* otherwise,
                                 bool_node* matched)
    {
        // A fatal check leaves only this helper, not the test. A caller that goes on to read
        // through the node therefore wraps the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_NE(node, nullptr);
        ASSERT_EQ(node->type, bool_node::ARITH_NODE);
        auto* select = static_cast<arith_node*>(node);
        ASSERT_EQ(select->subtype, arith_node::ARRACC);
        ASSERT_NE(select->mother, nullptr);
        EXPECT_EQ(select->mother->type, bool_node::EQ);
        EXPECT_EQ(select->mother->mother, now);
        EXPECT_EQ(select->mother->father, earlier);
        // The comparison is the index: 0 (different) picks otherwise, 1 (equal) picks matched.
        EXPECT_EQ(select->extra_parents, (std::vector<bool_node*>{otherwise, matched}));
    }

    std::vector<bool_node*> ofType(const BooleanDAG& d, NodeType type) const
    {
        std::vector<bool_node*> found;
        for (bool_node* node : d.nodes)
            if (NOT_NULL(node)->type == type)
                found.push_back(node);
        return found;
    }

    BooleanDAG& spec = dag;
    BooleanDAG parvel;
};

TEST_F(ElimTest, DagWithoutCallsIsUnchanged)
{
    bool_node* x = spec.add_input(-1, "x");
    out(spec, NOT(spec, x), "o");
    std::vector<bool_node*> before = spec.nodes;
    CaptureStream captured(std::cout);
    DagElimUFUN().process(spec);
    EXPECT_EQ(spec.nodes, before);
    EXPECT_EQ(captured.text(), "");
}

TEST_F(ElimTest, SecondCallSelectsTheFirstCallsInputWhenTheArgumentsAreEqual)
{
    bool_node* x = spec.add_input(-1, "x");
    bool_node* g = spec.add_input(-1, "g");
    // Both calls have the argument x, yet the pass still builds EQ(x, x) and a second input f_1.
    // The comparison is 1, so the second call takes f_0 as well.
    bool_node* o1 = out(spec, call(spec, g, {x}), "o1");
    bool_node* o2 = out(spec, call(spec, g, {x}), "o2");
    DagElimUFUN().process(spec);
    bool_node* f0 = spec.find_named_node("f_0");
    bool_node* f1 = spec.find_named_node("f_1");
    ASSERT_NE(f0, nullptr);
    ASSERT_NE(f1, nullptr);
    EXPECT_EQ(o1->mother, f0);
    expectComparison(o2->mother, x, x, f1, f0);
    EXPECT_EQ(spec.nodes_of_type(bool_node::SRC), (std::vector<bool_node*>{x, g, f0, f1}));
    EXPECT_TRUE(ofType(spec, bool_node::ARITH_NODE).size() == 1u);
    expectLinked(spec);
}

TEST_F(ElimTest, ThirdCallIsComparedWithTheFirstCallOutermost)
{
    bool_node* x = spec.add_input(-1, "x");
    bool_node* y = spec.add_input(-1, "y");
    bool_node* z = spec.add_input(-1, "z");
    // Nothing reads this call, but it must still be recorded, since both later calls are compared
    // with it.
    call(spec, nullptr, {x});
    bool_node* o2 = out(spec, call(spec, nullptr, {y}), "o2");
    bool_node* o3 = out(spec, call(spec, nullptr, {z}), "o3");
    DagElimUFUN().process(spec);
    bool_node* f0 = spec.find_named_node("f_0");
    bool_node* f1 = spec.find_named_node("f_1");
    bool_node* f2 = spec.find_named_node("f_2");
    expectComparison(o2->mother, y, x, f1, f0);
    ASSERT_NE(o3->mother, nullptr);
    // The third call becomes f_0 if z equals x, else f_1 if z equals y, else f_2. The order
    // matters: with x, y and z all equal the second call's value is f_0, and testing y first would
    // give the third call f_1 instead.
    ASSERT_NO_FATAL_FAILURE(expectComparison(o3->mother, z, x, static_cast<arith_node*>(o3->mother)->extra_parents[0], f0));
    expectComparison(static_cast<arith_node*>(o3->mother)->extra_parents[0], z, y, f2, f1);
    expectLinked(spec);
}

TEST_F(ElimTest, ParvelCallsAreComparedWithTheSpecsCallsToo)
{
    bool_node* x = spec.add_input(-1, "x");
    bool_node* y = spec.add_input(-1, "y");
    out(spec, call(spec, nullptr, {x}), "o1");
    out(spec, call(spec, nullptr, {y}), "o2");
    bool_node* p = parvel.add_input(-1, "x");
    bool_node* o = out(parvel, call(parvel, nullptr, {p}), "o1");
    // The spec goes first. The pass keeps its two calls on record, so the parvel's fresh input is
    // numbered f_2 and its selection tests x and then y.
    DagElimUFUN elim;
    elim.process(spec);
    elim.process(parvel);
    bool_node* f0 = spec.find_named_node("f_0");
    bool_node* f1 = spec.find_named_node("f_1");
    bool_node* f2 = parvel.find_named_node("f_2");
    ASSERT_NE(f2, nullptr);
    ASSERT_NE(o->mother, nullptr);
    ASSERT_NO_FATAL_FAILURE(expectComparison(o->mother, p, x, static_cast<arith_node*>(o->mother)->extra_parents[0], f0));
    expectComparison(static_cast<arith_node*>(o->mother)->extra_parents[0], p, y, f2, f1);
    expectLinked(spec);
    expectLinked(parvel);
}

TEST_F(ElimTest, SymmetricModeLooksLaterParvelCallsUpAmongTheSpecsCalls)
{
    bool_node* x = spec.add_input(-1, "x");
    out(spec, call(spec, nullptr, {x}), "o1");
    bool_node* p = parvel.add_input(-1, "p");
    bool_node* q = parvel.add_input(-1, "q");
    bool_node* g = parvel.add_input(-1, "g");
    bool_node* first = out(parvel, call(parvel, g, {p}), "o1");
    UFUN_node* later = call(parvel, g, {q});
    bool_node* second = out(parvel, later, "o2");
    // The id is read now because the pass replaces the call, and the expected message needs the id
    // it had before.
    const int laterId = later->id;

    DagElimUFUN elim;
    elim.process(spec);
    // The switch comes between the two DAGs: the spec's calls are recorded in the ordinary way,
    // and only the parvel's are treated in symmetric mode.
    elim.enableUfunSymmetry();
    CaptureStream captured(std::cout);
    elim.process(parvel);
    EXPECT_EQ(captured.text(), "Replacing call to function f : " + std::to_string(laterId) + "\n");

    bool_node* f0 = spec.find_named_node("f_0");
    bool_node* f1 = parvel.find_named_node("f_1");
    expectComparison(first->mother, p, x, f1, f0);
    ASSERT_NE(second->mother, nullptr);
    // The later call gets no fresh input of its own: where q differs from x it is 0, and it is not
    // compared with the first parvel call's p.
    bool_node* unmatched = static_cast<arith_node*>(second->mother)->extra_parents[0];
    ASSERT_NE(unmatched, nullptr);
    ASSERT_EQ(unmatched->type, bool_node::CONST);
    EXPECT_EQ(static_cast<CONST_node*>(unmatched)->get_constant(), 0);
    expectComparison(second->mother, q, x, unmatched, f0);

    std::vector<bool_node*> asserts = ofType(parvel, bool_node::ASSERT);
    ASSERT_EQ(asserts.size(), 1u);
    EXPECT_EQ(static_cast<ASSERT_node*>(asserts[0])->get_assert_text(), "f: UFUN is being misused");
    // The assertion reads NOT(AND(NOT(q == x), g)). With g at 1 and q unlike x the AND is 1 and
    // the assertion fails; with g at 0 the call is not made and the assertion holds.
    bool_node* never = asserts[0]->mother;
    ASSERT_NE(never, nullptr);
    EXPECT_EQ(never->type, bool_node::NOT);
    EXPECT_EQ(never->name, "NOTfa");
    bool_node* misuse = never->mother;
    ASSERT_NE(misuse, nullptr);
    ASSERT_EQ(misuse->type, bool_node::AND);
    EXPECT_EQ(misuse->father, g);
    ASSERT_NE(misuse->mother, nullptr);
    EXPECT_EQ(misuse->mother->type, bool_node::NOT);
    EXPECT_EQ(misuse->mother->name, "FAFUFO");
    EXPECT_EQ(misuse->mother->mother, second->mother->mother);  // q differs from x
    // The copied table's nodes read the spec's nodes and are their children.
    EXPECT_TRUE(passtest::hasChild(x, second->mother->mother));
    EXPECT_TRUE(passtest::hasChild(f0, second->mother));
    expectLinked(spec);
    expectLinked(parvel);
}

TEST_F(ElimTest, SymmetricModeWithoutSpecCallsLetsOnlyTheFirstParvelCallHaveAValue)
{
    bool_node* x = spec.add_input(-1, "x");
    // The spec has no call, so nothing is on record when the parvel is processed.
    out(spec, NOT(spec, x), "o1");
    bool_node* p = parvel.add_input(-1, "p");
    bool_node* g = parvel.add_input(-1, "g");
    bool_node* first = out(parvel, call(parvel, g, {p}), "o1");
    bool_node* second = out(parvel, call(parvel, g, {NOT(parvel, p)}), "o2");
    // This repeats the argument p of the first call. Parvel calls are looked up among the spec's
    // calls only, so it finds no match and becomes 0 like the second.
    bool_node* third = out(parvel, call(parvel, g, {p}), "o3");

    DagElimUFUN elim;
    elim.process(spec);
    elim.enableUfunSymmetry();
    CaptureStream captured(std::cout);
    elim.process(parvel);
    const std::string printed = captured.text();
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 2);

    EXPECT_EQ(first->mother, parvel.find_named_node("f_0"));
    for (bool_node* later : {second, third}) {
        ASSERT_NE(later->mother, nullptr);
        ASSERT_EQ(later->mother->type, bool_node::CONST);
        EXPECT_EQ(static_cast<CONST_node*>(later->mother)->get_constant(), 0);
    }
    std::vector<bool_node*> asserts = ofType(parvel, bool_node::ASSERT);
    ASSERT_EQ(asserts.size(), 2u);
    for (bool_node* assertion : asserts) {
        EXPECT_EQ(static_cast<ASSERT_node*>(assertion)->get_assert_text(), "f: UFUN is being misused");
        ASSERT_NE(assertion->mother, nullptr);
        // With no recorded call there is no equality to test, so the condition reads the guard
        // directly instead of an AND.
        EXPECT_EQ(assertion->mother->name, "gNOTfa");
        EXPECT_EQ(assertion->mother->mother, g);
    }
    expectLinked(parvel);
}

TEST_F(ElimTest, CallsWithDifferentNumbersOfArgumentsAreAnError)
{
    bool_node* x = spec.add_input(-1, "x");
    bool_node* y = spec.add_input(-1, "y");
    out(spec, call(spec, nullptr, {x}), "o1");
    out(spec, call(spec, nullptr, {x, y}), "o2");
    dagfix::expectBasicError([&] { DagElimUFUN().process(spec); },
                             "The function f is called with 2 arguments, but earlier with 1");
}

TEST_F(ElimTest, FreshInputsSkipNamesTheSpecOrTheParvelAlreadyUse)
{
    bool_node* x = spec.add_input(-1, "x");
    bool_node* taken = spec.add_input(-1, "f_0");
    bool_node* o1 = out(spec, call(spec, nullptr, {x}), "o1");
    bool_node* o2 = out(spec, call(spec, nullptr, {taken}), "o2");
    bool_node* p = parvel.add_input(-1, "x");
    parvel.add_input(-1, "f_3");
    bool_node* o3 = out(parvel, call(parvel, nullptr, {p}), "o1");

    DagElimUFUN elim;
    // The names come out as f_1 and f_2 for the spec and f_4 for the parvel, since f_0 is an input
    // of the spec and f_3 one of the parvel. Reserving comes first, so that the spec's fresh
    // inputs keep clear of the parvel's names too.
    elim.reserveNames(parvel);
    elim.process(spec);
    elim.process(parvel);
    bool_node* f1 = spec.find_named_node("f_1");
    bool_node* f2 = spec.find_named_node("f_2");
    ASSERT_NE(f1, nullptr);
    EXPECT_EQ(o1->mother, f1);
    expectComparison(o2->mother, taken, x, f2, f1);
    bool_node* f4 = parvel.find_named_node("f_4");
    ASSERT_NE(f4, nullptr);
    ASSERT_NE(o3->mother, nullptr);
    EXPECT_EQ(static_cast<arith_node*>(o3->mother)->extra_parents[1], f1);
    EXPECT_EQ(spec.find_named_node("f_0"), taken);
}

TEST_F(ElimTest, CallsWithoutArgumentsAllTakeTheFirstCallsValue)
{
    bool_node* g = spec.add_input(-1, "g");
    // Two empty argument lists are equal, so no comparison is needed and f_0 serves all five
    // calls, in symmetric mode too.
    bool_node* o1 = out(spec, call(spec, g, {}), "o1");
    bool_node* o2 = out(spec, call(spec, g, {}), "o2");
    bool_node* o3 = out(spec, call(spec, g, {}), "o3");
    bool_node* pg = parvel.add_input(-1, "g");
    bool_node* p1 = out(parvel, call(parvel, pg, {}), "o1");
    bool_node* p2 = out(parvel, call(parvel, pg, {}), "o2");

    DagElimUFUN elim;
    elim.process(spec);
    elim.enableUfunSymmetry();
    CaptureStream captured(std::cout);
    elim.process(parvel);
    bool_node* f0 = spec.find_named_node("f_0");
    ASSERT_NE(f0, nullptr);
    for (bool_node* o : {o1, o2, o3, p1, p2})
        EXPECT_EQ(o->mother, f0);
    EXPECT_EQ(spec.nodes_of_type(bool_node::SRC).size(), 2u);
    EXPECT_TRUE(ofType(parvel, bool_node::ASSERT).empty());  // a recorded call always matches
    // 3 is the id of the parvel's second call, after pg, the first call and its output at 0 to 2.
    // The first call is not reported.
    EXPECT_EQ(captured.text(), "Replacing call to function f : 3\n");
}

TEST_F(ElimTest, ComparatorIsBuiltOnceAsAChainOfEqualities)
{
    DagElimUFUN elim;
    BooleanDAG& comparator = elim.comparatorDag(2);
    // The comparator for an argument count is kept and handed out again, so both requests must
    // give the same object.
    EXPECT_EQ(&elim.comparatorDag(2), &comparator);
    bool_node* output = comparator.find_named_node("OUT");
    ASSERT_NE(output, nullptr);
    bool_node* chain = output->mother;
    ASSERT_NE(chain, nullptr);
    ASSERT_EQ(chain->type, bool_node::AND);
    for (int i = 0; i < 2; ++i) {
        bool_node* equal = i == 0 ? chain->mother : chain->father;
        ASSERT_NE(equal, nullptr) << i;
        ASSERT_EQ(equal->type, bool_node::EQ);
        EXPECT_EQ(equal->mother, comparator.find_named_node("ina_" + std::to_string(i)));
        EXPECT_EQ(equal->father, comparator.find_named_node("inb_" + std::to_string(i)));
    }
    // Four inputs, two equalities, the AND and the output.
    EXPECT_EQ(comparator.size(), 8);
    passtest::expectClosedDag(comparator);
}

// Soundness by enumeration: for every input, the meanings the eliminated DAG
// takes over all values of its fresh inputs are exactly the meanings the
// original takes over all interpretations of its one function.
class ElimSoundness : public ElimTest {
protected:
    // Goes through every truth table of a function on one-bit arguments. There are 2^arity rows,
    // hence 2^(2^arity) tables: 4 for one argument, 16 for two. The arity has to stay below 5, or
    // the shift by 2^arity reaches the width of a 32-bit unsigned. The callback ignores the
    // function's name, so the DAG may call only one function.
    static std::set<Meaning> overInterpretations(const BooleanDAG& d, const Assignment& inputs, int arity)
    {
        std::set<Meaning> meanings;
        for (unsigned table = 0; table < (1u << (1u << arity)); ++table) {
            UfunCallback f = [table](const std::string&, const std::vector<int>& args) {
                // Argument i supplies bit i of the row number. For the arguments (0, 1) the row is
                // 2, so table 4 (binary 100) gives 1 there and 0 in the other rows.
                unsigned index = 0;
                for (size_t i = 0; i < args.size(); ++i)
                    index |= unsigned(args[i]) << i;
                return int((table >> index) & 1u);
            };
            meanings.insert(passtest::meaning(d, inputs, f));
        }
        return meanings;
    }

    static std::set<Meaning> overFreshInputs(const BooleanDAG& d, const Assignment& inputs,
                                             const std::vector<std::pair<std::string, int>>& fresh)
    {
        std::set<Meaning> meanings;
        for (const Assignment& values : passtest::allAssignments(fresh)) {
            // The insertion would leave an existing entry as it is, but fresh names do not occur
            // in the original, so nothing collides.
            Assignment all = inputs;
            all.insert(values.begin(), values.end());
            meanings.insert(passtest::meaning(d, all));
        }
        return meanings;
    }

    // The inputs of `after` that `before` does not have.
    static std::vector<std::pair<std::string, int>> freshInputs(BooleanDAG& before, BooleanDAG& after)
    {
        std::vector<std::pair<std::string, int>> fresh;
        for (const auto& input : passtest::inputsOf(after))
            if (!before.contains_name(input.first))
                fresh.push_back(input);
        return fresh;
    }

    // Set equality works both ways: an extra meaning shows that the fresh inputs allow values no
    // function could give, a missing one that some function was ruled out. The sets are compared
    // for each input separately, so a surplus on one input cannot hide a gap on another.
    void expectSameMeaningsAsInterpretations(BooleanDAG& original, BooleanDAG& eliminated, int arity)
    {
        std::vector<std::pair<std::string, int>> fresh = freshInputs(original, eliminated);
        ASSERT_FALSE(fresh.empty());
        for (const Assignment& inputs : passtest::allAssignments(passtest::inputsOf(original)))
            EXPECT_EQ(overFreshInputs(eliminated, inputs, fresh), overInterpretations(original, inputs, arity))
                << "on input " << ::testing::PrintToString(inputs);
    }
};

TEST_F(ElimSoundness, OneArgumentFunctionWithNestedCalls)
{
    bool_node* x = spec.add_input(-1, "x");
    bool_node* y = spec.add_input(-1, "y");
    // The fifth argument repeats the first, and others coincide on some inputs only: with x and y
    // at 1, the AND is 1 too, while NOT(x) is 0.
    std::vector<bool_node*> args{x, y, NOT(spec, x), spec.make_node(x, y, bool_node::AND), x};
    std::vector<UFUN_node*> calls;
    for (size_t i = 0; i < args.size(); ++i) {
        calls.push_back(call(spec, nullptr, {args[i]}));
        out(spec, calls.back(), "c" + std::to_string(i));
    }
    // This is f(f(x)): its argument is itself a call that gets replaced, so the comparisons made
    // for it must read the replacement.
    bool_node* nested = call(spec, nullptr, {calls[0]});
    out(spec, spec.make_node(calls[1], nested, bool_node::XOR), "mix");
    dagfix::addAssert(spec, spec.make_node(calls[2], NOT(spec, calls[3]), bool_node::OR), "a");
    std::unique_ptr<BooleanDAG> original(spec.deep_copy());
    ASSERT_NE(original, nullptr);

    DagElimUFUN().process(spec);
    expectLinked(spec);
    expectSameMeaningsAsInterpretations(*original, spec, 1);

    // Equal arguments give equal values, whatever the fresh inputs hold.
    std::vector<std::pair<std::string, int>> fresh = freshInputs(*original, spec);
    for (const Assignment& inputs : passtest::allAssignments(passtest::inputsOf(*original))) {
        for (const Assignment& values : passtest::allAssignments(fresh)) {
            Assignment all = inputs;
            all.insert(values.begin(), values.end());
            DagEvaluation evaluation = evaluateDag(spec, all);
            // Each pair of calls is tried once, with j below i. The nodes in args are not calls
            // themselves, so they can still be evaluated after the pass.
            for (size_t i = 0; i < args.size(); ++i)
                for (size_t j = 0; j < i; ++j)
                    if (evaluation.value_of(args[i]) == evaluation.value_of(args[j])) {
                        EXPECT_EQ(evaluation.output("c" + std::to_string(i)), evaluation.output("c" + std::to_string(j)));
                    }
        }
    }
    original->delete_all_nodes();
}

TEST_F(ElimSoundness, TwoArgumentFunction)
{
    bool_node* x = spec.add_input(-1, "x");
    bool_node* y = spec.add_input(-1, "y");
    // Which lists agree depends on the inputs. With x at 1 and y at 0 they are (1, 0), (0, 1), (1,
    // 1) and (1, 1), so only the last two must give the same value.
    std::vector<std::vector<bool_node*>> argLists{{x, y}, {y, x}, {x, x}, {NOT(spec, y), x}};
    for (size_t i = 0; i < argLists.size(); ++i)
        out(spec, call(spec, nullptr, argLists[i], "g"), "c" + std::to_string(i));
    std::unique_ptr<BooleanDAG> original(spec.deep_copy());
    ASSERT_NE(original, nullptr);
    DagElimUFUN().process(spec);
    expectLinked(spec);
    expectSameMeaningsAsInterpretations(*original, spec, 2);
    original->delete_all_nodes();
}

TEST_F(ElimSoundness, MiterOfSpecAndParvelWithSharedRecords)
{
    bool_node* x = spec.add_input(-1, "x");
    bool_node* y = spec.add_input(-1, "y");
    out(spec, spec.make_node(call(spec, nullptr, {x}), call(spec, nullptr, {y}), bool_node::XOR), "o1");
    out(spec, call(spec, nullptr, {spec.make_node(x, y, bool_node::AND)}), "o2");
    bool_node* px = parvel.add_input(-1, "x");
    bool_node* py = parvel.add_input(-1, "y");
    out(parvel, parvel.make_node(call(parvel, nullptr, {py}), call(parvel, nullptr, {NOT(parvel, px)}), bool_node::XOR),
        "o1");
    out(parvel, call(parvel, nullptr, {px}), "o2");

    // The reference is a miter of copies taken before the elimination, with the calls still in it.
    // Its meanings over all functions are what the eliminated miter has to match.
    std::unique_ptr<BooleanDAG> reference(spec.deep_copy());
    std::unique_ptr<BooleanDAG> referenceParvel(parvel.deep_copy());
    ASSERT_TRUE(noneNull({reference.get(), referenceParvel.get()}));
    reference->build_miter(*referenceParvel);
    releaseLeftovers(*referenceParvel, *reference);

    {
        // One pass object serves both DAGs, so a parvel call whose argument equals that of a spec
        // call takes the same value. It is destroyed before the miter is built.
        DagElimUFUN elim;
        elim.reserveNames(parvel);
        elim.process(spec);
        elim.process(parvel);
    }
    spec.build_miter(parvel);
    // This also empties the parvel, so TearDown frees nothing that now belongs to the spec.
    releaseLeftovers(parvel, spec);
    expectLinked(spec);
    expectSameMeaningsAsInterpretations(*reference, spec, 1);
    reference->delete_all_nodes();
}

}  // namespace
