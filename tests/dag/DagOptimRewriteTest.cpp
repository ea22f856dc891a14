/*
 * Checks how DagOptim simplifies nodes. The table tests hand rows to checkRows, which builds a raw
 * node in a new OptimEnv, passes it to keep and compares the printed shape of the answer, or the
 * node's identity when no rewrite is due. Operands usually go through op or keep first, so they
 * are already simplified when the tested node meets them; plain leaves one as written. The later
 * tests look at state that a shape can't show, such as fresh_nodes, guards of shared calls,
 * revisions and cached value sets.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "BasicError.h"
#include "DagFixtures.h"
#include "DagOptim.h"
#include "NonNull.h"
#include "OptimTestEnv.h"

namespace {

using E = OptimEnv;

// One rewrite: the node to simplify, built over kept nodes, and the shape of
// what stands for it ("" when the node stays itself).
struct Row {
    // Called after alterARRACS is set, so operands simplified inside the lambda follow the same
    // setting as the node itself. The node comes back raw, because checkRows does the simplifying.
    std::function<bool_node*(E&)> build;
    std::string expected;
    bool alterARRACS = false;
};

// An empty expected string switches from comparing shapes to comparing pointers, since an
// equal-looking copy would not prove that the node stayed itself.
void checkRows(const std::vector<Row>& rows)
{
    for (const Row& row : rows) {
        // A new environment per row keeps rows independent: a node left by an earlier row could
        // otherwise answer for an equal one.
        E e;
        e.opt->alterARRACS = row.alterARRACS;
        bool_node* node = row.build(e);
        // Printed before keep, which may change the node's operands in place or answer with
        // another node, so a failure still shows the input.
        std::string written = describe(node);
        bool_node* result = e.keep(node);
        if (row.expected.empty())
            EXPECT_EQ(result, node) << written << " became " << describe(result);
        else
            EXPECT_EQ(describe(result), row.expected) << written;
    }
}

TEST(DagOptimRewriteTest, LogicRows)
{
    // Nonzero constants count as true: AND(a, 5) is a, and OR(a, 3) is 1, not 3. AND finds a
    // complement one level down, so AND(a, AND(b, NOT(a))) is 0, while the matching OR stays. XOR
    // folds two constants but keeps an input beside a constant.
    checkRows({
        {[](E& e) { return E::raw<AND_node>(e.a, e.a); }, "a"},
        {[](E& e) { return E::raw<AND_node>(e.a, e.op<NOT_node>(e.a)); }, "0"},
        {[](E& e) { return E::raw<AND_node>(e.op<NOT_node>(e.a), e.a); }, "0"},
        {[](E& e) { return E::raw<AND_node>(e.k(1), e.k(0)); }, "0"},
        {[](E& e) { return E::raw<AND_node>(e.a, e.k(5)); }, "a"},
        {[](E& e) { return E::raw<AND_node>(e.a, e.k(0)); }, "0"},
        {[](E& e) { return E::raw<AND_node>(e.k(1), e.a); }, "a"},
        {[](E& e) { return E::raw<AND_node>(e.k(0), e.a); }, "0"},
        {[](E& e) { return E::raw<AND_node>(e.a, e.op<AND_node>(e.b, e.op<NOT_node>(e.a))); }, "0"},
        {[](E& e) { return E::raw<AND_node>(e.op<AND_node>(e.op<NOT_node>(e.a), e.b), e.a); }, "0"},
        {[](E& e) { return E::raw<AND_node>(e.a, e.b); }, ""},
        {[](E& e) { return E::raw<OR_node>(e.a, e.a); }, "a"},
        {[](E& e) { return E::raw<OR_node>(e.a, e.op<NOT_node>(e.a)); }, "1"},
        {[](E& e) { return E::raw<OR_node>(e.k(0), e.k(0)); }, "0"},
        {[](E& e) { return E::raw<OR_node>(e.a, e.k(0)); }, "a"},
        {[](E& e) { return E::raw<OR_node>(e.a, e.k(3)); }, "1"},
        {[](E& e) { return E::raw<OR_node>(e.k(0), e.a); }, "a"},
        {[](E& e) { return E::raw<OR_node>(e.k(1), e.a); }, "1"},
        {[](E& e) { return E::raw<OR_node>(e.a, e.op<OR_node>(e.b, e.op<NOT_node>(e.a))); }, ""},
        {[](E& e) { return E::raw<XOR_node>(e.a, e.a); }, "0"},
        {[](E& e) { return E::raw<XOR_node>(e.a, e.op<NOT_node>(e.a)); }, "1"},
        {[](E& e) { return E::raw<XOR_node>(e.k(1), e.k(0)); }, "1"},
        {[](E& e) { return E::raw<XOR_node>(e.a, e.k(0)); }, ""},
        {[](E& e) { return E::raw<XOR_node>(e.a, e.k(1)); }, ""},
        {[](E& e) { return E::raw<NOT_node>(e.op<NOT_node>(e.a)); }, "a"},
        {[](E& e) { return E::raw<NOT_node>(e.k(0)); }, "1"},
        {[](E& e) { return E::raw<NOT_node>(e.k(7)); }, "0"},
        {[](E& e) { return E::raw<NOT_node>(e.a); }, ""},
    });
}

// Folding wraps at 32 bits: INT_MAX + 1 gives INT_MIN, and 65536 * 65536 = 2^32 gives 0. Division
// truncates toward zero, so -7 / 2 is -3 with remainder -1. Cases that C++ leaves undefined have
// fixed answers: dividing by 0 gives 0, and INT_MIN / -1 gives INT_MIN with remainder 0.
TEST(DagOptimRewriteTest, ArithmeticRows)
{
    // DIV(MOD(x, y), y) may become 0 because a remainder is smaller in magnitude than its divisor,
    // and y = 0 agrees since both operations then give 0. Nested constants are gathered in front:
    // 3 + (x + 4) becomes PLUS(7, x).
    checkRows({
        {[](E& e) { return E::raw<NEG_node>(e.k(5)); }, "-5"},
        {[](E& e) { return E::raw<NEG_node>(e.k(INT_MIN)); }, std::to_string(INT_MIN)},
        {[](E& e) { return E::raw<NEG_node>(e.op<NEG_node>(e.x)); }, "x"},
        {[](E& e) { return E::raw<TIMES_node>(e.k(6), e.k(7)); }, "42"},
        {[](E& e) { return E::raw<TIMES_node>(e.k(65536), e.k(65536)); }, "0"},
        {[](E& e) { return E::raw<TIMES_node>(e.k(1), e.x); }, "x"},
        {[](E& e) { return E::raw<TIMES_node>(e.k(0), e.x); }, "0"},
        {[](E& e) { return E::raw<TIMES_node>(e.x, e.k(0)); }, "0"},
        {[](E& e) { return E::raw<TIMES_node>(e.x, e.k(1)); }, "x"},
        {[](E& e) { return E::raw<TIMES_node>(e.k(2), e.x); }, ""},
        {[](E& e) { return E::raw<DIV_node>(e.k(7), e.k(0)); }, "0"},
        {[](E& e) { return E::raw<DIV_node>(e.k(-7), e.k(2)); }, "-3"},
        {[](E& e) { return E::raw<DIV_node>(e.k(INT_MIN), e.k(-1)); }, std::to_string(INT_MIN)},
        {[](E& e) { return E::raw<DIV_node>(e.op<MOD_node>(e.x, e.y), e.y); }, "0"},
        {[](E& e) { return E::raw<DIV_node>(e.op<MOD_node>(e.x, e.y), e.z); }, ""},
        {[](E& e) { return E::raw<MOD_node>(e.k(7), e.k(0)); }, "0"},
        {[](E& e) { return E::raw<MOD_node>(e.k(-7), e.k(2)); }, "-1"},
        {[](E& e) { return E::raw<MOD_node>(e.k(INT_MIN), e.k(-1)); }, "0"},
        {[](E& e) { return E::raw<MOD_node>(e.op<MOD_node>(e.x, e.y), e.y); }, "MOD(x, y)"},
        {[](E& e) { return E::raw<PLUS_node>(e.k(INT_MAX), e.k(1)); }, std::to_string(INT_MIN)},
        {[](E& e) { return E::raw<PLUS_node>(e.x, e.k(0)); }, "x"},
        {[](E& e) { return E::raw<PLUS_node>(e.k(0), e.x); }, "x"},
        {[](E& e) { return E::raw<PLUS_node>(e.k(3), e.op<PLUS_node>(e.x, e.k(4))); }, "PLUS(7, x)"},
        {[](E& e) { return E::raw<PLUS_node>(e.op<PLUS_node>(e.k(2), e.x), e.k(5)); }, "PLUS(7, x)"},
        {[](E& e) { return E::raw<PLUS_node>(e.x, e.op<NEG_node>(e.x)); }, "0"},
        {[](E& e) { return E::raw<PLUS_node>(e.op<NEG_node>(e.x), e.x); }, "0"},
        {[](E& e) { return E::raw<PLUS_node>(e.y, e.op<PLUS_node>(e.x, e.op<NEG_node>(e.y))); }, "x"},
        {[](E& e) { return E::raw<PLUS_node>(e.y, e.op<PLUS_node>(e.op<NEG_node>(e.y), e.x)); }, "x"},
        {[](E& e) { return E::raw<PLUS_node>(e.z, e.op<PLUS_node>(e.x, e.op<NEG_node>(e.x))); }, "z"},
        {[](E& e) { return E::raw<PLUS_node>(e.op<PLUS_node>(e.x, e.op<NEG_node>(e.x)), e.z); }, "z"},
        {[](E& e) { return E::raw<PLUS_node>(e.op<PLUS_node>(e.x, e.op<NEG_node>(e.y)), e.y); }, "x"},
        {[](E& e) { return E::raw<PLUS_node>(e.op<PLUS_node>(e.op<NEG_node>(e.y), e.x), e.y); }, "x"},
        {[](E& e) { return E::raw<PLUS_node>(e.x, e.y); }, ""},
    });
}

// The inner sums above fold while they are built; these are built as
// written, the way a DAG that was not simplified bottom-up holds them.
TEST(DagOptimRewriteTest, ArithmeticRowsOnUnfoldedOperands)
{
    E e;
    // Through op this sum would already be 0, and the outer one would merely drop a zero instead
    // of finding the cancelling pair inside its operand.
    PLUS_node* cancels = e.plain(E::raw<PLUS_node>(e.x, e.plain(E::raw<NEG_node>(e.x))));
    EXPECT_EQ(describe(e.keep(E::raw<PLUS_node>(e.z, cancels))), "z");
    EXPECT_EQ(describe(e.keep(E::raw<PLUS_node>(cancels, e.z))), "z");

    // Two constants in one unfolded sum break what the constant-gathering rule expects of a nested
    // sum, so it throws instead of computing 2 + 3 + 4.
    PLUS_node* constants = e.plain(E::raw<PLUS_node>(e.k(2), e.k(3)));
    PLUS_node* sum = E::raw<PLUS_node>(constants, e.k(4));
    dagfix::expectBasicError([&] { e.opt->simplifyNode(sum); }, "This can't happen");
    // The sum went straight to simplifyNode, not to keep, so the test still owns it after the
    // exception.
    delete sum;
}

TEST(DagOptimRewriteTest, InputWidthDecidesWhichSumsCannotWrap)
{
    // y (3 bits, widened to the input width) times 2^26, plus x, stays
    // within 32 bits for inputs of up to 5 bits only.
    for (auto [inputBits, expected] : {std::pair{0, "LE(0, TIMES(y, 67108864))"},
                                       std::pair{dagfix::kInputBits, "LE(0, TIMES(y, 67108864))"},
                                       std::pair{6, ""}}) {
        // With 5 bits y is at most 31, and 31 * 2^26 = 2080374784 leaves 67108863 below INT_MAX
        // for x, so x can be cancelled on both sides. With 6 bits y = 32 already gives 2^31, which
        // wraps, and the comparison has to stay.
        E e(inputBits);
        bool_node* node = E::raw<LE_node>(e.x, e.op<PLUS_node>(e.x, e.op<TIMES_node>(e.y, e.k(1 << 26))));
        bool_node* result = e.keep(node);
        EXPECT_EQ(result == node ? "" : describe(result), expected) << inputBits;
    }
}

TEST(DagOptimRewriteTest, AssertionOfOneLeavesTheDagAndOfZeroStays)
{
    reset_node_uids();
    BooleanDAG dag;
    dagfix::addAssert(dag, dagfix::addConst(dag, 1), "holds");
    ASSERT_node* fails = dagfix::addAssert(dag, dagfix::addConst(dag, 0), "fails");
    DagOptim pass(dag, dagfix::kInputBits);
    pass.process(dag);
    ASSERT_TRUE(noneNull(dag.nodes));
    std::vector<bool_node*> assertions;
    for (bool_node* node : dag.nodes)
        if (node->type == bool_node::ASSERT)
            assertions.push_back(node);
    // Pointers are compared, so the surviving assertion must be the original node, not a rebuilt
    // one.
    EXPECT_EQ(assertions, std::vector<bool_node*>{fails});
    // The constant 0 and its assertion remain; the constant 1 lost its last user and left as well.
    EXPECT_EQ(dag.size(), 2);
    dag.delete_all_nodes();
}

// An equality may cancel a common summand even when the sum wraps: x + INT_MAX == x would need
// INT_MAX == 0, so it is 0. An ordering may not: at x = 1 the sum wraps to INT_MIN, so GT(x +
// INT_MAX, x) is false although INT_MAX > 0. Orderings therefore cancel just where the operand
// ranges rule wrapping out; y * 2^29 reaches 2^31 at y = 4.
TEST(DagOptimRewriteTest, ComparisonRows)
{
    // A value set decides a comparison when its members agree. ARRACC(b; 3, 5) is 3 or 5, so it is
    // above 2 and differs from 4, but equality with 3 stays open. With x as the selector, an index
    // past the last choice adds 0 to the set: > 2 is open again, while <= 5 still holds.
    checkRows({
        {[](E& e) { return E::raw<GT_node>(e.x, e.x); }, "0"},
        {[](E& e) { return E::raw<LT_node>(e.x, e.x); }, "0"},
        {[](E& e) { return E::raw<GE_node>(e.x, e.x); }, "1"},
        {[](E& e) { return E::raw<LE_node>(e.x, e.x); }, "1"},
        {[](E& e) { return E::raw<EQ_node>(e.x, e.x); }, "1"},
        {[](E& e) { return E::raw<GT_node>(e.k(3), e.k(2)); }, "1"},
        {[](E& e) { return E::raw<LE_node>(e.k(3), e.k(2)); }, "0"},
        {[](E& e) { return E::raw<EQ_node>(e.k(3), e.k(3)); }, "1"},
        // Cancelling a common summand (x, y, z are known to be small).
        {[](E& e) { return E::raw<LT_node>(e.op<PLUS_node>(e.x, e.y), e.op<PLUS_node>(e.x, e.z)); }, "LT(y, z)"},
        {[](E& e) { return E::raw<LT_node>(e.op<PLUS_node>(e.y, e.x), e.op<PLUS_node>(e.z, e.x)); }, "LT(y, z)"},
        {[](E& e) { return E::raw<EQ_node>(e.op<PLUS_node>(e.x, e.y), e.op<PLUS_node>(e.y, e.x)); }, "1"},
        {[](E& e) { return E::raw<GE_node>(e.op<PLUS_node>(e.x, e.y), e.x); }, "GE(y, 0)"},
        {[](E& e) { return E::raw<GT_node>(e.x, e.op<PLUS_node>(e.x, e.y)); }, "GT(0, y)"},
        {[](E& e) { return E::raw<GT_node>(e.op<PLUS_node>(e.a, e.b), e.b); }, "GT(a, 0)"},
        {[](E& e) { return E::raw<EQ_node>(e.op<PLUS_node>(e.x, e.k(INT_MAX)), e.x); }, "0"},
        // Sums that may wrap keep their ordering comparisons.
        {[](E& e) { return E::raw<GT_node>(e.op<PLUS_node>(e.x, e.k(INT_MAX)), e.x); }, ""},
        {[](E& e) {
             // The call's value has no known bound here, so x + f may wrap and the shared x must
             // not be cancelled.
             bool_node* f = e.keep(E::rawCall("f", 2, e.a, {e.x}));
             return E::raw<LT_node>(e.op<PLUS_node>(e.x, f), e.op<PLUS_node>(e.x, e.y));
         }, ""},
        {[](E& e) { return E::raw<LE_node>(e.x, e.op<PLUS_node>(e.x, e.op<TIMES_node>(e.y, e.k(1 << 29)))); }, ""},
        {[](E& e) { return E::raw<LE_node>(e.x, e.op<PLUS_node>(e.x, e.op<TIMES_node>(e.y, e.k(1 << 20)))); },
         "LE(0, TIMES(y, 1048576))"},
        // Decisions from value sets.
        {[](E& e) { return E::raw<EQ_node>(e.b, e.k(2)); }, "0"},
        {[](E& e) { return E::raw<GT_node>(e.k(1), e.b); }, ""},
        {[](E& e) { return E::raw<GE_node>(e.b, e.k(0)); }, "1"},
        {[](E& e) { return E::raw<LT_node>(e.b, e.k(2)); }, "1"},
        {[](E& e) { return E::raw<GT_node>(e.keep(E::rawSelect(e.b, {e.k(3), e.k(5)})), e.k(2)); }, "1"},
        {[](E& e) { return E::raw<EQ_node>(e.keep(E::rawSelect(e.b, {e.k(3), e.k(5)})), e.k(4)); }, "0"},
        {[](E& e) { return E::raw<EQ_node>(e.keep(E::rawSelect(e.b, {e.k(3), e.k(5)})), e.k(3)); }, ""},
        {[](E& e) { return E::raw<GT_node>(e.keep(E::rawSelect(e.x, {e.k(3), e.k(5)})), e.k(2)); }, ""},
        {[](E& e) { return E::raw<EQ_node>(e.keep(E::rawSelect(e.x, {e.k(3), e.k(5)})), e.k(0)); }, ""},
        {[](E& e) { return E::raw<LE_node>(e.keep(E::rawSelect(e.x, {e.k(3), e.k(5)})), e.k(5)); }, "1"},
        {[](E& e) { return E::raw<GT_node>(e.keep(E::rawAssign(e.x, 2, e.k(3), e.k(5))), e.k(2)); }, "1"},
        {[](E& e) { return E::raw<LT_node>(e.x, e.k(4)); }, ""},
        {[](E& e) { return E::raw<LT_node>(e.op<PLUS_node>(e.x, e.y), e.k(4)); }, ""},
        // The value set of a NOT is the negated set of its operand.
        {[](E& e) { return E::raw<GT_node>(e.op<NOT_node>(e.keep(E::rawSelect(e.b, {e.k(1), e.k(1), e.k(1)}))), e.k(0)); },
         "0"},
        {[](E& e) { return E::raw<EQ_node>(e.op<NOT_node>(e.b), e.k(1)); }, "NOT(b)"},
        // Equalities of bits become logic.
        {[](E& e) { return E::raw<EQ_node>(e.b, e.k(1)); }, "b"},
        {[](E& e) { return E::raw<EQ_node>(e.k(1), e.b); }, "b"},
        {[](E& e) { return E::raw<EQ_node>(e.k(0), e.b); }, "NOT(b)"},
        {[](E& e) { return E::raw<EQ_node>(e.op<NOT_node>(e.b), e.k(0)); }, "b"},
        {[](E& e) { return E::raw<EQ_node>(e.a, e.b); }, "NOT(XOR(a, b))"},
        {[](E& e) { return E::raw<EQ_node>(e.x, e.y); }, ""},
    });
}

// An index outside the choices yields 0, so equal choices are not enough on their own. ARRACC(b;
// x, x) is x because b is 0 or 1, but ARRACC(y; x, x) stays, since y can exceed 1. When the equal
// choices are 0, both outcomes agree and the selector no longer matters.
TEST(DagOptimRewriteTest, SelectionRows)
{
    // The rows hold this lambda by reference, so it has to outlive the checkRows call.
    auto nested = [](E& e, bool_node* s, std::vector<bool_node*> choices) { return e.keep(E::rawSelect(s, choices)); };
    // Choice 0 is taken when the condition is 0. ARRACC(b; b, c) thus gives 0 for b = 0 and c for
    // b = 1, which is AND(b, c). In an ARRASS the first value is for inequality, so a NOT around x
    // = 4 swaps y and z. ARRACC(b; y, ARRACC(c; y, z)) reaches z just when b = c = 1, hence AND(b,
    // c); with the shared y in slot 1, u needs b = c = 0, hence OR(b, c).
    checkRows({
        {[&](E& e) { return E::rawSelect(e.k(2), {e.x, e.y, e.z}); }, "z"},
        {[&](E& e) { return E::rawSelect(e.k(3), {e.x, e.y, e.z}); }, "0"},
        {[&](E& e) { return E::rawSelect(e.k(-1), {e.x, e.y, e.z}); }, "0"},
        {[&](E& e) { return E::rawSelect(e.b, {e.x, e.x}); }, "x"},
        {[&](E& e) { return E::rawSelect(e.y, {e.x, e.x}); }, ""},
        {[&](E& e) { return E::rawSelect(e.y, {e.k(0), e.k(0), e.k(0)}); }, "0"},
        {[&](E& e) { return E::rawSelect(e.b, {e.k(0), e.k(1)}); }, "b"},
        {[&](E& e) { return E::rawSelect(e.b, {e.k(1), e.k(0)}); }, "NOT(b)"},
        {[&](E& e) { return E::rawSelect(e.op<NOT_node>(e.b), {e.k(1), e.k(0)}); }, "b"},
        // Two constant choices of one value give that value, whatever the selector.
        {[&](E& e) { return E::rawSelect(e.b, {e.plain(new CONST_node(1)), e.plain(new CONST_node(1))}); }, "1"},
        {[&](E& e) { return E::rawSelect(e.b, {e.k(0), e.c}); }, ""},
        {[&](E& e) { return E::rawSelect(e.b, {e.k(0), e.c}); }, "AND(b, c)", true},
        {[&](E& e) { return E::rawSelect(e.b, {e.c, e.k(1)}); }, "OR(b, c)", true},
        {[&](E& e) { return E::rawSelect(e.b, {e.b, e.c}); }, "AND(b, c)", true},
        {[&](E& e) { return E::rawSelect(e.b, {e.op<NOT_node>(e.b), e.c}); }, "OR(NOT(b), c)", true},
        {[&](E& e) { return E::rawSelect(e.b, {e.b, e.b}); }, "b", true},
        {[&](E& e) { return E::rawSelect(e.b, {e.k(0), e.x}); }, "", true},
        {[&](E& e) { return E::rawSelect(e.op<EQ_node>(e.x, e.k(4)), {e.y, e.z}); }, "ARRASS(x = 4; y, z)"},
        {[&](E& e) { return E::rawSelect(e.op<EQ_node>(e.k(4), e.x), {e.y, e.z}); }, "ARRASS(x = 4; y, z)"},
        {[&](E& e) { return E::rawSelect(e.op<NOT_node>(e.op<EQ_node>(e.x, e.k(4))), {e.y, e.z}); }, "ARRASS(x = 4; z, y)"},
        // Nested two-way selections share a level.
        {[&](E& e) { return E::rawSelect(e.b, {e.y, nested(e, e.c, {e.y, e.z})}); }, "ARRACC(AND(b, c); y, z)"},
        {[&](E& e) { return E::rawSelect(e.b, {e.y, nested(e, e.b, {e.w, e.z})}); }, "ARRACC(b; y, z)"},
        {[&](E& e) { return E::rawSelect(e.b, {nested(e, e.c, {e.u, e.y}), e.y}); }, "ARRACC(OR(b, c); u, y)"},
        {[&](E& e) { return E::rawSelect(e.b, {nested(e, e.b, {e.u, e.w}), e.y}); }, "ARRACC(b; u, y)"},
        {[&](E& e) { return E::rawSelect(e.b, {nested(e, e.c, {e.u, e.w}), e.y}); }, ""},
        {[&](E& e) { return E::rawSelect(e.b, {e.y, e.z}); }, ""},
        {[&](E& e) { return E::rawSelect(e.x, {e.y, e.z}); }, ""},
    });
}

TEST(DagOptimRewriteTest, ArrayAssignmentRows)
{
    // An index that is not constant can still be settled by its value set. b is never 2, so the
    // first value y stands; a selection that is 2 for both values of b matches for sure and gives
    // z. Against 1, b may or may not match, so the node stays.
    checkRows({
        {[](E& e) { return E::rawAssign(e.k(4), 4, e.y, e.z); }, "z"},
        {[](E& e) { return E::rawAssign(e.k(3), 4, e.y, e.z); }, "y"},
        {[](E& e) { return E::rawAssign(e.x, 4, e.y, e.y); }, "y"},
        {[](E& e) { return E::rawAssign(e.b, 2, e.y, e.z); }, "y"},
        {[](E& e) { return E::rawAssign(e.keep(E::rawSelect(e.b, {e.k(2), e.k(2), e.k(2)})), 2, e.y, e.z); }, "z"},
        {[](E& e) { return E::rawAssign(e.b, 1, e.y, e.z); }, ""},
        {[](E& e) { return E::rawAssign(e.x, 2, e.y, e.z); }, ""},
    });
}

TEST(DagOptimRewriteTest, NestedSelectionSharesAnEqualEarlierCondition)
{
    E e;
    bool_node* both = e.op<AND_node>(e.b, e.c);
    bool_node* inner = e.keep(E::rawSelect(e.c, {e.y, e.z}));
    ARRACC_node* outer = E::rawSelect(e.b, {e.y, inner});
    size_t before = e.opt->fresh_nodes.size();
    EXPECT_EQ(e.keep(outer), outer);
    EXPECT_EQ(outer->mother, both);
    // The new AND that the table answered stays behind without users.
    EXPECT_EQ(e.opt->fresh_nodes.size(), before + 2);
    // Choice 1 now skips inner and points at z, which b = c = 1 used to reach through two levels.
    EXPECT_EQ(outer->extra_parents[1], e.z);
}

TEST(DagOptimRewriteTest, CallsOfOneSignatureShareTheFirstCall)
{
    E e;
    bool_node* first = e.keep(E::rawCall("f", 2, e.a, {e.x}));
    ASSERT_NE(first, nullptr);
    UFUN_node* second = E::rawCall("f", 2, e.b, {e.x});
    // The earlier call answers, and its guard widens from a to OR(a, b), so it is active whenever
    // either of the two was.
    EXPECT_EQ(e.keep(second), first);
    EXPECT_EQ(describe(first), "f[OR(a, b)](x)");
    EXPECT_EQ(dagfix::childrenOf(e.a).size(), 1u);  // the OR, no longer the call

    // The same guard again: the call as it is.
    EXPECT_EQ(e.keep(E::rawCall("f", 2, first->mother, {e.x})), first);
    // An OR guard that folds: OR(OR(a, b), 1) is the constant 1.
    EXPECT_EQ(e.keep(E::rawCall("f", 2, e.k(1), {e.x})), first);
    // A guard of 1 makes the call unconditional, so the shared node must not keep the narrower
    // OR(a, b).
    EXPECT_EQ(describe(first), "f[1](x)");

    bool_node* xy = e.keep(E::rawCall("f", 2, e.a, {e.x, e.y}));
    EXPECT_EQ(e.keep(E::rawCall("f", 2, e.a, {e.y, e.x})) == xy, false);
    EXPECT_EQ(describe(e.keep(E::rawCall("g", 1, e.k(0), {e.x}))), "0");
}

// Merging a call into an earlier one whose value its guard depends on
// would make the earlier call its own ancestor.
TEST(DagOptimRewriteTest, CallSharingNeverClosesACycle)
{
    E e;
    bool_node* first = e.keep(E::rawCall("f", 1, e.a, {e.x}));
    ASSERT_NE(first, nullptr);
    // This guard reads the value of first. Sharing would give first the guard OR(a, AND(first,
    // b)), a path from the node back to itself.
    bool_node* guard = e.op<AND_node>(first, e.b);
    UFUN_node* later = E::rawCall("f", 1, guard, {e.x});
    EXPECT_EQ(e.keep(later), later);
    // Both guards have to be untouched: widening the first one before refusing the merge would
    // already close the cycle.
    EXPECT_EQ(first->mother, e.a);
    EXPECT_EQ(later->mother, guard);
}

TEST(DagOptimRewriteTest, LastRewriteNeverOutlivesTheSimplification)
{
    E e;
    bool_node* equal = e.keep(E::raw<EQ_node>(e.a, e.b));
    EXPECT_EQ(e.opt->lastRewrite, equal);
    // AND(a, c) needs no rewrite, so this step has to clear the pointer left by the previous one.
    e.keep(E::raw<AND_node>(e.a, e.c));
    EXPECT_EQ(e.opt->lastRewrite, nullptr);
    // finishPass frees the unused rewrite; a reset forgets it.
    e.keep(E::raw<EQ_node>(e.c, e.d));
    // This has to run before resetForDag, which empties the list of new nodes without freeing
    // them.
    e.opt->finishPass(e.dag);
    e.opt->resetForDag(e.dag);
    EXPECT_EQ(e.opt->lastRewrite, nullptr);
    EXPECT_TRUE(e.opt->fresh_nodes.empty());
}

// EQ(0, b) makes NOT(b) and visits it; an equal earlier NOT answers it, and
// the new one waits without users until the pass ends.
TEST(DagOptimRewriteTest, VisitedRewriteAnsweredByAnEarlierNodeStaysUntilFinish)
{
    E e;
    bool_node* notB = e.op<NOT_node>(e.b);
    // Made ahead of the count, so that a constant created for the EQ is not mistaken for a node
    // left by the rewrite.
    bool_node* zero = e.k(0);
    size_t before = e.opt->fresh_nodes.size();
    EXPECT_EQ(e.keep(E::raw<EQ_node>(zero, e.b)), notB);
    EXPECT_EQ(e.opt->fresh_nodes.size(), before + 1);
    bool_node* spare = e.opt->fresh_nodes.back();
    EXPECT_NE(spare, notB);
    e.dag.add_output(-1, notB, "o");
    e.opt->finishPass(e.dag);
    EXPECT_EQ(e.dag.size(), 11);
}

// Every visit leaves a node with a missing operand as it is.
TEST(DagOptimRewriteTest, MissingOperandsLeaveTheNodeUnchanged)
{
    E e;
    std::vector<bool_node*> nodes;
    for (NodeType type : {bool_node::AND, bool_node::OR, bool_node::XOR, bool_node::PLUS, bool_node::TIMES,
                          bool_node::DIV, bool_node::MOD, bool_node::GT, bool_node::GE, bool_node::LT, bool_node::LE,
                          bool_node::EQ}) {
        // Each binary type is tried with one side missing and then the other. The present operand
        // is a constant because that invites a shortcut: AND with 0 or OR with 1 could be decided
        // without looking at the null side.
        for (bool fatherOnly : {false, true}) {
            bool_node* node = createNodeOfType(type);
            ASSERT_NE(node, nullptr) << type;
            (fatherOnly ? node->father : node->mother) = e.k(fatherOnly ? 0 : 1);
            nodes.push_back(node);
        }
    }
    for (NodeType type : {bool_node::NOT, bool_node::NEG, bool_node::ASSERT})
        nodes.push_back(createNodeOfType(type));
    nodes.push_back(E::rawSelect(nullptr, {e.x, e.y}));
    nodes.push_back(E::rawSelect(e.b, {e.x, nullptr}));
    nodes.push_back(E::rawSelect(e.k(1), {e.x, nullptr}));
    nodes.push_back(E::rawAssign(nullptr, 1, e.x, e.y));
    nodes.push_back(E::rawAssign(e.k(1), 1, e.x, nullptr));
    nodes.push_back(E::rawCall("f", 1, nullptr, {e.x}));
    for (bool_node* node : nodes) {
        ASSERT_NE(node, nullptr);
        // Visits the node directly, without keep, so the test still owns it and deletes it
        // afterwards.
        node->accept(*e.opt);
        EXPECT_EQ(e.opt->visit_result, node) << describe(node);
        delete node;
    }
    EXPECT_EQ(e.opt->decideEQ(nullptr, 0, true), 0);
}

// A pass that replaces a choice restamps the selection, whose cached value
// set is then computed again.
TEST(DagOptimRewriteTest, ReplacedChoiceInvalidatesTheCachedValueSet)
{
    reset_node_uids();
    BooleanDAG dag;
    bool_node* b = dag.add_input(-1, "b");
    CONST_node* two = dagfix::addConst(dag, 2);
    CONST_node* three = dagfix::addConst(dag, 3);
    bool_node* five = dag.make_node(two, three, bool_node::PLUS);
    ARRACC_node* s = dagfix::addArracc(dag, b, {three, five});
    bool_node* o = dag.add_output(-1, dag.make_node(s, two, bool_node::GT), "o");
    ASSERT_NE(o, nullptr);
    // A second output keeps s alive after the comparison folds to 1; otherwise the pass could drop
    // s, and reading its revision below would touch a freed node.
    dag.add_output(2, s, "s");

    DagOptim opt(dag, dagfix::kInputBits);
    EXPECT_EQ(opt.decideGT(s, 2, false), 0);
    int revision = s->revision;
    opt.process(dag);
    EXPECT_NE(s->revision, revision);
    // PLUS(2, 3) became 5, so the set is {3, 5} and s > 2 holds. A stale set would have left the
    // GT undecided.
    EXPECT_EQ(describe(o->mother), "1");
    dag.delete_all_nodes();
}

// A selection without choices always yields 0, and a selection among it
// and 5 may yield either: its cached set must keep the 0.
TEST(DagOptimRewriteTest, SelectionWithoutChoicesYieldsZero)
{
    E e;
    bool_node* none = e.keep(E::rawSelect(e.x, {}));
    bool_node* either = e.keep(E::rawSelect(e.b, {none, e.k(5)}));
    EXPECT_EQ(e.opt->decideEQ(none, 0, true), 1);
    // The set must be {0, 5}. If the empty selection added nothing, {5} would remain and this
    // equality would come out as decided.
    EXPECT_EQ(e.opt->decideEQ(either, 5, true), 0);
    EXPECT_EQ(e.opt->decideEQ(either, 0, true), 0);
    EXPECT_EQ(e.opt->decideGE(either, 0, false), 1);
}

}  // namespace
