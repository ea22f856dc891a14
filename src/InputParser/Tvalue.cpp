/*
 * Holds a symbolic value in one of two forms: a run of consecutive literals starting at id, or a
 * list of (value, guard) pairs when sparse. makeSparse turns the first form into the second with
 * help from the VarRegistry, and complement negates a copy in whichever form suits its kind. Code
 * that fills pairs itself must call finishSparse afterwards, so that the other fields agree with
 * the list.
 */
#include "Tvalue.h"

#include <algorithm>
#include <cstdint>

#include "BasicError.h"
#include "Int32Arith.h"
#include "VarRegistry.h"

namespace {

// v with every bit from bit width-1 upward set when bit width-1 is set.
int signExtend(int v, int width)
{
    if (width < 1 || width >= 32)
        return v;
    const uint32_t u = uint32_t(v);
    const uint32_t signBit = uint32_t(1) << (width - 1);
    if ((u & signBit) == 0)
        return v;
    // Bit 2 is the sign for width 3: 5 (101) has it set, and 5 | ~3 gives -3.
    return int(u | ~(signBit - 1));
}

}  // namespace

Tvalue::Tvalue(TvalueKind kind_, int id_, int size_, bool neg_)
{
    assign(kind_, id_, size_, neg_);
}

Tvalue::Tvalue(int lit)
{
    setBit(lit);
}

// Keeps the sign in neg and id non-negative: -7 is stored as id 7 with neg true, and -7 with neg_
// true as plain 7. The check reads kind and size, so assign sets those first.
void Tvalue::setLiteral(int id_, bool neg_)
{
    id = id_;
    neg = neg_;
    if (id < 0) {
        id = int32arith::neg(id);
        neg = !neg;
    }
    if (neg && !(kind == BITVECTOR && size == 1))
        fail("only single-bit vectors can be negated size=", size, "  and neg=", neg, "  isBvect()=", isBvect(),
             "  this=", *this);
}

void Tvalue::assign(TvalueKind kind_, int id_, int size_, bool neg_)
{
    kind = kind_;
    size = size_;
    setLiteral(id_, neg_);
    pairs.clear();
}

void Tvalue::setBit(int lit)
{
    assign(BITVECTOR, lit, 1, false);
}

void Tvalue::setSize(int n)
{
    if (kind != BITVECTOR)
        fail("value type must be bitvector");
    size = n;
}

const std::pair<int, int>& Tvalue::pair(int i) const
{
    if (i < 0 || i >= int(pairs.size()))
        fail("pair ", i, " out of range, the value has ", pairs.size(), " pairs");
    return pairs[i];
}

int Tvalue::literal(int i) const
{
    if (kind == SPARSE)
        return pair(i).second;
    if (id < 0)
        fail("id must be initialized");
    // Bit i of a vector is variable id + i, so the variables of a vector must be consecutive.
    const int lit = int32arith::add(id, i);
    return neg ? int32arith::neg(lit) : lit;
}

int Tvalue::operator[](int i) const
{
    if (kind != SPARSE)
        fail("value type must be sparse (operator[])");
    return pair(i).first;
}

void Tvalue::invert(bool keep)
{
    if (kind != BITVECTOR)
        fail("value type must be bitvector");
    if (!keep)
        neg = !neg;
}

// Guards stay as they are. A negative factor reverses the order of the values, so 0, 1, 2 becomes
// 0, -1, -2.
void Tvalue::scaleValues(int factor)
{
    if (kind != SPARSE)
        fail("value type must be sparse");
    if (factor == 1)
        return;
    for (auto& p : pairs)
        p.first = int32arith::mul(p.first, factor);
}

void Tvalue::finishSparse()
{
    kind = SPARSE;
    size = int(pairs.size());
    // operator== compares id and neg, so leftovers from an earlier vector form would make equal
    // lists differ.
    id = 0;
    neg = false;
}

void Tvalue::makeSparse(VarRegistry& dir, int factor)
{
    if (kind != SPARSE && id < 1)
        fail("id must be positive, instead it is", id, " (makeSparse)");
    if (kind == BITVECTOR && size == 1) {
        const int T = dir.trueLiteral;
        if (id == T) {
            // A constant bit has a single possible value, so one pair under the true literal is
            // enough.
            pairs = {{neg ? 0 : 1, T}};
        } else {
            const int l = literal(0);
            // Exactly one of the two guards holds. For a negated variable 7, l is -7 and the pairs
            // are (0, 7) and (1, -7).
            pairs = {{0, -l}, {1, l}};
            size = 2;
        }
    } else if (kind != SPARSE) {
        // The width is saved and the literals are collected before size, id and neg are
        // overwritten, since literal() depends on id and neg and signExtend needs the old width.
        const int width = size;
        std::vector<int> bits;
        bits.reserve(size_t(std::max(width, 0)));
        for (int i = 0; i < width; ++i)
            bits.push_back(literal(i));
        dir.BooleanToCNF1(bits, width, pairs);
        id = pairs[0].second;
        size = int(pairs.size());
        if (kind == SIGNED_BITVECTOR)
            for (auto& p : pairs)
                p.first = signExtend(p.first, width);
    }
    neg = false;
    kind = SPARSE;
    scaleValues(factor);
}

Tvalue Tvalue::complement(VarRegistry& dir) const
{
    if (kind != SPARSE && id < 1)
        fail("id must be positive, instead it is ", id, " (complement)");
    Tvalue result(*this);
    if (kind == BITVECTOR) {
        result.makeSparse(dir, -1);
    } else if (kind == SPARSE) {
        result.scaleValues(-1);
    } else {
        // Two's-complement negation by a ripple: r(i) = x(i) xor c(i), with
        // c(0) FALSE, c(1) = x(0) and c(i+1) = x(i) or c(i).
        const int n = size;
        // One block of n variables, because bit i of the result is read as first + i. For 3 (011)
        // the carries are 0, 1, 1 and the result is 101, which is -3; the lowest value, 100, maps
        // to itself.
        const int first = dir.freshVars(n);
        result.assign(SIGNED_BITVECTOR, first, n, false);
        int carry = -dir.trueLiteral;
        for (int i = 0; i < n; ++i) {
            const int x = literal(i);
            dir.xorGate(x, carry, first + i);
            // The carry after bit 0 is x itself, since x or FALSE is x, and the one out of the top
            // bit is never read, so neither costs a gate.
            if (i == 0)
                carry = x;
            else if (i < n - 1)
                carry = dir.orGate(x, carry, dir.freshVars(1));
        }
    }
    return result;
}

// Pairs are compared in order, so the same pairs listed ascending and descending are unequal. The
// kind is not compared.
bool Tvalue::operator==(const Tvalue& other) const
{
    return id == other.id && neg == other.neg && size == other.size && pairs == other.pairs;
}

std::ostream& operator<<(std::ostream& out, const Tvalue& value)
{
    out << "{" << (value.neg ? int32arith::neg(value.id) : value.id);
    if (value.kind == SPARSE) {
        out << " [ ";
        const int shown = std::min(value.size, int(value.pairs.size()));
        // Prints the guard before the value, the reverse of how a pair stores them.
        for (int i = 0; i < shown; ++i)
            out << "(" << value.pairs[i].second << ", " << value.pairs[i].first << "), ";
        out << " ] ";
    } else {
        out << " size=" << value.size;
    }
    return out << "}";
}
