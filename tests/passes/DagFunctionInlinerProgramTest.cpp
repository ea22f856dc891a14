// The inliner on programs of the input language: each function is inlined
// and compared, on every input and hole value, with the function as parsed,
// evaluated by calling its callees.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../InputParser/InputFixture.h"
#include "BooleanDAG.h"
#include "CallingSemantics.h"
#include "CaptureStreams.h"
#include "DagFunctionInliner.h"
#include "InlinerFixture.h"
#include "NonNull.h"

namespace {

std::string passFixture(const std::string& name)
{
    std::ifstream in(std::string(PARVEL_TEST_DATA) + "/passes/fixtures/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// u has no body; its value tells its arguments apart.
int opaque(const std::string&, const std::vector<int>& args)
{
    int value = 3;
    for (int arg : args)
        value = value * 7 + arg;
    return value;
}

// The calls merged by all the merge passes, from their " merged " lines.
int mergedCalls(const std::vector<std::string>& lines)
{
    int count = 0;
    for (const std::string& line : lines)
        if (line.rfind(" merged ", 0) == 0)
            count += std::stoi(line.substr(8));
    return count;
}

// Parameter: the -olevel of the parse.
class InlinerProgramTest : public inputfix::InputTest, public ::testing::WithParamInterface<int> {
protected:
    void TearDown() override
    {
        semantics.reset();
        if (original != nullptr)
            original->delete_all_nodes();
        InputTest::TearDown();
    }

    void load(const std::string& fixture)
    {
        useOptions({"-olevel", std::to_string(GetParam())});
        parse(passFixture(fixture));
        semantics = std::make_unique<calling::Semantics>(gFunctionDags, opaque);
    }

    // Inlines the function in place; returns what the inliner printed.
    std::vector<std::string> inlineFunction(const std::string& name, int rounds, bool merge = false)
    {
        BooleanDAG& dag = function(name);
        if (original != nullptr)
            original->delete_all_nodes();
        original.reset(dag.deep_copy());
        CaptureStream out(std::cout);
        DagFunctionInliner inliner(dag, gFunctionDags, rounds, merge, INBITS);
        inliner.process(dag);
        return inlinefix::linesOf(out.text());
    }

    // Inlines the function and compares it with the parsed one; the holes
    // range over those of the function and of every callee.
    std::vector<std::string> expectInliningKeepsMeaning(const std::string& name, int rounds = 10, bool merge = false)
    {
        std::vector<std::string> lines = inlineFunction(name, rounds, merge);
        BooleanDAG& dag = function(name);
        std::set<std::pair<std::string, int>> holes;
        for (auto& entry : gFunctionDags)
            for (const auto& hole : calling::controlsOf(*NOT_NULL(entry.second)))
                holes.insert(hole);
        calling::expectSameMeaning(*semantics, *NOT_NULL(original.get()), dag, {holes.begin(), holes.end()}, opaque,
                                   rounds);
        return lines;
    }

    std::unique_ptr<calling::Semantics> semantics;
    std::unique_ptr<BooleanDAG> original;
};

INSTANTIATE_TEST_SUITE_P(Olevels, InlinerProgramTest, ::testing::Values(3, 5));

TEST_P(InlinerProgramTest, NestedGuardedAndAssertingCallsKeepTheirMeaning)
{
    load("calls.pv");
    for (const char* name : {"twiceInc", "nested", "guarded", "asserting", "usesReader"}) {
        SCOPED_TRACE(name);
        expectInliningKeepsMeaning(name);
        EXPECT_EQ(inlinefix::callCount(function(name)), 0);
    }
}

TEST_P(InlinerProgramTest, HolesOfCalleesAreOneHolePerName)
{
    load("calls.pv");
    for (const char* name : {"twoCalls", "ownHole"}) {
        SCOPED_TRACE(name);
        expectInliningKeepsMeaning(name);
        std::vector<bool_node*> controls = function(name).nodes_of_type(bool_node::CTRL);
        ASSERT_EQ(controls.size(), 1u);
        ASSERT_NE(controls[0], nullptr);
        EXPECT_EQ(controls[0]->name, "k");
    }
}

// useCount(a) makes a + 1 nested calls: with three passes a = 3 is cut off
// by the assertion that the call was not inlined enough.
TEST_P(InlinerProgramTest, RecursionIsBoundedByTheNumberOfPasses)
{
    load("recursion.pv");
    expectInliningKeepsMeaning("useCount", 3);
    int cutOff = 0;
    for (int a = 0; a < 4; ++a) {
        DagEvaluation run = evaluateDag(function("useCount"), {{"a", a}});
        cutOff += !run.assertions_hold();
        if (run.assertions_hold()) {
            EXPECT_EQ(run.output("r"), a);
        }
    }
    EXPECT_EQ(cutOff, 1);
}

// Inlining a function into itself, directly and through another function.
TEST_P(InlinerProgramTest, SelfRecursiveFunctionsInlineFromTheirOwnBody)
{
    load("recursion.pv");
    expectInliningKeepsMeaning("count", 5);
    expectInliningKeepsMeaning("isEven", 6);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(evaluateDag(function("isEven"), {{"x", x}}).output("y"), x % 2 == 0) << x;
}

TEST_P(InlinerProgramTest, TwoLevelChainPrintsEveryPass)
{
    load("chain.pv");
    std::vector<std::string> lines = expectInliningKeepsMeaning("main");
    ASSERT_EQ(lines.size(), 13u);
    std::vector<std::string> passes(lines.begin(), lines.begin() + 6);
    std::vector<std::string> expected{" Number of functions inlined = 1",
                                      "1: inside the loop dag.size()==6",
                                      " Number of functions inlined = 1",
                                      "2: inside the loop dag.size()==7",
                                      " final dag.size()==7",
                                      "inlin = 3"};
    EXPECT_EQ(passes, expected);
    EXPECT_EQ(lines.back(), " After everything: dag.size()==7");
}

TEST_P(InlinerProgramTest, NoPassLeavesAssertionsNamingTheCall)
{
    load("chain.pv");
    std::vector<std::string> lines = inlineFunction("main", 0);
    EXPECT_TRUE(lines.empty());
    BooleanDAG& dag = function("main");
    EXPECT_EQ(inlinefix::callCount(dag), 0);
    for (int g = 0; g < 2; ++g) {
        DagEvaluation run = evaluateDag(dag, {{"a", 1}, {"g", g}});
        EXPECT_EQ(run.output("r"), 0);
        ASSERT_EQ(run.failed_assertions.size(), size_t(g));
        if (g == 1) {
            const std::string& text = run.failed_assertions[0]->get_assert_text();
            EXPECT_EQ(text.rfind("function was not inlined enough name_", 0), 0u) << text;
            EXPECT_EQ(text.substr(text.size() - 6), "__UFUN") << text;
        }
    }
}

// Calls the first pass leaves (copies of calls inside the inlined body) and
// calls of a function without a body merge only when their guards exclude
// each other and neither feeds the other.
TEST_P(InlinerProgramTest, MergeFunctionsMergesOnlyExclusiveIndependentCalls)
{
    load("merge.pv");
    EXPECT_EQ(mergedCalls(expectInliningKeepsMeaning("useExclusive", 10, true)), 1);
    EXPECT_EQ(mergedCalls(expectInliningKeepsMeaning("useOverlapping", 10, true)), 0);
    EXPECT_EQ(mergedCalls(expectInliningKeepsMeaning("useNested", 10, true)), 0);
    EXPECT_EQ(mergedCalls(expectInliningKeepsMeaning("opaque", 10, true)), 1);
    EXPECT_EQ(inlinefix::callCount(function("opaque")), 1);
}

// A merged call gives each call's users the other call's value where the
// other's guard holds: calls whose value is read where their guard is false
// stay apart; calls read under all the conjuncts of their guards merge.
TEST_P(InlinerProgramTest, MergeFunctionsMergesOnlyCallsReadUnderTheirGuards)
{
    load("merge.pv");
    EXPECT_EQ(mergedCalls(expectInliningKeepsMeaning("readEverywhere", 10, true)), 0);
    EXPECT_EQ(mergedCalls(expectInliningKeepsMeaning("partlyGuarded", 10, true)), 0);
    EXPECT_EQ(mergedCalls(expectInliningKeepsMeaning("useUnderGuard", 10, true)), 1);
}

}  // namespace
