/*
 * Builds small functions from source text at several -olevel settings and checks how far the
 * parser simplifies their graphs. The first tests count nodes and compare pointers to see which
 * nodes were shared or rewritten. The last one runs the functions of mixed.pv through the
 * interpreter and compares the outputs with C++ lambdas. The level must be set before parsing, and
 * a test is done with one level's DAG before it clears the parser tables for the next.
 */
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DagFixtures.h"
#include "DagInterpreter.h"
#include "InputFixture.h"
#include "NonNull.h"

namespace {

using dagfix::nodeNamed;
using inputfix::InputTest;
using Values = std::map<std::string, int>;

class OptimisationLevelTest : public InputTest {
protected:
    // Sets the level first because the nodes are simplified while the text is parsed. The
    // reference belongs to the parser's function f, so finish with it before clearing the tables.
    BooleanDAG& buildAt(int level, const std::string& params, const std::string& body)
    {
        useOptions({"-olevel", std::to_string(level)});
        parse("Filter F { f(" + params + ") {\n" + body + "\n} }");
        return function("f");
    }

    static int countOfType(const BooleanDAG& dag, NodeType type)
    {
        int count = 0;
        for (bool_node* node : dag.nodes)
            count += NOT_NULL(node)->type == type;
        return count;
    }
};

TEST_F(OptimisationLevelTest, EqualNodesMergeFromLevelOne)
{
    // Both statements build the same conjunction, so the number of AND nodes shows whether equal
    // nodes were merged.
    const std::string body = "x = a & b; y = a & b; o = x; p = y;";
    BooleanDAG& kept = buildAt(0, "bit a, bit b, !bit o, !bit p", body);
    EXPECT_EQ(countOfType(kept, bool_node::AND), 2);
    EXPECT_NE(nodeNamed(kept, "o").mother, nodeNamed(kept, "p").mother);
    inputfix::clearParserTables();

    // The second a & b yields the first one's node, and the name generated for it, t1_, must lead
    // to that shared node too.
    BooleanDAG& merged = buildAt(1, "bit a, bit b, !bit o, !bit p", body);
    EXPECT_EQ(countOfType(merged, bool_node::AND), 1);
    bool_node* conjunction = nodeNamed(merged, "o").mother;
    EXPECT_EQ(nodeNamed(merged, "p").mother, conjunction);
    ASSERT_NE(gCurrentCreator, nullptr);
    EXPECT_EQ(gCurrentCreator->vars_by_name.at("t1_"), conjunction);
}

TEST_F(OptimisationLevelTest, RewritesFromLevelTwo)
{
    // Level 1 merges equal nodes but does not simplify a single one, so a & a stays an AND.
    for (int level : {0, 1}) {
        BooleanDAG& dag = buildAt(level, "bit a, !bit o", "o = a & a;");
        EXPECT_EQ(countOfType(dag, bool_node::AND), 1) << level;
        inputfix::clearParserTables();
    }
    // Both 7 and -1 behave like 2. The output hangs directly on the input, and t0_ must lead to a,
    // not to the AND that was rewritten.
    for (int level : {2, 7, -1}) {
        BooleanDAG& dag = buildAt(level, "bit a, !bit o", "o = a & a;");
        bool_node* a = dag.find_named_node("a");
        EXPECT_EQ(countOfType(dag, bool_node::AND), 0) << level;
        EXPECT_EQ(nodeNamed(dag, "o").mother, a);
        ASSERT_NE(gCurrentCreator, nullptr);
        EXPECT_EQ(gCurrentCreator->vars_by_name.at("t0_"), a);
        inputfix::clearParserTables();
    }
}

TEST_F(OptimisationLevelTest, FinishedDagIsSortedAndRelabelled)
{
    for (int level : {0, 1, 2}) {
        // Six nodes remain: a, b, the output, !a, b | a and the conjunction of the last two. The b
        // & b behind unused is dropped.
        BooleanDAG& dag = buildAt(level, "bit a, bit b, !bit o", "x = !a; unused = b & b; o = x & (b | a);");
        for (int i = 0; i < dag.size(); ++i) {
            bool_node* node = dag.nodes[i];
            ASSERT_NE(node, nullptr) << level;
            EXPECT_EQ(node->id, i);
            for (bool_node* parent : {node->mother, node->father})
                EXPECT_TRUE(parent == nullptr || parent->id < i) << node->get_name();
        }
        // Nodes no output or assertion reaches are gone; inputs stay.
        EXPECT_EQ(dag.size(), 6) << level;
        inputfix::clearParserTables();
    }
}

// Every function of the fixture means what its text says, at each level.
TEST_F(OptimisationLevelTest, FixtureFunctionsComputeWhatTheySay)
{
    // One function of the fixture with a C++ model of it; controls holds the values given to its
    // holes.
    struct Function {
        std::string name;
        std::vector<std::string> inputs;  // each ranges over 0..3 (bits over 0..1)
        std::map<std::string, int> widths;
        std::function<Values(const Values&)> expected;
        Values controls;
    } functions[] = {
        {"logic", {"a", "b", "c"}, {{"a", 1}, {"b", 1}, {"c", 1}},
         [](const Values& v) {
             int a = v.at("a"), b = v.at("b"), c = v.at("c");
             return Values{{"o", (a & b) | ((a & b) ^ c)}, {"p", a | b}, {"q", a ? b != c : b == c}};
         },
         {}},
        {"arith", {"a", "b"}, {{"a", 2}, {"b", 2}},
         [](const Values& v) {
             int a = v.at("a"), b = v.at("b");
             // The index wraps: a = 3 gives 3 % 3 = 0 and selects a.
             int choices[] = {a, b, 3};
             return Values{{"s", (a + b) * 2}, {"d", a - (b - 1)}, {"m", choices[a % 3]}, {"lt", a / (b + 1) < a - b}};
         },
         {}},
        {"arrays", {"i", "a", "b", "v"}, {{"i", 2}, {"a", 2}, {"b", 2}, {"v", 2}},
         [](const Values& v) {
             // With i at 2 or 3 neither element matches, so both outputs keep their old values.
             int i = v.at("i");
             return Values{{"o", i == 0 ? v.at("v") : v.at("a")}, {"p", i == 1 ? v.at("v") : v.at("b")}, {"n", 5}};
         },
         {}},
        {"holes", {"a"}, {{"a", 2}},
         [](const Values& v) { return Values{{"o", v.at("a") + 3 * 1}}; }, Values{{"h", 3}, {"k", 1}}},
    };
    for (int level : {0, 1, 2}) {
        useOptions({"-olevel", std::to_string(level)});
        parse(inputfix::fixtureText("mixed.pv"));
        for (const Function& f : functions) {
            const BooleanDAG& dag = function(f.name);
            // The widths add up in the shift: four inputs of two bits give 256 combinations.
            int combinations = 1;
            for (const std::string& input : f.inputs)
                combinations <<= f.widths.at(input);
            for (int n = 0; n < combinations; ++n) {
                Values inputs;
                int rest = n;
                for (const std::string& input : f.inputs) {
                    int width = f.widths.at(input);
                    // Cuts n into fields, first input lowest. For arrays, n = 27 gives i = 3, a =
                    // 2, b = 1, v = 0.
                    inputs[input] = rest % (1 << width);
                    rest >>= width;
                }
                DagEvaluation result = evaluateDag(dag, inputs, f.controls);
                EXPECT_EQ(result.outputs, f.expected(inputs)) << f.name << " at level " << level << " input " << n;
                EXPECT_TRUE(result.assertions_hold()) << f.name;
            }
        }
        inputfix::clearParserTables();
    }
}

}  // namespace
