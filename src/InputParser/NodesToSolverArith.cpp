// Integer arithmetic and comparisons: value by value over the operands'
// (value, guard) pairs, each result guarded by the AND of the two guards.

#include <algorithm>
#include <cstdint>

#include "BasicError.h"
#include "Int32Arith.h"
#include "NodesToSolver.h"

namespace {

// One arithmetic node has at most this many distinct values.
const int kMaxValues = 49152;

// A missing operand is the integer 1; a bit or bit-vector is read as the
// unsigned number its bits spell. The table entry itself is not changed.
Tvalue sparseCopy(const Tvalue& value, VarRegistry& dir)
{
    Tvalue copy(value);
    copy.makeSparse(dir, 1);
    return copy;
}

int64_t pairProduct(const Tvalue& m, const Tvalue& f)
{
    return int64_t(m.pairs.size()) * int64_t(f.pairs.size());
}

}  // namespace

void NodesToSolver::encodeArithmetic(bool_node& node, Arith op)
{
    if (!mustEncode(node, true))
        return;
    const Tvalue m = sparseCopy(operandValue(node.mother, SPARSE), dir);
    const Tvalue f = sparseCopy(operandValue(node.father, SPARSE), dir);
    Tvalue& out = entry(node);
    out.pairs.clear();
    out.pairs.reserve(size_t(std::min<int64_t>(pairProduct(m, f), kMaxValues)));

    std::map<int, int> guards;  // result value -> guard
    for (const auto& [mv, mg] : m.pairs) {
        for (const auto& [fv, fg] : f.pairs) {
            int r = 0;
            switch (op) {
            case Arith::PLUS: r = int32arith::add(mv, fv); break;
            case Arith::TIMES: r = int32arith::mul(mv, fv); break;
            case Arith::DIV: r = int32arith::quot(mv, fv); break;
            case Arith::MOD: r = int32arith::rem(mv, fv); break;
            }
            auto it = guards.find(r);
            if (it == guards.end()) {
                const int g = dir.andGate(mg, fg);
                if (int(guards.size()) >= kMaxValues)
                    fail("AN INTEGER GOT REALLY BIG, AND IS NOW BEYOND THE SCOPE OF THE SOLVER");
                guards.emplace(r, g);
            } else if (op == Arith::PLUS) {
                // Within one value of m every sum is new (f's values are
                // distinct), so the old guard is false whenever mg holds.
                it->second = dir.muxGate(mg, fg, it->second);
            } else {
                it->second = dir.orGate(dir.andGate(mg, fg), it->second);
            }
        }
    }
    if (guards.empty())
        fail("This should not happen here");
    out.pairs.assign(guards.begin(), guards.end());
    out.finishSparse();
}

void NodesToSolver::encodeComparison(bool_node& node, Relation relation)
{
    if (!mustEncode(node, true))
        return;
    const Tvalue m = sparseCopy(operandValue(node.mother, SPARSE), dir);
    const Tvalue f = sparseCopy(operandValue(node.father, SPARSE), dir);
    int r = falseLiteral();
    int k = 0;
    for (const auto& [mv, mg] : m.pairs) {
        for (const auto& [fv, fg] : f.pairs) {
            bool holds = false;
            switch (relation) {
            case Relation::EQ: holds = mv == fv; break;
            case Relation::LT: holds = mv < fv; break;
            case Relation::LE: holds = mv <= fv; break;
            case Relation::GT: holds = mv > fv; break;
            case Relation::GE: holds = mv >= fv; break;
            }
            if (!holds)
                continue;
            r = dir.andGate(mg, fg);
            ++k;
            addOrTerm(k, r);
        }
    }
    if (k >= 2 && k == pairProduct(m, f)) {
        r = trueLiteral;
    } else if (k >= 2) {
        orTerms[0] = 0;
        r = dir.bigOrGate(orTerms.data(), k);
    }
    entry(node).setBit(r);
}

void NodesToSolver::visit(PLUS_node& node)
{
    encodeArithmetic(node, Arith::PLUS);
}

void NodesToSolver::visit(TIMES_node& node)
{
    encodeArithmetic(node, Arith::TIMES);
}

void NodesToSolver::visit(DIV_node& node)
{
    encodeArithmetic(node, Arith::DIV);
}

void NodesToSolver::visit(MOD_node& node)
{
    encodeArithmetic(node, Arith::MOD);
}

void NodesToSolver::visit(EQ_node& node)
{
    encodeComparison(node, Relation::EQ);
}

void NodesToSolver::visit(LT_node& node)
{
    encodeComparison(node, Relation::LT);
}

void NodesToSolver::visit(LE_node& node)
{
    encodeComparison(node, Relation::LE);
}

void NodesToSolver::visit(GT_node& node)
{
    encodeComparison(node, Relation::GT);
}

void NodesToSolver::visit(GE_node& node)
{
    encodeComparison(node, Relation::GE);
}

void NodesToSolver::visit(NEG_node& node)
{
    if (node.mother == nullptr || node.father != nullptr)
        fail("NEG node must have exactly one predecessor");
    if (mustEncode(node, true))
        storeValue(node, entry(*node.mother).complement(dir));
}
