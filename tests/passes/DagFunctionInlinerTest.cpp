#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "BooleanDAG.h"
#include "CaptureStreams.h"
#include "DagFixtures.h"
#include "DagFunctionInliner.h"
#include "InlinerFixture.h"
#include "NonNull.h"

namespace {

using dagfix::addArracc;
using dagfix::addAssert;
using dagfix::addConst;
using dagfix::addUfun;
using inlinefix::callCount;

class DagFunctionInlinerTest : public inlinefix::InlinerTest {
protected:
    // name(x) = x + 1
    void definePlusOne(const std::string& name)
    {
        BooleanDAG& f = newFunction(name);
        bool_node* x = f.add_input(2, "x");
        bool_node* one = addConst(f, 1);
        f.add_output(5, f.make_node(x, one, bool_node::PLUS), "o");
    }

    std::multiset<std::string> controlNames()
    {
        std::multiset<std::string> names;
        for (bool_node* control : dag.nodes_of_type(bool_node::CTRL))
            names.insert(NOT_NULL(control)->name);
        return names;
    }

    // The lines of the summary after the last pass, with the timers'
    // readings cut off.
    static std::vector<std::string> summaryShape(const std::vector<std::string>& lines)
    {
        std::vector<std::string> shape;
        for (const std::string& line : lines)
            shape.push_back(line.find(":  ") != std::string::npos ? line.substr(0, line.find(":  ") + 1) : line);
        return shape;
    }
};

TEST_F(DagFunctionInlinerTest, ConstructionSetsTheSelectionRewritesAndTheCounters)
{
    dag.add_input(-1, "a");
    DagFunctionInliner inliner(dag, functions, 7, true, dagfix::kInputBits);
    EXPECT_TRUE(inliner.alterARRACS);
    EXPECT_EQ(inliner.maxRounds, 7);
    EXPECT_TRUE(inliner.mergeFunctions);
    EXPECT_EQ(inliner.divFactor, 32);
    EXPECT_EQ(inliner.lastCallCount, -1);
    EXPECT_TRUE(inliner.inputWeights.empty());
    EXPECT_EQ(inliner.cloneTimer.name, " clone time");
    EXPECT_EQ(inliner.optAllTimer.name, " opt all ");
}

// One call: the first pass inlines it, the second finds nothing; the
// summary lists the six timers in their order, the unused one at 0.
TEST_F(DagFunctionInlinerTest, SingleCallIsReplacedByTheBodyAndTheSummaryIsPrinted)
{
    definePlusOne("f");
    bool_node* a = dag.add_input(2, "a");
    bool_node* g = dag.add_input(-1, "g");
    dag.add_output(5, addUfun(dag, "f", 2, g, {a}), "r");

    std::vector<std::string> lines = inlineInto(10);

    EXPECT_EQ(callCount(dag), 0);
    expectSameMeaning();
    std::vector<std::string> expected{" Number of functions inlined = 1",
                                      "1: inside the loop dag.size()==5",
                                      " final dag.size()==5",
                                      "inlin = 2",
                                      "everything:",
                                      "unify time:",
                                      " ufun all:",
                                      " clone time:",
                                      " opt all :",
                                      " optim :",
                                      " After everything: dag.size()==5"};
    EXPECT_EQ(summaryShape(lines), expected);
    ASSERT_EQ(lines.size(), expected.size());
    EXPECT_EQ(lines[5], "unify time:  0 ms ");
}

// f calls h: the first pass leaves a copy of the call of h, the second
// inlines it, the third finds nothing.
TEST_F(DagFunctionInlinerTest, NestedCallIsInlinedByTheNextPass)
{
    definePlusOne("h");
    BooleanDAG& f = newFunction("f");
    bool_node* x = f.add_input(2, "x");
    bool_node* c = f.add_input(-1, "c");
    UFUN_node* inner = addUfun(f, "h", 2, c, {x});
    bool_node* one = addConst(f, 1);
    f.add_output(5, f.make_node(inner, one, bool_node::PLUS), "o");

    bool_node* a = dag.add_input(2, "a");
    bool_node* b = dag.add_input(-1, "b");
    bool_node* g = dag.add_input(-1, "g");
    dag.add_output(5, addUfun(dag, "f", 2, g, {a, b}), "r");

    std::vector<std::string> lines = inlineInto(10);

    EXPECT_EQ(callCount(dag), 0);
    expectSameMeaning();
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], " Number of functions inlined = 1");
    EXPECT_EQ(lines[1].substr(0, 31), "1: inside the loop dag.size()==");
    EXPECT_EQ(lines[2], " Number of functions inlined = 1");
    EXPECT_EQ(lines[3].substr(0, 31), "2: inside the loop dag.size()==");
    EXPECT_EQ(lines[4].substr(0, 19), " final dag.size()==");
    EXPECT_EQ(lines[5], "inlin = 3");
}

