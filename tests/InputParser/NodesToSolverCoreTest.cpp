/*
 * Encodes small DAGs with NodesToSolver into a recording back end and compares the logged calls,
 * the value table, the marks and the error reports with exact expectations. The TRUE literal is
 * variable 1, and input() and control() take the following variables in order of creation, so the
 * literals in the expected lines depend on that order. encodeFirst() marks every node changed,
 * while encodeAgain() keeps the marks a test has set and the values of the previous run, which is
 * how re-encoding is checked.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "EncoderHarness.h"

namespace {


class EncoderCoreTest : public EncoderCallsTest {};

// In a logged gate the result comes first, then the father, then the mother: AND of x and y is
// "defineAnd 4 3 2". NOT only negates the literal and AND with TRUE is its other operand, so
// neither defines a gate.
TEST_F(EncoderCoreTest, BooleanGatesTakeTheFatherFirstAndAMissingFatherIsTrue)
{
    bool_node* x = input("x");  // variable 2
    bool_node* y = input("y");  // variable 3
    bool_node* a = op(bool_node::AND, x, y);
    bool_node* o = op(bool_node::OR, x, y);
    bool_node* e = op(bool_node::XOR, x, y);
    bool_node* n = op(bool_node::NOT, x);
    bool_node* half = op(bool_node::AND, x);
    encodeFirst();

    EXPECT_EQ(gates(), (Lines{"defineAnd 4 3 2", "defineOr 5 3 2", "defineXor 6 3 2"}));
    EXPECT_EQ(enc.value(a), Tvalue(4));
    EXPECT_EQ(enc.value(o), Tvalue(5));
    EXPECT_EQ(enc.value(e), Tvalue(6));
    EXPECT_EQ(enc.value(n), Tvalue(-2));
    EXPECT_EQ(enc.value(half), Tvalue(2));
    for (bool_node* node : {a, o, e, n, half})
        EXPECT_EQ(node->mark, 1) << node->get_name();
}

TEST_F(EncoderCoreTest, UnmarkedNodesKeepTheirValuesUnlessTheBackEndReencodes)
{
    bool_node* x = input("x");
    bool_node* y = input("y");
    bool_node* a = op(bool_node::AND, x, y);
    bool_node* o = op(bool_node::OR, a, y);
    bool_node* e = op(bool_node::XOR, o, x);
    bool_node* n = op(bool_node::NOT, e);
    dagfix::addAssert(dag, n, "holds");
    encodeFirst();
    const std::vector<Tvalue> first = enc.values;
    EXPECT_EQ(rec.logOf("assertLiteral"), Lines{"assertLiteral -6"});

    markAll(dag, 0);
    encodeAgain();
    EXPECT_EQ(gates(), Lines{});
    // One query for each node that is not an input: AND, OR, XOR, NOT and the assertion.
    EXPECT_EQ(rec.logOf("needsReencoding").size(), 5u);
    EXPECT_EQ(enc.values, first);

    // The gates get new variables 7 to 9 instead of 4 to 6, while x and y stay at 2 and 3 because
    // their ranges are already declared.
    rec.setNeedsReencoding(true);
    markAll(dag, 0);
    encodeAgain();
    EXPECT_EQ(gates(), (Lines{"defineAnd 7 3 2", "defineOr 8 3 7", "defineXor 9 2 8", "assertLiteral -9"}));
}

TEST_F(EncoderCoreTest, AnUnchangedResultClearsTheMarkSoChildrenKeepTheirValues)
{
    // AND with 0 is false whatever x is, so a change of x reaches this node but cannot alter its
    // value.
    bool_node* x = input("x");
    bool_node* a = op(bool_node::AND, x, dagfix::addConst(dag, 0));
    bool_node* n = op(bool_node::NOT, a);
    encodeFirst();
    EXPECT_EQ(enc.value(a), Tvalue(-T));

    markAll(dag, 0);
    x->mark = 1;
    encodeAgain();
    EXPECT_EQ(a->mark, 0);
    EXPECT_EQ(n->mark, 0);
    EXPECT_EQ(enc.value(n), Tvalue(T));
    EXPECT_EQ(gates(), Lines{});
}

TEST_F(EncoderCoreTest, InputsControlsAndConstants)
{
    bool_node* free1 = input("f1");     // variable 2
    bool_node* free2 = input("f2", 2);  // variables 3, 4
    bool_node* ctrl = control("c");     // variable 5
    bool_node* low = input("low");  // the given ones: variables 6 to 13
    bool_node* high = input("high");
    bool_node* five = input("five", 3);
    bool_node* unit = input("unit", 3);
    // An input without a user would be skipped and leave no value to compare.
    for (bool_node* node : {free1, free2, ctrl, low, high, five, unit})
        use(node);
    // One-bit inputs are given as -1 or 1, wider ones as their number. Hence high becomes the
    // literal T, but unit, also given 1, becomes an integer whose only value is 1.
    enc.given = {{low, -1}, {high, 1}, {five, 5}, {unit, 1}};
    struct {
        int c;
        Tvalue expected;
    } constants[] = {{1, Tvalue(T)}, {0, Tvalue(-T)}, {-3, constant(-3)}, {7, constant(7)}};
    std::vector<bool_node*> constNodes;
    for (const auto& k : constants)
        constNodes.push_back(dagfix::addConst(dag, k.c));
    encodeFirst();

    EXPECT_EQ(enc.value(free1), Tvalue(2));
    EXPECT_EQ(enc.value(ctrl), Tvalue(5));
    EXPECT_EQ(enc.value(low), Tvalue(-T));
    EXPECT_EQ(enc.value(high), Tvalue(T));
    EXPECT_EQ(enc.value(five), constant(5));
    EXPECT_EQ(enc.value(unit), constant(1));
    for (size_t i = 0; i < constNodes.size(); ++i)
        EXPECT_EQ(enc.value(constNodes[i]), constants[i].expected) << constants[i].c;

    // A free 2-bit input is the unsigned integer of its bits, bit 0 at the
    // first variable of its range.
    const Tvalue& wide = enc.value(free2);
    ASSERT_EQ(wide.kind, SPARSE);
    ASSERT_EQ(wide.pairs.size(), 4u);
    for (int v = 0; v < 4; ++v)
        EXPECT_EQ(wide[v], v);
    // Variables 14 and 15 stand for the high bit, variable 4, being 0 and 1. Each is then combined
    // with the low bit, variable 3: value 2 has guard 18, which is 15 and not 3.
    EXPECT_EQ(rec.logOf("defineCopy"), (Lines{"defineCopy 14 -4", "defineCopy 15 4"}));
    EXPECT_EQ(rec.logOf("defineAnd"),
              (Lines{"defineAnd 16 14 -3", "defineAnd 17 14 3", "defineAnd 18 15 -3", "defineAnd 19 15 3"}));

    // Inputs and controls leave their marks as the creator set them.
    markAll(dag, 0);
    encodeAgain();
    for (bool_node* node : {free1, free2, ctrl, low, five})
        EXPECT_EQ(node->mark, 0);
}

// The input is added without declaring a range, which would be an error if a node used it. Its
// table entry stays at size -1.
TEST_F(EncoderCoreTest, AnInputWithoutUsersIsSkippedAndNeedsNoRange)
{
    bool_node* unused = dag.add_input(3, "unused");
    encodeFirst();
    EXPECT_EQ(enc.value(unused).size, -1);
    EXPECT_EQ(rec.log(), Lines{});
}

// Constants 1 and 5 both count as true and assert nothing. The contradictory literals 2 and -2 do
// no harm here, as the back end only records them.
TEST_F(EncoderCoreTest, AssertionsOfConstantsAndBits)
{
    bool_node* x = input("x");
    dagfix::addAssert(dag, dagfix::addConst(dag, 1));
    dagfix::addAssert(dag, dagfix::addConst(dag, 5));
    dagfix::addAssert(dag, x);
    dagfix::addAssert(dag, op(bool_node::NOT, x));
    encodeFirst();
    EXPECT_EQ(gates(), (Lines{"assertLiteral 2", "assertLiteral -2"}));
}

// No exception is thrown: the report carries the assertion's message, and the negated TRUE literal
// is asserted.
TEST_F(EncoderCoreTest, AnAssertionOfFalseIsReportedAndAsserted)
{
    dagfix::addAssert(dag, dagfix::addConst(dag, 0), "x > 3");
    CaptureStream err(std::cerr);
    encodeFirst();
    EXPECT_EQ(err.text(), "  UNSATISFIABLE ASSERTION x > 3\n");
    EXPECT_EQ(gates(), (Lines{"assertLiteral -1"}));
}

// Unlike the constant 5, which has a single value, this 2-bit input can be any of 0 to 3, so it
// has no one truth value.
TEST_F(EncoderCoreTest, AnAssertionOfAnIntegerWithSeveralValuesIsAnError)
{
    bool_node* wide = input("w", 2);
    dagfix::addAssert(dag, wide);
    EXPECT_EQ(encodeFailure(),
              nodeErrorReport("name_1__ASSERT needs a bit but w__S is an integer with several values", "name_1__ASSERT"));
    EXPECT_EQ(rec.logOf("assertLiteral"), Lines{});
}

// The builders are stored as functions because each has to run on the DAG and registry that the
// loop has just reset.
TEST_F(EncoderCoreTest, FailuresNameTheNode)
{
    struct Case {
        const char* what;
        std::function<void()> build;
        std::string report;
    } cases[] = {
        {"NOT without mother", [this] { dag.append_node(createNodeOfType(bool_node::NOT)); },
         nodeErrorReport("NOT node must have exactly one predecessor", "name_0__NOT")},
        {"NEG with a father",
         [this] { op(bool_node::NEG, input("a"), input("b")); },
         nodeErrorReport("NEG node must have exactly one predecessor", "name_2__NEG")},
        {"input range too small",
         [this] {
             bool_node* x = dag.add_input(3, "x");
             enc.dir.declareRange("x__S", 2);
             // The user is needed for the range to be looked at; the control in the next case
             // fails without one.
             use(x);
         },
         nodeErrorReport("THIS IS basd nbits = 3  dir.getArrSize(node.get_name())=2", "x__S")},
        {"control range too large",
         [this] {
             dag.add_control(2, "c");
             enc.dir.declareRange("c__CTRL", 3);
         },
         nodeErrorReport("THIS IS basd", "c__CTRL")},
        {"input without range", [this] { use(dag.add_input(-1, "x")); },
         nodeErrorReport("var x__S not found", "x__S")},
        {"call", [this] { dagfix::addUfun(dag, "f", 1, nullptr, {}); },
         nodeErrorReport("NYI", "name_0__UFUN")},
        {"deprecated assertion",
         [this] {
             dagfix::addAssert(dag, input("x"))->set_deprecated_flag();
         },
         nodeErrorReport("This functionality is depracted", "name_1__ASSERT")},
        {"given one-bit value 0",
         [this] {
             bool_node* x = input("x");
             // The 0 gets past the input and is rejected only by the AND that reads it, so the
             // report names that gate. The 3 in the last case is rejected at the input itself.
             enc.given[x] = 0;
             op(bool_node::AND, x, input("y"));
         },
         nodeErrorReport("input ids cannot be zero", "name_2__AND")},
        {"given one-bit value 3",
         [this] {
             bool_node* x = input("x");
             enc.given[x] = 3;
             use(x);
         },
         nodeErrorReport("The one-bit value of x__S must be given as 1 or -1, not 3", "x__S")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dag.delete_all_nodes();
        dag = BooleanDAG();
        enc.dir.clear();
        enc.dir.trueLiteral = enc.dir.freshVars(1);
        // The keys are pointers to nodes deleted above, so they must not carry over into the next
        // case.
        enc.given.clear();
        enc.values.clear();
        // The expected names count from name_0 in each case.
        reset_node_uids();
        c.build();
        EXPECT_EQ(encodeFailure(), c.report);
    }
}

TEST_F(EncoderCoreTest, NotOfAnIntegerShowsTheNodeBeforeItFails)
{
    bool_node* wide = input("w", 2);
    bool_node* n = op(bool_node::NOT, wide);
    // The expected edges are taken before encoding, the mother's first and then the NOT node's, in
    // the order in which the failure prints them.
    std::ostringstream edges;
    wide->write_dot_edges(edges);
    n->write_dot_edges(edges);
    EXPECT_EQ(encodeFailure(), " BAD NODE \n" + edges.str() + nodeErrorReport("Bad Type for NOT 4 2", "name_1__NOT"));
}

TEST_F(EncoderCoreTest, ANodeOutsideTheValueTableIsAnError)
{
    bool_node* x = input("x");
    use(x);
    // One entry holds x, node 0, but not the output, node 1. The encoder is built directly because
    // enc.encode() would resize the table to fit the DAG.
    std::vector<Tvalue> shortTable(1);
    NodesToSolver encoder(enc.dir, "PROBLEM", enc.given, shortTable);
    CaptureStream err(std::cerr);
    EXPECT_THROW(encoder.process(dag), BasicError);
    EXPECT_EQ(err.text(), nodeErrorReport("Node id 1 is outside the value table of 1 entries", "out1__D"));
}

}  // namespace
