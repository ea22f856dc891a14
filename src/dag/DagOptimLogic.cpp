// The simplifier's visits of the logic and arithmetic classes: constant
// folding, identities of Boolean algebra and integer arithmetic, and
// cancelling of double negations. Arithmetic is 32-bit and wraps.
//
// Within each visit the tests run top to bottom and the first that applies
// gives the result; a node with a missing operand stays unchanged.

#include "DagOptim.h"

#include "BasicError.h"
#include "Int32Arith.h"

namespace {

// The node as a sum with both operands, or null.
PLUS_node* asSum(bool_node* node)
{
    PLUS_node* sum = dynamic_cast<PLUS_node*>(node);
    return sum != nullptr && DagOptim::hasBothParents(*sum) ? sum : nullptr;
}

bool isAnd(const bool_node* node)
{
    return node != nullptr && node->type == bool_node::AND;
}

}  // namespace

void DagOptim::visit(AND_node& node)
{
    visit_result = &node;
    if (!hasBothParents(node))
        return;
    bool_node* m = node.mother;
    bool_node* f = node.father;
    if (m == f)
        visit_result = m;
    else if (areComplements(f, m))
        visit_result = cachedConst(0);
    else if (testConstant(f) && testConstant(m))
        visit_result = cachedConst(boolValue(f) && boolValue(m));
    else if (testConstant(f))
        visit_result = boolValue(f) ? m : cachedConst(0);
    else if (testConstant(m))
        visit_result = boolValue(m) ? f : cachedConst(0);
    else if (isAnd(m) && (areComplements(f, m->mother) || areComplements(f, m->father)))
        visit_result = cachedConst(0);
    else if (isAnd(f) && (areComplements(m, f->mother) || areComplements(m, f->father)))
        visit_result = cachedConst(0);
}

void DagOptim::visit(OR_node& node)
{
    visit_result = &node;
    if (!hasBothParents(node))
        return;
    bool_node* m = node.mother;
    bool_node* f = node.father;
    if (m == f)
        visit_result = m;
    else if (areComplements(f, m))
        visit_result = cachedConst(1);
    else if (testConstant(f) && testConstant(m))
        visit_result = cachedConst(boolValue(f) || boolValue(m));
    else if (testConstant(f))
        visit_result = boolValue(f) ? cachedConst(1) : m;
    else if (testConstant(m))
        visit_result = boolValue(m) ? cachedConst(1) : f;
}

// A single constant operand is left in place.
void DagOptim::visit(XOR_node& node)
{
    visit_result = &node;
    if (!hasBothParents(node))
        return;
    bool_node* m = node.mother;
    bool_node* f = node.father;
    if (m == f)
        visit_result = cachedConst(0);
    else if (areComplements(f, m))
        visit_result = cachedConst(1);
    else if (testConstant(f) && testConstant(m))
        visit_result = cachedConst(boolValue(f) != boolValue(m));
}

void DagOptim::visit(NOT_node& node)
{
    visit_result = &node;
    bool_node* m = node.mother;
    if (m == nullptr)
        return;
    if (testConstant(m))
        visit_result = cachedConst(!boolValue(m));
    else if (m->type == bool_node::NOT && m->mother != nullptr)
        visit_result = m->mother;
}

// An assertion of the constant 1 becomes the constant 0, which nothing uses,
// so the assertion leaves the DAG; any other assertion stays.
void DagOptim::visit(ASSERT_node& node)
{
    visit_result = &node;
    if (testConstant(node.mother) && intValue(node.mother) == 1)
        visit_result = cachedConst(0);
}

void DagOptim::visit(NEG_node& node)
{
    visit_result = &node;
    bool_node* m = node.mother;
    if (m == nullptr)
        return;
    if (testConstant(m))
        visit_result = cachedConst(int32arith::neg(intValue(m)));
    else if (dynamic_cast<NEG_node*>(m) != nullptr && m->mother != nullptr)
        visit_result = m->mother;
}