// The callee's assertion a becomes OR(a, NOT g) in the caller; an assertion
// of the constant 1 leaves nothing behind.
TEST_F(DagFunctionInlinerTest, CalleeAssertionsHoldWhereTheCallIsMade)
{
    BooleanDAG& f = newFunction("f");
    bool_node* x = f.add_input(2, "x");
    bool_node* p = f.add_input(-1, "p");
    addAssert(f, p, "p must hold");
    addAssert(f, addConst(f, 1), "trivially");
    f.add_output(5, x, "o");

    bool_node* a = dag.add_input(2, "a");
    bool_node* c = dag.add_input(-1, "c");
    bool_node* g = dag.add_input(-1, "g");
    dag.add_output(5, addUfun(dag, "f", 2, g, {a, c}), "r");

    inlineInto(10);

    int asserts = 0;
    ASSERT_TRUE(noneNull(dag.nodes));
    for (bool_node* node : dag.nodes) {
        if (node->type != bool_node::ASSERT)
            continue;
        ++asserts;
        EXPECT_EQ(static_cast<ASSERT_node*>(node)->get_assert_text(), "p must hold");
        ASSERT_NE(node->mother, nullptr);
        ASSERT_EQ(node->mother->type, bool_node::OR);
    }
    EXPECT_EQ(asserts, 1);
    // c = 0 under g = 1, for each of the four values of a.
    EXPECT_EQ(expectSameMeaning(), 4);
}

// A callee hole named like a hole of the caller is that hole; a new name
// gives one new hole, however many calls share it.
TEST_F(DagFunctionInlinerTest, CalleeControlsAreSharedByName)
{
    BooleanDAG& f = newFunction("f");
    bool_node* x = f.add_input(-1, "x");
    bool_node* h = f.add_control(-1, "h");
    bool_node* k = f.add_control(-1, "k");
    bool_node* hx = f.make_node(x, h, bool_node::AND);
    f.add_output(-1, f.make_node(hx, k, bool_node::XOR), "o");

    bool_node* a = dag.add_input(-1, "a");
    bool_node* b = dag.add_input(-1, "b");
    bool_node* g = dag.add_input(-1, "g");
    bool_node* own = dag.add_control(-1, "h");
    UFUN_node* first = addUfun(dag, "f", 1, g, {a});
    UFUN_node* second = addUfun(dag, "f", 1, g, {b});
    dag.add_output(-1, first, "r");
    dag.add_output(-1, dag.make_node(second, own, bool_node::OR), "s");

    inlineInto(10);

    EXPECT_EQ(controlNames(), (std::multiset<std::string>{"h", "k"}));
    EXPECT_EQ(dag.find_named_node("h"), own);
    expectSameMeaning();
}

TEST_F(DagFunctionInlinerTest, CalleeControlsNamedLikeAnInputOrOutputAreControlsOfTheirOwn)
{
    BooleanDAG& f = newFunction("f");
    bool_node* x = f.add_input(-1, "x");
    bool_node* a = f.add_control(-1, "a");
    bool_node* r = f.add_control(-1, "r");
    f.add_output(-1, f.make_node(f.make_node(x, a, bool_node::AND), r, bool_node::XOR), "o");

    bool_node* in = dag.add_input(-1, "a");
    bool_node* g = dag.add_input(-1, "g");
    UFUN_node* first = addUfun(dag, "f", 1, g, {in});
    UFUN_node* second = addUfun(dag, "f", 1, g, {g});
    bool_node* out = dag.add_output(-1, dag.make_node(first, second, bool_node::OR), "r");

    inlineInto(10);

    EXPECT_EQ(controlNames(), (std::multiset<std::string>{"a", "r"}));
    EXPECT_EQ(dag.find_named_node("a"), in);
    EXPECT_EQ(dag.find_named_node("r"), out);
    expectSameMeaning();
}

