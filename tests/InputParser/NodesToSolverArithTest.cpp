/*
 * Checks how the encoder turns integer arithmetic and comparisons into solver gates. An integer is
 * a list of pairs, each a value with the literal that is true when the integer has that value; a
 * bit with variable 2 acts as {0: -2, 1: 2}. Tests build nodes with input() and op(), encode the
 * DAG, then compare the recorded gates and the resulting values. Variables are numbered in order
 * of allocation, inputs first from 2 on, so the expected numbers depend on the order of the
 * building calls. The last tests cover the limit on the number of values and an operand without
 * pairs.
 */
#include <gtest/gtest.h>

#include <climits>
#include <sstream>

#include "EncoderHarness.h"

namespace {


class EncoderArithTest : public EncoderCallsTest {};

// Pairs are visited with x outside and y inside. 0+0 gives gate 4 and 0+1 gives gate 5 for the sum
// 1. When 1+0 yields 1 again, one multiplexer covers both ways: if x holds, the sum is 1 exactly
// when y is false (-3), otherwise the earlier literal 5 decides. 1+1 gives gate 7.
TEST_F(EncoderArithTest, PlusOfTwoBitsMultiplexesTheRepeatedSum)
{
    bool_node* x = input("x");  // variable 2
    bool_node* y = input("y");  // variable 3
    bool_node* sum = op(bool_node::PLUS, x, y);
    encodeFirst();
    EXPECT_EQ(gates(), (Lines{"defineAnd 4 -2 -3", "defineAnd 5 -2 3", "defineMux 6 2 -3 5", "defineAnd 7 2 3"}));
    EXPECT_EQ(enc.value(sum), sparse({{0, 4}, {1, 6}, {2, 7}}));
    EXPECT_EQ(sum->mark, 1);
}

// The product 0 arises four times: 0*0, 0*3, 1*0 and 2*0. Each further term gets its own AND and
// is then joined by an OR to the literal so far: 9, then 11, 13 and 16. The products 3 and 6 arise
// once and keep their AND outputs 14 and 17.
TEST_F(EncoderArithTest, TimesJoinsTheTermsOfARepeatedProductWithOr)
{
    bool_node* a = input("a");  // variable 2
    bool_node* b = input("b");  // variable 3
    bool_node* c = input("c");  // variable 4
    bool_node* x = op(bool_node::PLUS, a, b);                              // {0: 5, 1: 7, 2: 8}
    bool_node* y = op(bool_node::TIMES, c, dagfix::addConst(dag, 3));      // {0: -4, 3: 4}, no gate
    bool_node* product = op(bool_node::TIMES, x, y);
    encodeFirst();
    EXPECT_EQ(enc.value(y), sparse({{0, -4}, {3, 4}}));
    const Lines all = gates();
    // The first four gates belong to the sum x, which takes variables 5 to 8; y needs none.
    const Lines timesGates(all.begin() + 4, all.end());
    EXPECT_EQ(timesGates, (Lines{"defineAnd 9 5 -4", "defineAnd 10 5 4", "defineOr 11 10 9", "defineAnd 12 7 -4",
                                 "defineOr 13 12 11", "defineAnd 14 7 4", "defineAnd 15 8 -4", "defineOr 16 15 13",
                                 "defineAnd 17 8 4"}));
    EXPECT_EQ(enc.value(product), sparse({{0, 16}, {3, 14}, {6, 17}}));
}

// Results wrap to 32 bits: INT_MAX + 1 is INT_MIN and 65536 * 65536 is 0. Division truncates
// toward zero, so -7 / 2 is -3 with remainder -1. A zero divisor gives 0 for both DIV and MOD, and
// INT_MIN with -1, which would overflow in plain C++, gives INT_MIN and 0.
TEST_F(EncoderArithTest, ConstantOperandsFoldToASinglePairWithThe32BitSemantics)
{
    struct Case {
        NodeType type;
        int a, b, expected;
    } cases[] = {
        {bool_node::PLUS, 7, -3, 4},
        {bool_node::PLUS, INT_MAX, 1, INT_MIN},
        {bool_node::PLUS, 0, 1, 1},  // the constants 0 and 1 are bits made integers
        {bool_node::TIMES, 3, -4, -12},
        {bool_node::TIMES, 65536, 65536, 0},
        {bool_node::DIV, 7, 0, 0},
        {bool_node::DIV, -7, 2, -3},
        {bool_node::DIV, INT_MIN, -1, INT_MIN},
        {bool_node::MOD, -7, 2, -1},
        {bool_node::MOD, 7, 0, 0},
        {bool_node::MOD, INT_MIN, -1, 0},
    };
    std::vector<bool_node*> results;
    for (const Case& c : cases)
        results.push_back(op(c.type, dagfix::addConst(dag, c.a), dagfix::addConst(dag, c.b)));
    encodeFirst();
    EXPECT_EQ(gates(), Lines{});
    EXPECT_EQ(rec.nextVariable(), 2);  // nothing was allocated
    for (size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ(enc.value(results[i]), sparse({{cases[i].expected, T}}))
            << cases[i].a << " " << results[i]->type_name() << " " << cases[i].b;
}

TEST_F(EncoderArithTest, AMissingOperandIsTheIntegerOneAndNegationReversesTheOrder)
{
    bool_node* x = input("x");  // variable 2
    // The absent operand counts as 1, so the bit's values 0 and 1 move to 1 and 2 under the same
    // literals.
    bool_node* plusOne = op(bool_node::PLUS, x);
    bool_node* negConst = op(bool_node::NEG, dagfix::addConst(dag, 3));
    bool_node* negBit = op(bool_node::NEG, x);
    encodeFirst();
    EXPECT_EQ(gates(), Lines{});
    EXPECT_EQ(enc.value(plusOne), sparse({{1, -2}, {2, 2}}));
    EXPECT_EQ(enc.value(negConst), constant(-3));
    // The pairs stay in the order of the operand's, so 0 comes before -1 and the list is
    // descending.
    Tvalue expected = sparse({{0, -2}, {-1, 2}});
    expected.id = 2;  // the former bit's variable
    EXPECT_EQ(enc.value(negBit), expected);
}

TEST_F(EncoderArithTest, ComparisonsAreTheOrOfTheMatchingPairs)
{
    // x <= y matches (0,0), (0,1) and (1,1), so three ANDs feed one big OR. No matching pair gives
    // FALSE, and a single one gives its own literal without an OR: x == 1 is just variable 2. For
    // x < 5 both pairs match, and -2 or 2 folds to TRUE.
    bool_node* x = input("x");  // variable 2
    bool_node* y = input("y");  // variable 3
    bool_node* le = op(bool_node::LE, x, y);
    bool_node* none = op(bool_node::EQ, x, dagfix::addConst(dag, 5));
    bool_node* all = op(bool_node::LT, x, dagfix::addConst(dag, 5));
    bool_node* single = op(bool_node::EQ, x, dagfix::addConst(dag, 1));
    bool_node* gt = op(bool_node::GT, y, x);
    bool_node* ge = op(bool_node::GE, x, x);
    encodeFirst();
    EXPECT_EQ(gates(), (Lines{"defineAnd 4 -2 -3", "defineAnd 5 -2 3", "defineAnd 6 2 3", "defineBigOr 7 4 5 6",
                              "defineAnd 8 3 -2"}));
    EXPECT_EQ(enc.value(le), Tvalue(7));
    EXPECT_EQ(enc.value(none), Tvalue(-T));
    EXPECT_EQ(enc.value(all), Tvalue(T));
    EXPECT_EQ(enc.value(single), Tvalue(2));
    EXPECT_EQ(enc.value(gt), Tvalue(8));
    // x >= x: the terms -x, FALSE and x fold to TRUE without a gate.
    EXPECT_EQ(enc.value(ge), Tvalue(T));
}

// 136 of the 16 * 16 pairs of two 4-bit values have x <= y: more terms than
// the scratch array first holds, so it grows and keeps every term in order.
TEST_F(EncoderArithTest, AComparisonOfManyPairsGrowsTheScratchArray)
{
    bool_node* x = input("x", 4);
    bool_node* y = input("y", 4);
    bool_node* le = op(bool_node::LE, x, y);
    encodeFirst();
    std::ostringstream ands;
    std::ostringstream bigOr;
    // The same nesting as the encoder's, x outside and y inside; the comparison of operands below
    // depends on this order.
    for (const auto& [xv, xg] : enc.value(x).pairs)
        for (const auto& [yv, yg] : enc.value(y).pairs)
            if (xv <= yv)
                ands << " " << xg << " " << yg << ";";
    bigOr << "defineBigOr " << enc.value(le).literal(0);
    std::ostringstream got;
    const Lines allAnds = rec.logOf("defineAnd");
    ASSERT_GE(allAnds.size(), 136u);
    // Decoding the two 4-bit inputs records ANDs too, so the last 136 are taken as those of the
    // comparison.
    for (auto it = allAnds.end() - 136; it != allAnds.end(); ++it) {
        std::istringstream line(*it);
        std::string op;
        int out, a, b;
        line >> op >> out >> a >> b;
        got << " " << a << " " << b << ";";
        // Outputs are collected in gate order, since the big OR must list its terms in that order.
        bigOr << " " << out;
    }
    EXPECT_EQ(got.str(), ands.str());
    EXPECT_EQ(rec.logOf("defineBigOr"), Lines{bigOr.str()});
}

// x + f where x takes the 4096 values of 12 bits and f the values
// 4096 * (y mod divisor) for a 4-bit y: divisor * 4096 distinct sums.
class EncoderLimitTest : public EncoderCallsTest {
protected:
    // Returns the error report, empty on success. Since x stays below 4096 and f moves in steps of
    // 4096, no two sums coincide: divisor 12 gives 12 * 4096 = 49152 values, and 13 would give
    // 53248.
    std::string encodeSums(int divisor)
    {
        bool_node* x = input("x", 12);
        bool_node* y = input("y", 4);
        bool_node* rest = op(bool_node::MOD, y, dagfix::addConst(dag, divisor));
        bool_node* f = op(bool_node::TIMES, rest, dagfix::addConst(dag, 4096));
        sum = op(bool_node::PLUS, x, f);
        markAll(dag, 1);
        CaptureStream err(std::cerr);
        try {
            enc.encode(dag);
        } catch (const BasicError&) {
        }
        return err.text();
    }

    // Set by encodeSums() so that a test can look up the value afterwards.
    bool_node* sum = nullptr;
};

TEST_F(EncoderLimitTest, AnArithmeticNodeMayHave49152Values)
{
    EXPECT_EQ(encodeSums(12), "");
    EXPECT_EQ(enc.value(sum).pairs.size(), 49152u);
}

TEST_F(EncoderLimitTest, The49153rdValueIsBeyondTheSolver)
{
    EXPECT_EQ(encodeSums(13),
              nodeErrorReport("AN INTEGER GOT REALLY BIG, AND IS NOW BEYOND THE SCOPE OF THE SOLVER", "name_6__PLUS"));
}

TEST_F(EncoderArithTest, AnOperandWithoutPairsIsAnError)
{
    bool_node* x = input("x");
    bool_node* sum = op(bool_node::PLUS, x, x);
    markAll(dag, 1);
    // The table is indexed by node id, so it is sized for the whole dag although one node is
    // processed.
    enc.values.assign(dag.nodes.size(), Tvalue());
    enc.values[size_t(x->id)] = sparse({});
    BooleanDAG justTheSum;  // shares the node, so x keeps its hand-made value
    justTheSum.nodes = {sum};
    NodesToSolver encoder(enc.dir, "PROBLEM", enc.given, enc.values);
    CaptureStream err(std::cerr);
    EXPECT_THROW(encoder.process(justTheSum), BasicError);
    EXPECT_EQ(err.text(), nodeErrorReport("This should not happen here", "name_1__PLUS"));
}

}  // namespace
