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

int64_t pairProduct(const Tvalue& m, const Tvalue& f)
{
    return int64_t(m.pairs.size()) * int64_t(f.pairs.size());
}

// The slot of value r in a table of mask + 1 slots: a multiplicative hash
// with its high bits folded down, so that values spaced by a power of two
// spread too.
size_t slotOf(int r, size_t mask)
{
    uint32_t h = uint32_t(r) * 2654435769u;
    h ^= h >> 16;
    return size_t(h) & mask;
}

}  // namespace

// A missing operand is the integer 1; a bit or bit-vector is read as the
// unsigned number its bits spell.
const Tvalue& NodesToSolver::sparseOperand(const bool_node* node, Tvalue& scratch)
{
    const Tvalue& value = operandValue(node, SPARSE);
    if (value.kind == SPARSE)
        return value;
    scratch = value;
    scratch.makeSparse(dir, 1);
    return scratch;
}

int* NodesToSolver::resultGuard(int r)
{
    const size_t mask = resultSlots.size() - 1;
    for (size_t i = slotOf(r, mask);; i = (i + 1) & mask) {
        const auto& [value, position] = resultSlots[i];
        if (position == 0)
            return nullptr;
        if (value == r)
            return &results[size_t(position - 1)].second;
    }
}

void NodesToSolver::addResult(int r, int guard)
{
    results.emplace_back(r, guard);
    // At most half full; when it would be more, every value moves to a
    // table twice the size.
    if (2 * results.size() > resultSlots.size()) {
        resultSlots.assign(2 * resultSlots.size(), {0, 0});
        for (size_t i = 0; i + 1 < results.size(); ++i)
            placeResult(results[i].first, int(i + 1));
    }
    placeResult(r, int(results.size()));
}

void NodesToSolver::placeResult(int r, int position)
{
    const size_t mask = resultSlots.size() - 1;
    size_t i = slotOf(r, mask);
    while (resultSlots[i].second != 0)
        i = (i + 1) & mask;
    resultSlots[i] = {r, position};
}

void NodesToSolver::encodeArithmetic(bool_node& node, Arith op)
{
    if (!mustEncode(node, true))
        return;
    const Tvalue& m = sparseOperand(node.mother, leftScratch);
    const Tvalue& f = sparseOperand(node.father, rightScratch);
    Tvalue& out = entry(node);
    out.pairs.clear();

    results.clear();
    resultSlots.assign(64, {0, 0});

    for (const auto& [mv, mg] : m.pairs) {
        for (const auto& [fv, fg] : f.pairs) {
            int r = 0;
            switch (op) {
            case Arith::PLUS: r = int32arith::add(mv, fv); break;
            case Arith::TIMES: r = int32arith::mul(mv, fv); break;
            case Arith::DIV: r = int32arith::quot(mv, fv); break;
            case Arith::MOD: r = int32arith::rem(mv, fv); break;
            }
            int* guard = resultGuard(r);
            if (guard == nullptr) {
                const int g = dir.andGate(mg, fg);
                if (int(results.size()) >= kMaxValues)
                    fail("AN INTEGER GOT REALLY BIG, AND IS NOW BEYOND THE SCOPE OF THE SOLVER");
                addResult(r, g);
            } else if (op == Arith::PLUS) {
                // Within one value of m every sum is new (f's values are
                // distinct), so the old guard is false whenever mg holds.
                *guard = dir.muxGate(mg, fg, *guard);
            } else {
                *guard = dir.orGate(dir.andGate(mg, fg), *guard);
            }
        }
    }
    if (results.empty())
        fail("This should not happen here");
    std::sort(results.begin(), results.end());
    out.pairs.assign(results.begin(), results.end());
    out.finishSparse();
}

void NodesToSolver::encodeComparison(bool_node& node, Relation relation)
{
    if (!mustEncode(node, true))
        return;
    const Tvalue& m = sparseOperand(node.mother, leftScratch);
    const Tvalue& f = sparseOperand(node.father, rightScratch);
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