void DagOptim::visit(TIMES_node& node)
{
    visit_result = &node;
    if (!hasBothParents(node))
        return;
    bool_node* m = node.mother;
    bool_node* f = node.father;
    if (testConstant(m) && testConstant(f))
        visit_result = cachedConst(int32arith::mul(intValue(f), intValue(m)));
    else if (testConstant(m) && intValue(m) == 0)
        visit_result = cachedConst(0);
    else if (testConstant(m) && intValue(m) == 1)
        visit_result = f;
    else if (testConstant(f) && intValue(f) == 0)
        visit_result = cachedConst(0);
    else if (testConstant(f) && intValue(f) == 1)
        visit_result = m;
}

// Division truncates towards zero; a division by 0 gives 0. x % y has a
// smaller magnitude than y, so (x % y) / y is 0 and (x % y) % y is x % y.
void DagOptim::visit(DIV_node& node)
{
    visit_result = &node;
    if (!hasBothParents(node))
        return;
    bool_node* m = node.mother;
    bool_node* f = node.father;
    if (testConstant(m) && testConstant(f))
        visit_result = cachedConst(int32arith::quot(intValue(m), intValue(f)));
    else if (m->type == bool_node::MOD && m->father == f)
        visit_result = cachedConst(0);
}

// The remainder has the sign of the dividend; a remainder by 0 gives 0.
void DagOptim::visit(MOD_node& node)
{
    visit_result = &node;
    if (!hasBothParents(node))
        return;
    bool_node* m = node.mother;
    bool_node* f = node.father;
    if (testConstant(m) && testConstant(f))
        visit_result = cachedConst(int32arith::rem(intValue(m), intValue(f)));
    else if (m->type == bool_node::MOD && m->father == f)
        visit_result = m;
}

void DagOptim::visit(PLUS_node& node)
{
    visit_result = &node;
    if (!hasBothParents(node))
        return;
    bool_node* m = node.mother;
    bool_node* f = node.father;
    if (testConstant(m) && testConstant(f)) {
        visit_result = cachedConst(int32arith::add(intValue(m), intValue(f)));
        return;
    }
    bool_node* k = testConstant(f) ? f : testConstant(m) ? m : nullptr;
    if (k != nullptr) {
        bool_node* x = k == f ? m : f;
        if (intValue(k) == 0) {
            visit_result = x;
            return;
        }
        // (x1 + c1) + k becomes (c1 + k) + x1, with the constant as mother.
        if (asSum(x) != nullptr) {
            bool_node* constant = nullptr;
            bool_node* rest = nullptr;
            if (testConstant(x->father)) {
                if (testConstant(x->mother))
                    fail("This can't happen");
                constant = x->father;
                rest = x->mother;
            } else if (testConstant(x->mother)) {
                constant = x->mother;
                rest = x->father;
            }
            if (constant != nullptr) {
                PLUS_node* sum = new PLUS_node();
                sum->mother = cachedConst(int32arith::add(intValue(constant), intValue(k)));
                sum->father = rest;
                answerNew(sum);
                return;
            }
        }
    }
    PLUS_node* fp = asSum(f);
    PLUS_node* mp = asSum(m);
    if (areNegations(m, f))
        visit_result = cachedConst(0);
    else if (fp != nullptr && areNegations(fp->father, fp->mother))
        visit_result = m;
    else if (fp != nullptr && areNegations(fp->father, m))
        visit_result = fp->mother;
    else if (fp != nullptr && areNegations(fp->mother, m))
        visit_result = fp->father;
    else if (mp != nullptr && areNegations(mp->father, mp->mother))
        visit_result = f;
    else if (mp != nullptr && areNegations(mp->father, f))
        visit_result = mp->mother;
    else if (mp != nullptr && areNegations(mp->mother, f))
        visit_result = mp->father;
}
