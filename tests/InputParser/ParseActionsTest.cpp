/*
 * Checks the graph the parser builds for each kind of statement, and the error text for input it
 * must reject. A test passes parameters and a body to build, which wraps them into a function f
 * and parses it; named and valueOf then find nodes in that function, and the test follows mother,
 * father and extra_parents from there. Rejected bodies go through buildError, which returns the
 * message instead of a DAG. Parser state such as gCurrentCreator and INBITS is global, so a test
 * that reads or changes it depends on the order of its builds.
 */
#include <climits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "DagFixtures.h"
#include "InputFixture.h"

namespace {

using inputfix::InputTest;

// The nodes built for the statements of one function "f", at -olevel 0.
class ActionsTest : public InputTest {
protected:
    // In params a leading ! marks an output, and the other parameters are inputs. The body may
    // span several statements, since it is pasted between the braces unchanged.
    BooleanDAG& build(const std::string& params, const std::string& body)
    {
        parse("Filter F { f(" + params + ") {\n" + body + "\n} }");
        return function("f");
    }

    // Wraps the text exactly as build does, so a body can be moved between the two to compare
    // accepted and rejected forms.
    std::string buildError(const std::string& params, const std::string& body)
    {
        return parseError("Filter F { f(" + params + ") {\n" + body + "\n} }");
    }

    // Looks f up at each call, so the helpers below follow the latest build. Pointers taken from
    // an earlier build do not.
    BooleanDAG& dag() { return function("f"); }
    bool_node* named(const std::string& name) { return &dagfix::nodeNamed(dag(), name); }
    // The value assigned to an output.
    bool_node* valueOf(const std::string& output) { return NOT_NULL(named(output)->mother); }

