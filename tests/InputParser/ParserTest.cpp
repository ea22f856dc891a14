/*
 * Feeds short program texts to the parser and checks what comes back: the exact error line, the
 * progress lines printed on the way, or the DAGs left in global tables. Most tests build their
 * text with program() and pass it to parse() or parseError(). Tests that must see the output
 * streams themselves call useInput() first and parseProgram() after it. Functions land in
 * gFunctionDags by name, Parvels in gParvelDags by name and in gParvelToSpec by DAG, and the tests
 * read these after the parse. The entry tests set gScannerInput directly in child processes,
 * because the way the first token finds its input can be seen just once per process.
 */
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CaptureStreams.h"
#include "DagFixtures.h"
#include "DagInterpreter.h"
#include "ErrorCapture.h"
#include "InputFixture.h"
#include "NonNull.h"
#include "ParseActions.h"

namespace {

using inputfix::InputTest;
using ParserTest = InputTest;

// A filter holding one function with these parameters and this body.
std::string program(const std::string& params, const std::string& body)
{
    // The body is followed by a newline and the closing brace, so a body without its ';' runs into
    // '}'. The "o = a" case below relies on this to get "unexpected '}'".
    return "Filter F {\n f(" + params + ") {\n" + body + "\n }\n}\n";
}

// Compares whole messages, so a grammar change that alters which tokens may follow also shows up
// here. Bison lists the expected tokens when there are at most four of them, as after "<h", and
// otherwise reports the unexpected token alone, as for "o = 1.5;".
TEST_F(ParserTest, SyntaxErrorMessages)
{
    // In "a + b + c" the first '+' already fails, since after a bare name the statement may
    // continue with '?' or end with ';'. "a.b" fails as $undefined because the scanner passes '.'
    // on as a character the grammar does not use, and "a--b" fails on one T_mmns because the
    // scanner does not split it into two minus signs.
    struct Case { std::string text, message; } cases[] = {
        {program("int a, int b, int c, !int o", "o = a + b + c;"),
         "syntax error, unexpected '+', expecting '?' or ';'"},
        {program("bit a, !bit o", "o = a"), "syntax error, unexpected '}', expecting '?' or ';'"},
        {program("", ""), "syntax error, unexpected ')', expecting T_vartype or '!'"},
        {program("bit a,", ""), "syntax error, unexpected ')', expecting T_vartype or '!'"},
        {program("bit a, bit b, !bit o", "o = a.b;"), "syntax error, unexpected $undefined, expecting '?' or ';'"},
        {"int x;", "syntax error, unexpected T_vartype, expecting T_eof"},
        {"Filter F {\n f(bit a, !bit o) {\n o = a;\n", "syntax error, unexpected T_eof"},
        {"Filter F { ###NATIVE_CODE_BEGIN x ###NATIVE_CODE_END }",
         "syntax error, unexpected T_NativeCode, expecting '}'"},
        {program("!int o", "o = 1.5;"), "syntax error, unexpected T_dbl"},
        {"Filter F { p PARVELS (bit a) { } }", "syntax error, unexpected '(', expecting T_ident"},
        {program("!int o", "o = <h *>;"), "syntax error, unexpected '*', expecting T_int or T_true or T_false or '>'"},
        {program("int [(1 + 2)] a", ""), "syntax error, unexpected '+', expecting '*' or '/' or '%' or ')'"},
        {program("!int o", "for"), "syntax error, unexpected T_For"},
        {program("bit a, bit b, !bit o", "o = a--b;"), "syntax error, unexpected T_mmns, expecting '?' or ';'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseError(c.text), "Error: " + c.message) << c.text;
}

// An error ends the parse with names, lists and strings still on the
// parser's stack, and with names an earlier action already took; the leak
// check of the sanitized suite sees any that stays allocated or is freed
// twice.
TEST_F(ParserTest, ErrorsFreeTheValuesLeftOnTheStack)
{
    // 300 open parentheses go past Bison's default initial depth of 200, so the parser's stack has
    // to grow and move its values before the later error is reached.
    const std::string nested = std::string(300, '(') + "a" + std::string(300, ')');
    // The failures come at different moments: some are syntax errors in the middle of a list or
    // expression, while the uninitialized u and the assignment to the input a are raised by
    // actions on text that is grammatically right. Both ways out must release what is held.
    struct Case { std::string text, message; } cases[] = {
        {program("bit a, bit b, !bit o", "o = g[bit](a b (a & b) +)(true);"),
         "syntax error, unexpected '+', expecting ')'"},
        {program("int i, int a, int b, !int o", "$ x y $$ a b $ [i] = ;"), "syntax error, unexpected ';'"},
        {program("int i, int a, int b, !int o", "o = $ a b $ [u];"),
         "You are using a variable which was never initialized: u"},
        {program("bit a, !bit o", "assert a : \"m\" o = a;"), "syntax error, unexpected T_ident, expecting ';'"},
        {program("bit [2] a b +, !bit o", "o = a;"), "syntax error, unexpected '+', expecting ')'"},
        {program("int [2] a b, int i, !int o", "$ a b $$ a b $ [i] = a; o = a;"),
         "Only destination nodes can be assigned after being defined a"},
        {program("bit a, !bit o", "o = " + nested + " + ;"), "syntax error, unexpected ';'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseError(c.text), "Error: " + c.message) << c.text;
}

TEST_F(ParserTest, ErrorReportEndsWithTheLastPositionComment)
{
    // Both comments contain a colon, so each replaces the remembered position. The error at ';'
    // comes after the second one, and the report therefore shows "// in.sk:5".
    useInput("// in.sk:4\nFilter F { f(bit a) { // in.sk:5\n b = ; } }");
    CaptureStream out(std::cout);
    CaptureStream err(std::cerr);
    EXPECT_THROW(parseProgram(), BasicError);
    // The message and the position go to standard error, the position on a line of its own after
    // 26 blanks. Standard output keeps the progress line printed before the error and gets no "End
    // of File", since the scanner had not reached the end.
    EXPECT_EQ(err.text(), "Error: syntax error, unexpected ';'\n" + std::string(26, ' ') + "// in.sk:5\n");
    EXPECT_EQ(out.text(), "CREATING f\n");
}

TEST_F(ParserTest, AnnounceScanner)
{
    CaptureStream out(std::cout);
    announceScanner();
    EXPECT_EQ(out.text(), "Initializing scanner\n");
}

// The driver's way in: the scanner's first token reads gScannerInput, or
// standard input when it is null. Each case runs in a new process, so the
// scanner starts there as it does in a run.
class ParserEntryDeathTest : public ParserTest {
protected:
    void SetUp() override
    {
        // The threadsafe style runs the test binary anew for each death statement. The fast style
        // would fork this process and carry over a scanner that earlier tests had already started.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        ParserTest::SetUp();
    }

    // Exits with the number of functions and Parvels read.
    static void parseFrom(FILE* input)
    {
        // Must be set before parseProgram(), because the scanner looks at it when it is asked for
        // the first token.
        gScannerInput = input;
        CaptureStream out(std::cout);
        int result = parseProgram();
        std::string printed = out.text();
        // "End of File\n" is 12 characters long. The size test has to come before the compare:
        // with a shorter text, size() - 12 would wrap to a huge position and compare() would
        // throw.
        bool ok = result == 0 && printed.find("CREATING logic\n") == 0 && printed.size() > 12 &&
                  printed.compare(printed.size() - 12, 12, "End of File\n") == 0;
        // The count travels to the parent as the exit code. A failed check gives 100, which cannot
        // be mistaken for the 4 the test expects.
        std::exit(ok ? int(gFunctionDags.size() + gParvelDags.size()) : 100);
    }
};

TEST_F(ParserEntryDeathTest, ReadsTheGivenStreamOrStandardInput)
{
    const std::string path = std::string(PARVEL_TEST_DATA) + "/InputParser/fixtures/mixed.pv";
    // The 4 is the sum of functions and Parvels in mixed.pv, so adding a definition to that
    // fixture means changing both expectations.
    EXPECT_EXIT(parseFrom(std::fopen(path.c_str(), "r")), testing::ExitedWithCode(4), "");
    // Reopening stdin on the fixture happens inside the child, so the parent's standard input is
    // untouched. Exit code 101 tells a failed reopening from a failed parse, which gives 100.
    EXPECT_EXIT(
        {
            if (std::freopen(path.c_str(), "r", stdin) == nullptr)
                std::exit(101);
            parseFrom(nullptr);
        },
        testing::ExitedWithCode(4), "");
}

// A function starts once the token after its name shows it is no Parvel; a
// Parvel as soon as its spec's name is read.
TEST_F(ParserTest, FunctionsStartWhereTheGrammarSays)
{
    // The printed text shows how far the actions got. In "f ;" the ';' rules out PARVELS, so the
    // function is announced before '(' is found lacking; in "p PARVELS ;" no spec name was read,
    // so nothing is printed.
    struct Case { std::string text, out, message; } cases[] = {
        {"Filter F { f ; }", "CREATING f\n", "syntax error, unexpected ';', expecting '('"},
        {"Filter F { p PARVELS s ; }", "p PARVELS s\n", "syntax error, unexpected ';', expecting '('"},
        {"Filter F { p PARVELS ; }", "", "syntax error, unexpected ';', expecting T_ident"},
    };
    for (const Case& c : cases) {
        useInput(c.text);
        CaptureStream out(std::cout);
        EXPECT_EQ(basicErrorLine([] { parseProgram(); }), "Error: " + c.message);
        EXPECT_EQ(out.text(), c.out);
    }
}

// The Parvel of the fixture agrees with its spec exactly for the right
// control value.
TEST_F(ParserTest, ParvelAndSpecFromAFixture)
{
    // The optimization level may change the shape of the DAGs but not their meaning, so every
    // expectation is repeated for each level.
    for (int level : {0, 1, 2}) {
        useOptions({"-olevel", std::to_string(level)});
        EXPECT_EQ(parse(inputfix::fixtureText("doubling.pv")), "CREATING twice\ntimes PARVELS twice\nEnd of File\n");
        const BooleanDAG& spec = function("twice");
        const BooleanDAG& parvel = *NOT_NULL(gParvelDags.at("times"));
        EXPECT_EQ(gParvelToSpec.at(gParvelDags.at("times")), "twice");
        for (int c = 0; c < 4; ++c) {
            // Starts true and is cleared by the first of the 8 input pairs (4 values of x, 2 of
            // keep) where the outputs differ. Control 2 must match on all 8, while 0, 1 and 3 must
            // each fail on at least one.
            bool agrees = true;
            for (int x = 0; x < 4; ++x) {
                for (int keep = 0; keep < 2; ++keep) {
                    std::map<std::string, int> inputs{{"x", x}, {"keep", keep}};
                    // The spec is evaluated without control values, and its assertions have to
                    // hold for every input tried. For the Parvel the outputs alone are compared.
                    DagEvaluation expected = evaluateDag(spec, inputs);
                    EXPECT_TRUE(expected.assertions_hold());
                    agrees &= evaluateDag(parvel, inputs, {{"c", c}}).outputs == expected.outputs;
                }
            }
            EXPECT_EQ(agrees, c == 2) << "control " << c << " at level " << level;
        }
        // The next level parses the same names again, so the tables are emptied first and at()
        // finds the DAGs of that level.
        inputfix::clearParserTables();
    }
}

TEST_F(ParserTest, OnlyBlanksAndCommentsIsAnEmptyProgram)
{
    // The first comment has a colon and so counts as a position comment, which must not make the
    // program any less empty.
    EXPECT_EQ(parse("  // nothing: here\n\n\t// more\n"), "End of File\n");
    EXPECT_TRUE(gFunctionDags.empty());
    EXPECT_TRUE(gParvelDags.empty());
    EXPECT_TRUE(gParvelToSpec.empty());
    EXPECT_EQ(gCurrentCreator, nullptr);
}

TEST_F(ParserTest, FunctionsAndParvelsEnterTheirTablesInFileOrder)
{
    // The spec f stands in filter A and the Parvel p in filter B: names are shared by all filters
    // of a file.
    std::string text =
        "Filter A { f(bit x, !bit o) { o = x; } }\n"
        "Filter B {\n"
        "  p PARVELS f (bit x, !bit o) { o = <c>; }\n"
        "  g(bit x, !bit o) { o = !x; }\n"
        "}\n";
    EXPECT_EQ(parse(text), "CREATING f\np PARVELS f\nCREATING g\nEnd of File\n");
    ASSERT_EQ(gFunctionDags.size(), 2u);
    EXPECT_EQ(gFunctionDags.count("p"), 0u);
    ASSERT_EQ(gParvelDags.size(), 1u);
    BooleanDAG* parvel = gParvelDags.at("p");
    ASSERT_NE(parvel, nullptr);
    ASSERT_EQ(gParvelToSpec.size(), 1u);
    EXPECT_EQ(gParvelToSpec.begin()->first, parvel);
    EXPECT_EQ(gParvelToSpec.begin()->second, "f");
    ASSERT_NE(gCurrentCreator, nullptr);
    // The creator left after the parse belongs to g, the last definition begun, and not to the
    // Parvel before it.
    EXPECT_EQ(gCurrentCreator->target_dag, gFunctionDags.at("g"));
    EXPECT_EQ(parvel->nodes_of_type(bool_node::CTRL).size(), 1u);
}

// The Parvel table is walked in the order of the file, whatever the order
// of the DAG objects in memory.
TEST_F(ParserTest, ParvelsOfOneNameAreAllKeptInFileOrder)
{
    // The file defines s but none of s0 to s11, so a Parvel may name a spec that does not exist
    // when it is parsed. Twelve of them also tell file order from name order, which would put s10
    // right after s1.
    std::string text = "Filter F {\n";
    for (int i = 0; i < 12; ++i)
        text += " p PARVELS s" + std::to_string(i) + " (bit x, !bit o) { o = x; }\n";
    text += " s(bit x, !bit o) { o = x; }\n s(bit y, !bit o) { o = y; }\n}\n";
    parse(text);
    // All twelve are called p, yet each has its own entry because this table is keyed by the DAG.
    // The table keyed by name holds the last one.
    ASSERT_EQ(gParvelToSpec.size(), 12u);
    int i = 0;
    for (const auto& entry : gParvelToSpec)
        EXPECT_EQ(entry.second, "s" + std::to_string(i++));
    EXPECT_EQ(gParvelDags.at("p"), std::prev(gParvelToSpec.end())->first);
    // Of two functions of one name, the later one is in the table.
    EXPECT_TRUE(function("s").contains_name("y"));
}

TEST_F(ParserTest, ParameterDeclarations)
{
    parse(program("int a, bit b, !int o, !bit p, int [3] c d e, bit [2] g h, !bit [4] q r s, !int [2] u v", ""));
    BooleanDAG& f = function("f");
    // first_bit is the running sum of the widths before a node, counted separately for inputs and
    // outputs: a takes bits 0 and 1, b takes bit 2, so c starts at 3. Input lists are numbered in
    // written order, output lists from the last name back, so of q r s it is s that gets bit 6.
    // Names in an output list are one bit wide even under int.
    struct Expect { std::string name; NodeType type; int nbits; ValueKind kind; int first_bit; } expected[] = {
        {"a", bool_node::SRC, 2, KIND_INTEGER, 0},  {"b", bool_node::SRC, 1, KIND_BOOLEAN, 2},
        {"c", bool_node::SRC, 2, KIND_INTEGER, 3},  {"d", bool_node::SRC, 2, KIND_INTEGER, 5},
        {"e", bool_node::SRC, 2, KIND_INTEGER, 7},  {"g", bool_node::SRC, 1, KIND_BOOLEAN, 9},
        {"h", bool_node::SRC, 1, KIND_BOOLEAN, 10}, {"o", bool_node::DST, 5, KIND_INTEGER, 0},
        {"p", bool_node::DST, 1, KIND_BOOLEAN, 5},  {"s", bool_node::DST, 1, KIND_BOOLEAN, 6},
        {"r", bool_node::DST, 1, KIND_BOOLEAN, 7},  {"q", bool_node::DST, 1, KIND_BOOLEAN, 8},
        {"v", bool_node::DST, 1, KIND_BOOLEAN, 9},  {"u", bool_node::DST, 1, KIND_BOOLEAN, 10},
    };
    for (const Expect& e : expected) {
        auto* node = dynamic_cast<INTER_node*>(f.find_named_node(e.name));
        ASSERT_NE(node, nullptr) << e.name;
        EXPECT_EQ(node->type, e.type) << e.name;
        EXPECT_EQ(node->nbits, e.nbits) << e.name;
        EXPECT_EQ(node->value_kind(), e.kind) << e.name;
        EXPECT_EQ(node->first_bit, e.first_bit) << e.name;
    }
    EXPECT_EQ(f.input_bits, 11);
    EXPECT_EQ(f.output_bits, 11);
}

TEST_F(ParserTest, OutputWidthFollowsOverrideInputs)
{
    // Has to be set before the parse, since nodes get their width when they are created. OUTPUT_3
    // is assigned without being declared as a parameter and still takes the same width as o.
    INBITS = 7;
    parse(program("!int o", "OUTPUT_3 = 1;"));
    EXPECT_EQ(static_cast<INTER_node&>(dagfix::nodeNamed(function("f"), "o")).nbits, 7);
    EXPECT_EQ(static_cast<INTER_node&>(dagfix::nodeNamed(function("f"), "OUTPUT_3")).nbits, 7);
}

// The size in brackets serves as a place to evaluate constants. It need not match the single name
// a: 8 / 1 / 2 gives 4 and -7 / 2 + 7 % -2 gives -3 + 1 = -2, and both are accepted.
TEST_F(ParserTest, ConstantExpressions)
{
    // Accepted only with '/' grouping to the left ((8/1)/2, not 8/(1/2)) and
    // above '-' ((8/2)-2, not 8/(2-2)).
    // Sums, differences and products wrap in 32 bits.
    for (std::string size : {"8 / 1 / 2", "8 / 2 - 2", "-7 / 2 + 7 % -2", "true * (3 % 2)", "0x10 - 2147483647",
                             "2147483647 + 1", "-2147483647 - 2", "65536 * 65536 * 3", "-2147483648 / -1"})
        parse(program("int [" + size + "] a", ""));
    // Division truncates toward zero and the remainder takes the sign of the dividend, so quotient
    // * divisor + remainder gives the dividend back: -3 * 2 + -1 = -7.
    EXPECT_EQ(constantQuotient(-7, 2), -3);
    EXPECT_EQ(constantRemainder(7, -2), 1);
    EXPECT_EQ(constantRemainder(-7, 2), -1);
    // The true quotient 2147483648 does not fit an int, and the built-in operators have undefined
    // behaviour here. The helpers wrap to INT_MIN and give remainder 0 instead.
    EXPECT_EQ(constantQuotient(INT_MIN, -1), INT_MIN);
    EXPECT_EQ(constantRemainder(INT_MIN, -1), 0);
    // The divisor is tested by value after evaluation: false counts as 0, and 3 / 4 truncates to
    // 0.
    struct Case { std::string size, message; } errors[] = {
        {"8 / 0", "You are attempting to divide by zero !!"},
        {"8 % false", "You are attempting to mod by zero !!"},
        {"8 / (3 / 4)", "You are attempting to divide by zero !!"},
    };
    for (const Case& c : errors)
        EXPECT_EQ(parseError(program("int [" + c.size + "] a", "")), "Error: " + c.message) << c.size;
}

TEST_F(ParserTest, ConditionalsGroupToTheLeft)
{
    parse(program("bit a, bit b, bit c, bit d, bit e, !bit o", "o = a ? b : c ? d : e;"));
    // (a ? b : c) ? d : e: the outer selection's index is the inner one.
    bool_node* outer = dagfix::nodeNamed(function("f"), "o").mother;
    ASSERT_NE(outer, nullptr);
    // With grouping to the right, the outer index would be the input a itself, which is no
    // selection node, and this cast would give null.
    auto* inner = dynamic_cast<ARRACC_node*>(outer->mother);
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(inner->mother, nullptr);
    EXPECT_EQ(inner->mother->name, "a");
}

TEST_F(ParserTest, AssertionOfAConditionalWithAMessage)
{
    // The ':' inside the conditional and the one before the message are the same token. The second
    // one must end the expression and not be taken as part of it.
    parse(program("bit a, bit b, bit c", "assert a ? b : c : \"why\";"));
    bool_node* check = nullptr;
    ASSERT_TRUE(noneNull(function("f").nodes));
    for (bool_node* node : function("f").nodes)
        if (node->type == bool_node::ASSERT)
            check = node;
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(static_cast<ASSERT_node*>(check)->get_assert_text(), "why");
    ASSERT_NE(check->mother, nullptr);
    EXPECT_EQ(check->mother->type, bool_node::ARITH_NODE);
}

TEST_F(ParserTest, StackLimit)
{
    // Filters stay on the parser's stack until the end of the input. 4000 of them fit, while 4000
    // + 6001 = 10001 go past Bison's default maximum depth of 10000.
    std::string filters;
    for (int i = 0; i < 4000; ++i)
        filters += "Filter F { }\n";
    parse(filters);
    for (int i = 0; i < 6001; ++i)
        filters += "Filter F { }\n";
    EXPECT_EQ(parseError(filters), "Error: memory exhausted");
}

}  // namespace