TEST_F(DagFunctionInlinerTest, ArgumentCountMustMatchTheCallee)
{
    definePlusOne("f");
    bool_node* a = dag.add_input(2, "a");
    bool_node* g = dag.add_input(-1, "g");
    dag.add_output(5, addUfun(dag, "f", 2, g, {a, a}), "r");

    DagFunctionInliner inliner(dag, functions, 10, false, dagfix::kInputBits);
    CaptureStream out(std::cout);
    dagfix::expectBasicError([&] { inliner.process(dag); }, "Argument missmatch: More formal than actual parameters");
}

// No pass runs: every call of a function with a body becomes an assertion
// that it is not reached, and nothing about passes is printed.
TEST_F(DagFunctionInlinerTest, NoPassLeavesEveryCallToTheAssertions)
{
    definePlusOne("f");
    bool_node* a = dag.add_input(2, "a");
    bool_node* g = dag.add_input(-1, "g");
    UFUN_node* call = addUfun(dag, "f", 2, g, {a});
    dag.add_output(5, call, "r");
    std::string name = call->get_name();

    std::vector<std::string> lines = inlineInto(0);

    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(callCount(dag), 0);
    DagEvaluation reached = evaluateDag(dag, {{"a", 2}, {"g", 1}});
    ASSERT_EQ(reached.failed_assertions.size(), 1u);
    EXPECT_EQ(reached.failed_assertions[0]->get_assert_text(), "function was not inlined enough " + name);
    EXPECT_EQ(reached.output("r"), 0);
    EXPECT_TRUE(evaluateDag(dag, {{"a", 2}, {"g", 0}}).assertions_hold());
}

// A DAG without calls: one pass, no message about it.
TEST_F(DagFunctionInlinerTest, DagWithoutCallsRunsOnePassSilently)
{
    bool_node* a = dag.add_input(-1, "a");
    dag.add_output(-1, dag.make_node(a, a, bool_node::AND), "r");
    EXPECT_TRUE(inlineInto(10).empty());
    ASSERT_EQ(dag.size(), 2);
    const std::vector<bool_node*>& outputs = dag.nodes_of_type(bool_node::DST);
    ASSERT_FALSE(outputs.empty());
    ASSERT_NE(outputs[0], nullptr);
    EXPECT_EQ(outputs[0]->mother, a);
}

// f(x) = x == 0 ? 0 : f(x - 1) + 1, guarded by x != 0, inlined into f
// itself: each pass unfolds one more level from f as it was before the
// first pass, and calls deeper than the passes allow fail their assertion.
TEST_F(DagFunctionInlinerTest, SelfRecursionUnfoldsFromTheBodyAsItWas)
{
    functions["f"] = &dag;
    bool_node* x = dag.add_input(2, "x");
    bool_node* zero = addConst(dag, 0);
    bool_node* isZero = dag.make_node(x, zero, bool_node::EQ);
    bool_node* notZero = dag.make_node(isZero, nullptr, bool_node::NOT);
    bool_node* less = dag.make_node(x, addConst(dag, -1), bool_node::PLUS);
    UFUN_node* recurse = addUfun(dag, "f", 5, notZero, {less});
    bool_node* more = dag.make_node(recurse, addConst(dag, 1), bool_node::PLUS);
    dag.add_output(5, addArracc(dag, isZero, {more, zero}), "o");

    inlineInto(2);
    expectSameMeaning(2);

    // x = 3 needs three levels of calls.
    for (int value = 0; value < 4; ++value) {
        DagEvaluation run = evaluateDag(dag, {{"x", value}});
        if (value < 3) {
            EXPECT_TRUE(run.assertions_hold()) << value;
            EXPECT_EQ(run.output("o"), value);
        } else {
            ASSERT_FALSE(run.assertions_hold());
            EXPECT_EQ(run.failed_assertions[0]->get_assert_text().rfind("function was not inlined enough ", 0), 0u);
        }
    }
}