    // Returns a copy of the operand list of an arithmetic node: the choices of a selection, the
    // old and new value of an array assignment, or the arguments of a call. The cast is unchecked,
    // so pass no other kind of node.
    static std::vector<bool_node*> choices(bool_node* node)
    {
        return static_cast<arith_node*>(NOT_NULL(node))->extra_parents;
    }
    // For constant nodes only; another type is recorded as a test failure here.
    static int constantOf(bool_node* node)
    {
        EXPECT_EQ(NOT_NULL(node)->type, bool_node::CONST);
        return static_cast<CONST_node*>(node)->get_constant();
    }
    int countOfType(NodeType type)
    {
        int count = 0;
        for (bool_node* node : dag().nodes)
            count += NOT_NULL(node)->type == type;
        return count;
    }
};

TEST_F(ActionsTest, OperatorsOnTerms)
{
    // Mother is the left operand and father the right one. Subtraction and != have no node type of
    // their own and are spelled with two nodes, while <= keeps its own type and operand order.
    build("int a, int b, bit p, bit q, !int s, !int d, !int m, !bit e, !bit n, !bit l, !bit x, !int g",
          "s = a + b; d = a - b; m = a * b; e = a == b; n = a != b; l = a <= b; x = p ^ q; g = -a;");
    EXPECT_EQ(valueOf("s")->type, bool_node::PLUS);
    EXPECT_EQ(valueOf("s")->mother, named("a"));
    EXPECT_EQ(valueOf("s")->father, named("b"));
    // l - r is l + (-r).
    bool_node* difference = valueOf("d");
    EXPECT_EQ(difference->type, bool_node::PLUS);
    EXPECT_EQ(difference->mother, named("a"));
    // Stops the test before the next lines dereference the father.
    ASSERT_NE(difference->father, nullptr);
    EXPECT_EQ(difference->father->type, bool_node::NEG);
    EXPECT_EQ(difference->father->mother, named("b"));
    EXPECT_EQ(valueOf("m")->type, bool_node::TIMES);
    EXPECT_EQ(valueOf("e")->type, bool_node::EQ);
    // l != r is NOT (l == r).
    EXPECT_EQ(valueOf("n")->type, bool_node::NOT);
    ASSERT_NE(valueOf("n")->mother, nullptr);
    EXPECT_EQ(valueOf("n")->mother->type, bool_node::EQ);
    EXPECT_EQ(valueOf("n")->mother->mother, named("a"));
    EXPECT_EQ(valueOf("l")->type, bool_node::LE);
    EXPECT_EQ(valueOf("l")->mother, named("a"));
    EXPECT_EQ(valueOf("x")->type, bool_node::XOR);
    EXPECT_EQ(valueOf("g")->type, bool_node::NEG);
}

TEST_F(ActionsTest, EveryBinaryOperatorBuildsItsType)
{
    // Each of these operators gives one node with the operands in the order written: a > b stays
    // GT with a as mother and is not turned into b < a. The doubled forms && and || build the same
    // types as & and |.
    struct Case { std::string op; NodeType type; std::string params; } cases[] = {
        {"&", bool_node::AND, "bit"}, {"&&", bool_node::AND, "bit"}, {"|", bool_node::OR, "bit"},
        {"||", bool_node::OR, "bit"}, {"^", bool_node::XOR, "bit"}, {"==", bool_node::EQ, "int"},
        {"+", bool_node::PLUS, "int"}, {"/", bool_node::DIV, "int"}, {"%", bool_node::MOD, "int"},
        {"*", bool_node::TIMES, "int"}, {">", bool_node::GT, "int"}, {"<", bool_node::LT, "int"},
        {">=", bool_node::GE, "int"}, {"<=", bool_node::LE, "int"},
    };
    for (const Case& c : cases) {
        build(c.params + " a, " + c.params + " b, !int o", "o = a " + c.op + " b;");
        EXPECT_EQ(valueOf("o")->type, c.type) << c.op;
        EXPECT_EQ(valueOf("o")->mother, named("a")) << c.op;
        EXPECT_EQ(valueOf("o")->father, named("b")) << c.op;
        inputfix::clearParserTables();
    }
}

TEST_F(ActionsTest, VariablesAreAliasesOfTheirLastValue)
{
    // y takes the node x stands for at that moment, not the name x. When x is later bound to b, y
    // still means the conjunction, which is why r equals p while o negates b.
    build("bit a, bit b, !bit p, !bit o, !bit r", "x = a & b; y = x; p = y; x = b; o = !x; r = y;");
    bool_node* conjunction = valueOf("p");
    EXPECT_EQ(conjunction->type, bool_node::AND);
    EXPECT_EQ(valueOf("r"), conjunction);
    EXPECT_EQ(valueOf("o")->type, bool_node::NOT);
    EXPECT_EQ(valueOf("o")->mother, named("b"));
}

TEST_F(ActionsTest, ConstantsAndUnboundNames)
{
    // Equal constants share one node even without optimisation, so o and p point to the same 7.
    // Assigning an unbound name gives the constant -333, but using one as an operand of & is an
    // error.
    build("!int o, !int p, !bit q, !int r", "o = 7; p = 7; q = true; r = nowhere;");
    EXPECT_EQ(constantOf(valueOf("o")), 7);
    EXPECT_EQ(valueOf("p"), valueOf("o"));
    EXPECT_EQ(constantOf(valueOf("q")), 1);
    EXPECT_EQ(constantOf(valueOf("r")), -333);
    EXPECT_EQ(buildError("bit a, !bit o", "o = a & nowhere;"),
              "Error: You are using a variable which was never initialized: nowhere");
}

TEST_F(ActionsTest, AssertionsWithAndWithoutMessages)
{
    build("bit a, bit b", "assert a; assert b : \"b holds\"; assert a : \"b holds\";");
    std::vector<ASSERT_node*> checks;
    for (bool_node* node : dag().nodes)
        if (NOT_NULL(node)->type == bool_node::ASSERT)
            checks.push_back(static_cast<ASSERT_node*>(node));
    ASSERT_EQ(checks.size(), 3u);
    // A multiset ignores the order of the nodes yet counts duplicates. The condition a appears
    // under two texts, and the text "b holds" under two conditions, so neither alone may be used
    // to merge assertions.
    std::multiset<std::pair<std::string, std::string>> seen;
    for (ASSERT_node* check : checks) {
        EXPECT_TRUE(check->name.empty());
        seen.insert({NOT_NULL(check->mother)->name, check->get_assert_text()});
    }
    EXPECT_EQ(seen, (std::multiset<std::pair<std::string, std::string>>{{"a", ""}, {"b", "b holds"}, {"a", "b holds"}}));
}

TEST_F(ActionsTest, ConditionalsSelectionsAndIntegersFromBits)
{
    // All three forms become arithmetic nodes told apart by subtype: c ? a : b and the indexed
    // list are ARRACC with the selector as mother, and the list of bits is ACTRL.
    build("bit c, int a, int b, int i, bit p, bit q, !int o, !int s, !int k",
          "x = c ? a : b; o = x; s = $ a b nowhere $ [i]; k = $$ p q $$;");
    bool_node* conditional = valueOf("o");
    ASSERT_EQ(conditional->type, bool_node::ARITH_NODE);
    EXPECT_EQ(static_cast<arith_node*>(conditional)->subtype, arith_node::ARRACC);
    EXPECT_EQ(conditional->mother, named("c"));
    // The condition serves as an index, so the false branch comes first: c = 0 selects b and c = 1
    // selects a.
    EXPECT_EQ(choices(conditional), (std::vector<bool_node*>{named("b"), named("a")}));
    bool_node* selection = valueOf("s");
    EXPECT_EQ(static_cast<arith_node*>(selection)->subtype, arith_node::ARRACC);
    EXPECT_EQ(selection->mother, named("i"));
    ASSERT_EQ(choices(selection).size(), 3u);
    EXPECT_EQ(choices(selection)[1], named("b"));
    // An unbound name among the choices becomes the constant -333, without an error.
    EXPECT_EQ(constantOf(choices(selection)[2]), -333);
    bool_node* bits = valueOf("k");
    EXPECT_EQ(static_cast<arith_node*>(bits)->subtype, arith_node::ACTRL);
    // There is no selector here; the bits are the only operands, in the order written.
    EXPECT_EQ(bits->mother, nullptr);
    EXPECT_EQ(choices(bits), (std::vector<bool_node*>{named("p"), named("q")}));
}

// The selection is made before its choices are looked up, so an unbound
// choice's constant takes the later uid.
TEST_F(ActionsTest, ConditionalIsBuiltBeforeItsChoicesAreLookedUp)
{
    build("bit c, !int o", "o = c ? nowhere : c;");
    bool_node* conditional = valueOf("o");
    const std::vector<bool_node*> options = choices(conditional);
    ASSERT_EQ(options.size(), 2u);
    // Index 1 is the branch taken when c is true, which here is the constant made for the unbound
    // name.
    ASSERT_NE(options[1], nullptr);
    EXPECT_LT(conditional->uid, options[1]->uid);
}

TEST_F(ActionsTest, ArrayAssignment)
{
    // One ARRASS is made per destination. Element k takes v when i equals k and its old value
    // otherwise: with i = 1, x stays a and y becomes v.
    build("int i, int a, int b, int v, !int o, !int p, !int q",
          "$ x y $$ a b $ [i] = v; o = x; p = y; $ q $$ a $ [i] = nowhere;");
    for (int k = 0; k < 2; ++k) {
        auto* element = static_cast<ARRASS_node*>(valueOf(k == 0 ? "o" : "p"));
        ASSERT_EQ(element->subtype, arith_node::ARRASS);
        EXPECT_EQ(element->match_value, k);
        EXPECT_EQ(element->mother, named("i"));
        // The operands are the old value first and the new value second.
        EXPECT_EQ(element->extra_parents, (std::vector<bool_node*>{named(k == 0 ? "a" : "b"), named("v")}));
    }
    // The new value is looked up before the first ARRASS is made.
    bool_node* element = valueOf("q");
    const std::vector<bool_node*> values = choices(element);
    ASSERT_EQ(values.size(), 2u);
    ASSERT_NE(values[1], nullptr);
    EXPECT_GT(element->uid, values[1]->uid);
    EXPECT_EQ(constantOf(choices(element)[1]), -333);
    // Three destinations against two old values cannot be paired up. In the second case the
    // destination is an input, which already has its definition.
    EXPECT_EQ(buildError("int i, int a, int b, int v", "$ x y z $$ a b $ [i] = v;"), "Error: This can't happen");
    EXPECT_EQ(buildError("int i, int a, int v", "$ i $$ a $ [i] = v;"),
              "Error: Only destination nodes can be assigned after being defined i");
}

TEST_F(ActionsTest, NumberedOutputs)
{
    // Names of this form need no declared parameter: assigning to one creates the output. A
    // repeated assignment replaces the value, so OUTPUT_1 ends with b and only two outputs exist.
    // A declared output assigned twice is an error instead, as the last test shows.
    build("bit a, bit b", "OUTPUT_1 = a; OUTPUT_02 = b; OUTPUT_1 = b;");
    auto* first = static_cast<INTER_node*>(named("OUTPUT_1"));
    ASSERT_EQ(first->type, bool_node::DST);
    EXPECT_EQ(first->nbits, 5);
    EXPECT_EQ(first->mother, named("b"));
    EXPECT_EQ(named("OUTPUT_02")->type, bool_node::DST);
    EXPECT_EQ(dag().nodes_of_type(bool_node::DST).size(), 2u);
}

// The old value of a numbered output assigned again no longer lists the
// output among its children, so nothing reaches the output through it.
TEST_F(ActionsTest, ReassignedNumberedOutputLeavesItsOldValue)
{
    build("bit a, bit b", "OUTPUT_1 = a; OUTPUT_1 = b;");
    EXPECT_EQ(dagfix::childrenOf(named("a")), std::vector<bool_node*>{});
    EXPECT_EQ(dagfix::childrenOf(named("b")), std::vector<bool_node*>{named("OUTPUT_1")});
}

TEST_F(ActionsTest, OutputsAssignedFromHoles)
{
    // The output's mother is the control itself, whether the hole is assigned directly or through
    // a variable. A hole written without a width is boolean.
    build("!int o, !bit p", "x = <h 3>; o = x; p = <g>;");
    EXPECT_EQ(valueOf("o"), named("h"));
    EXPECT_EQ(named("h")->type, bool_node::CTRL);
    EXPECT_EQ(static_cast<INTER_node*>(named("h"))->nbits, 3);
    EXPECT_EQ(named("g")->value_kind(), KIND_BOOLEAN);
}

TEST_F(ActionsTest, HoleForms)
{
    // The first use of a hole fixes its width: <h 6> returns the existing h, still three bits
    // wide. <k true> has width 1 but stays an integer, unlike <b>. <a> names an input, so it reads
    // that input and creates no control.
    build("bit a, !int o, !int p, !int q, !bit r, !int s, !bit t",
          "o = <h 3>; p = <h 6>; q = <k true>; r = <a>; s = <w 8 *>; t = <b>;");
    auto width = [&](const std::string& name) { return static_cast<INTER_node*>(named(name))->nbits; };
    EXPECT_EQ(width("h"), 3);
    EXPECT_EQ(valueOf("p"), named("h"));
    EXPECT_EQ(width("k"), 1);
    EXPECT_EQ(named("k")->value_kind(), KIND_INTEGER);
    EXPECT_EQ(valueOf("r"), named("a"));
    EXPECT_EQ(width("w"), 8);
    EXPECT_EQ(named("b")->value_kind(), KIND_BOOLEAN);
    EXPECT_EQ(dag().nodes_of_type(bool_node::CTRL).size(), 4u);
    // Sums h, k, w and b, which makes 13. The second use of h adds nothing.
    EXPECT_EQ(dag().control_bits, 3 + 1 + 8 + 1);
}

TEST_F(ActionsTest, OverrideCtrlsChangesHolesWithoutAStar)
{
    // The option replaces the written width of h, 8, by 3, while the star on w keeps its 8.
    useOptions({"-olevel", "0", "-overrideCtrls", "3"});
    build("!int o, !int p", "o = <h 8>; p = <w 8 *>;");
    EXPECT_EQ(static_cast<INTER_node*>(named("h"))->nbits, 3);
    EXPECT_EQ(static_cast<INTER_node*>(named("w"))->nbits, 8);
}

TEST_F(ActionsTest, HoleWidthsOutOfRange)
{
    // The width false counts as 0, and a star does not exempt a hole from the check.
    for (std::string hole : {"<h 0>", "<h false>", "<h 0 *>"})
        EXPECT_EQ(buildError("!int o", "o = " + hole + ";"), "Error: This is out of range") << hole;
    // The first hole alone takes 2147483647 bits, the largest int, so one more bit no longer fits
    // the control counter. The next line repeats this with a boolean hole.
    EXPECT_EQ(buildError("!int o, !int p", "o = <h 2147483647 *>; p = <k 1>;"), "Error: This is out of range");
    EXPECT_EQ(buildError("!int o, !bit p", "o = <h 2147483647 *>; p = <k>;"), "Error: This is out of range");
    // The width is judged after the override: <h 4> would be fine as written, but 0 or -2 takes
    // its place.
    for (std::string bits : {"0", "-2"}) {
        useOptions({"-olevel", "0", "-overrideCtrls", bits});
        EXPECT_EQ(buildError("!int o", "o = <h 4>;"), "Error: This is out of range") << bits;
    }
}

TEST_F(ActionsTest, OutputWidthsTheCounterCannotHold)
{
    // An integer output takes INBITS bits, so a single one now fills the output counter and
    // whatever output follows goes past it, be it declared or numbered.
    INBITS = INT_MAX;
    EXPECT_EQ(buildError("!int o, !int p", ""), "Error: This is out of range");
    EXPECT_EQ(buildError("bit a", "OUTPUT_1 = a; OUTPUT_2 = a;"), "Error: This is out of range");
    // A one-bit output after them needs a bit the counter cannot hold either.
    EXPECT_EQ(buildError("!int o, !bit p", ""), "Error: This is out of range");
    EXPECT_EQ(buildError("!int o, !bit [2] p q", ""), "Error: This is out of range");
    // Assigning the same output again must not count its bits twice; otherwise this build would
    // fail like the ones above.
    build("bit a", "OUTPUT_1 = a; OUTPUT_1 = a;");
    EXPECT_EQ(dag().output_bits, INT_MAX);
}

TEST_F(ActionsTest, HoleNamedLikeAVariable)
{
    // x is a variable bound in the body. Only a name bound to an input or an existing control can
    // be written as a hole, compare <a> in HoleForms.
    EXPECT_EQ(buildError("bit a, !bit o", "x = a; o = <x>;"), "Error: THIS SHOULD NEVER HAPPEN !!!!!!!!!!!!!!!!");
}

TEST_F(ActionsTest, Calls)
{
    // The brackets after the function name give the result type, the first parentheses the
    // arguments and the second the condition, which becomes the mother. An int result is two bits
    // wide here and a bit result one.
    build("int a, int b, bit c, !int o, !bit p, !int q, !int r",
          "o = square[int](a b)(c); p = g[bit](a)(c); q = seed[int]()(c); r = seed[int]()(nowhere);");
    auto* call = static_cast<UFUN_node*>(valueOf("o"));
    ASSERT_EQ(call->subtype, arith_node::UFUN);
    EXPECT_EQ(call->function_name, "square");
    EXPECT_EQ(call->nbits, 2);
    EXPECT_EQ(call->mother, named("c"));
    EXPECT_EQ(call->extra_parents, (std::vector<bool_node*>{named("a"), named("b")}));
    // The node itself has no name; the call is found only through the generated name in the
    // parser's table. That name starts with letters of square, while the one-letter g gets an
    // ordinary temporary.
    EXPECT_TRUE(call->name.empty());
    EXPECT_EQ(NOT_NULL(gCurrentCreator)->vars_by_name.at("squa_0__"), call);
    auto* short_call = static_cast<UFUN_node*>(valueOf("p"));
    EXPECT_EQ(short_call->function_name, "g");
    EXPECT_EQ(short_call->nbits, 1);
    EXPECT_EQ(NOT_NULL(gCurrentCreator)->vars_by_name.at("t1_"), short_call);
    // A call without arguments is an input named after the function.
    bool_node* seed = named("seed");
    // Both calls of seed give the same input, so the inputs are a, b, c and seed. The unbound name
    // in the second condition raises no error.
    ASSERT_EQ(seed->type, bool_node::SRC);
    EXPECT_EQ(static_cast<INTER_node*>(seed)->nbits, 2);
    EXPECT_EQ(valueOf("q"), seed);
    EXPECT_EQ(valueOf("r"), seed);
    EXPECT_EQ(dag().nodes_of_type(bool_node::SRC).size(), 4u);
}

// An output read in its own value would make the DAG cyclic.
TEST_F(ActionsTest, OutputDependingOnItselfIsAnError)
{
    // The error names the output whose assignment closes the loop. In the second case d = !c is
    // still accepted, and c = d then fails. The last two reach c through an array assignment, once
    // as the old value and once as the new one.
    const std::string message = "Error: The value assigned to the output depends on the output itself: ";
    EXPECT_EQ(buildError("bit b, !bit c", "c = c & b;"), message + "c");
    EXPECT_EQ(buildError("bit b, !bit c, !bit d", "d = !c; c = d;"), message + "c");
    EXPECT_EQ(buildError("int i, int v, !int c", "$ c $$ c $ [i] = v;"), message + "c");
    EXPECT_EQ(buildError("int i, !int c", "$ c $$ i $ [i] = c;"), message + "c");
    // Reading an output in the value of another one is no cycle.
    build("bit b, !bit c, !bit d", "d = !c; c = b;");
    // The negation reads the output node c itself, because c had no value yet when d was assigned.
    EXPECT_EQ(valueOf("d")->mother, named("c"));
}

TEST_F(ActionsTest, UnaryOperatorsAndParentheses)
{
    // Parentheses only group and leave no node behind.
    build("bit a, int n, !bit o, !int p", "o = !(a); p = -(n + n);");
    EXPECT_EQ(valueOf("o")->type, bool_node::NOT);
    EXPECT_EQ(valueOf("o")->mother, named("a"));
    EXPECT_EQ(valueOf("p")->type, bool_node::NEG);
    EXPECT_EQ(NOT_NULL(valueOf("p")->mother)->type, bool_node::PLUS);
}

TEST_F(ActionsTest, NamesLikeTemporariesKeepTheirMeaning)
{
    // Generated names skip every name the function binds.
    build("bit t0_, bit b, !bit o", "o = b ^ t0_;");
    // If the operator were stored as t0_, it would hide the input of that name.
    EXPECT_EQ(valueOf("o")->type, bool_node::XOR);
    // The constant 1 needs a generated name before t0_ is read, and o must still get the input.
    build("bit t0_, !bit o, !bit p", "p = 1; o = t0_;");
    EXPECT_EQ(valueOf("o"), named("t0_"));
    EXPECT_EQ(constantOf(valueOf("p")), 1);
    // Here the name to avoid belongs to an output: the constant 1 and the sum each take a
    // temporary, and the sum would land on t1_.
    build("int a, !int t1_", "t1_ = a + 1;");
    EXPECT_EQ(valueOf("t1_")->type, bool_node::PLUS);
}

TEST_F(ActionsTest, NamesTheParserGeneratedBeforeTheUserWroteThemAreTheUsers)
{
    // a + 1 is t1_ when the user binds t1_: the user's t1_ is a + 2.
    build("int a, !int o", "m = a + 1; t1_ = a + 2; o = t1_;");
    // Both candidates are PLUS nodes, so the constant on the right tells them apart: 2 is the
    // user's sum and 1 the generated one.
    ASSERT_EQ(valueOf("o")->type, bool_node::PLUS);
    EXPECT_EQ(constantOf(valueOf("o")->father), 2);
    // Read before the user binds it, t1_ is unbound.
    build("int a, !int o", "m = a + 1; o = t1_;");
    EXPECT_EQ(constantOf(valueOf("o")), -333);
    // A hole of that name is the user's control.
    build("int a, !int o", "m = a + 1; o = <t1_ 2> + a;");
    EXPECT_EQ(valueOf("o")->mother, named("t1_"));
    EXPECT_EQ(named("t1_")->type, bool_node::CTRL);
    // The same for the name generated for a call.
    build("int a, bit c, !int o", "m = square[int](a)(c); squa_0__ = a + 2; o = squa_0__;");
    ASSERT_EQ(valueOf("o")->type, bool_node::PLUS);
    EXPECT_EQ(constantOf(valueOf("o")->father), 2);
}

TEST_F(ActionsTest, BoundaryOfBooleanOperators)
{
    // One integer operand is enough for the error. The message gives the operator's generated name
    // and then both operands.
    EXPECT_EQ(buildError("int a, bit b, !bit o", "o = a & b;"),
              "Error: The parents of a boolean operator must be boolean !!!t0_  mth=a__S  fth=b__S");
    EXPECT_EQ(buildError("bit a, !bit o, !bit p", "o = a; o = !a;"),
              "Error: The mother of the DST node had already been defined. DST=o");
}

}  // namespace