// A function of the table that never calls itself is rewritten without a
// copy of it being made: inlining it takes the same uids as inlining the
// same caller outside the table.
TEST_F(DagFunctionInlinerTest, FunctionThatNeverCallsItselfIsNotCopied)
{
    definePlusOne("f");
    int uidsTaken[2];
    for (int inTable = 0; inTable < 2; ++inTable) {
        BooleanDAG caller;
        bool_node* a = caller.add_input(2, "a");
        bool_node* g = caller.add_input(-1, "g");
        caller.add_output(5, addUfun(caller, "f", 2, g, {a}), "r");
        if (inTable == 1)
            functions["main"] = &caller;
        const int uidBefore = gNextNodeUid;
        CaptureStream out(std::cout);
        DagFunctionInliner(caller, functions, 10, false, dagfix::kInputBits).process(caller);
        uidsTaken[inTable] = gNextNodeUid - uidBefore;
        functions.erase("main");
        caller.delete_all_nodes();
    }
    EXPECT_EQ(uidsTaken[1], uidsTaken[0]);
}

// A spec that an earlier Parvel turned into its miter has no outputs left.
TEST_F(DagFunctionInlinerTest, FunctionWithoutOutputsIsReportedByName)
{
    BooleanDAG& spec = newFunction("s");
    spec.add_output(-1, spec.add_input(-1, "x"), "o");
    BooleanDAG parvel;
    parvel.add_output(-1, parvel.make_node(parvel.add_input(-1, "x"), parvel.add_control(-1, "c"), bool_node::AND),
                      "o");
    spec.build_miter(parvel);
    ASSERT_TRUE(noneNull(parvel.nodes));
    for (bool_node* node : parvel.nodes)
        if (node->type == bool_node::DST || std::find(spec.nodes.begin(), spec.nodes.end(), node) == spec.nodes.end())
            delete node;

    bool_node* a = dag.add_input(-1, "a");
    dag.add_output(-1, addUfun(dag, "s", 1, addConst(dag, 1), {a}), "r");
    DagFunctionInliner inliner(dag, functions, 10, false, dagfix::kInputBits);
    CaptureStream out(std::cout);
    dagfix::expectBasicError([&] { inliner.process(dag); },
                             "Can't inline function s: it has no outputs (an earlier parvel may have turned it into "
                             "its miter)");
}

// Nodes that read a callee's output see its value; the last output gives
// the call's value. An output never assigned gives 0, and the callee's
// assertions still hold where the call is made.
TEST_F(DagFunctionInlinerTest, OutputsReadInsideTheCalleeAndOutputsNeverAssigned)
{
    BooleanDAG& f = newFunction("f");
    bool_node* x = f.add_input(2, "x");
    bool_node* o = f.add_output(5, f.make_node(x, addConst(f, 1), bool_node::PLUS), "o");
    f.add_output(5, f.make_node(o, x, bool_node::PLUS), "p");

    BooleanDAG& u = newFunction("u");
    bool_node* y = u.add_input(-1, "y");
    addAssert(u, y, "y holds");
    u.add_output(5, "never");

    bool_node* a = dag.add_input(2, "a");
    bool_node* b = dag.add_input(-1, "b");
    bool_node* g = dag.add_input(-1, "g");
    dag.add_output(5, addUfun(dag, "f", 5, g, {a}), "r");
    dag.add_output(5, addUfun(dag, "u", 5, g, {b}), "s");

    inlineInto(10);

    EXPECT_EQ(callCount(dag), 0);
    for (int av = 0; av < 4; ++av) {
        for (int bv = 0; bv < 2; ++bv) {
            for (int gv = 0; gv < 2; ++gv) {
                DagEvaluation run = evaluateDag(dag, {{"a", av}, {"b", bv}, {"g", gv}});
                EXPECT_EQ(run.output("r"), 2 * av + 1);
                EXPECT_EQ(run.output("s"), 0);
                EXPECT_EQ(run.assertions_hold(), bv == 1 || gv == 0);
            }
        }
    }
}

}  // namespace
