/*
 * Hands out SAT variables and builds gates over them. A literal is a nonzero int whose sign is its
 * negation, so 0 is free to mean "no output chosen" in out and "no TRUE literal yet" in
 * trueLiteral. Folded results go through bindOutput, which honours a requested output; other gates
 * take their output from freshVars. The owner must set trueLiteral before a gate folds to a
 * constant, because bindOutput rejects 0. Ranges are kept as a first variable and a size, so they
 * need consecutive numbers from the solver.
 */
#include "VarRegistry.h"

#include <algorithm>
#include <iostream>

#include "BasicError.h"
#include "Int32Arith.h"

namespace {

// Pairs are limited to 2^12: a one-hot list of more values than that would
// swamp the solver.
const int kMaxFreeBits = 12;

}  // namespace

VarRegistry::VarRegistry(SATSolver& solver_) : solver(solver_), trueLiteral(0) {}

void VarRegistry::declareRange(const std::string& name, int size)
{
    int first = -1;
    int last = -1;
    bool consecutive = true;
    for (int i = 0; i < size; ++i) {
        last = solver.freshInputVariable();
        if (i == 0)
            first = last;
        else if (last != first + i)
            consecutive = false;
    }
    solver.labelVariables(name, first, size);
    firstVar[name] = first;
    rangeSize[name] = size;
    // varId computes bit i as first + i, so a gap would make it return a variable outside the
    // range. A range of size 4 that starts at 10 must end at 13.
    if (size != 0 && (!consecutive || last != first + size - 1))
        fail("This is bad, idx != (frst+size-1)");
}

void VarRegistry::clear()
{
    firstVar.clear();
    rangeSize.clear();
    trueLiteral = 0;
}

int VarRegistry::rangeSizeOf(const std::string& name) const
{
    auto it = rangeSize.find(name);
    if (it == rangeSize.end())
        fail("var " + name + " not found");
    return it->second;
}

int VarRegistry::varId(const std::string& name, int i) const
{
    const int size = rangeSizeOf(name);
    if (i < 0 || i >= size)
        fail("var ", name, " has no bit ", i, " (size ", size, ")");
    return firstVar.at(name) + i;
}

int VarRegistry::getArrSize(const std::string& name) const
{
    return rangeSizeOf(name);
}

int VarRegistry::freshVars(int n)
{
    if (n < 1)
        fail("must allocate at least one variable");
    int first = 0;
    for (int i = 0; i < n; ++i) {
        const int v = solver.freshVariable();
        solver.excludeFromBranching(v);
        if (i == 0)
            first = v;
        else if (v != first + i)
            fail("This is bad, fresh variables are not consecutive");
    }
    return first;
}

// With out 0 nothing is added to the solver: the caller gets lit itself back, which may be
// negative or the TRUE literal, so a gate's result need not be a new variable.
int VarRegistry::bindOutput(int lit, int out)
{
    if (lit == 0)
        fail("input id cannot be zero");
    if (out == 0)
        return lit;
    solver.defineCopy(out, lit);
    return out;
}

// A constant operand turns the gate into a wire: a xor TRUE is -a, a xor FALSE is a. Two constants
// are settled by the first two tests, as TRUE xor FALSE meets a == -b and gives TRUE.
int VarRegistry::xorGate(int a, int b, int out)
{
    if (a == 0 || b == 0)
        fail("input ids cannot be zero");
    const int T = trueLiteral;
    if (a == b)
        return bindOutput(-T, out);
    if (a == -b)
        return bindOutput(T, out);
    if (b == T)
        return bindOutput(-a, out);
    if (b == -T)
        return bindOutput(a, out);
    if (a == T)
        return bindOutput(-b, out);
    if (a == -T)
        return bindOutput(b, out);
    if (out == 0)
        out = freshVars(1);
    solver.defineXor(out, a, b);
    return out;
}

int VarRegistry::orGate(int a, int b, int out)
{
    if (a == 0 || b == 0)
        fail("input ids cannot be zero");
    const int T = trueLiteral;
    if (a == T || b == T || a == -b)
        return bindOutput(T, out);
    if (b == -T || a == b)
        return bindOutput(a, out);
    if (a == -T)
        return bindOutput(b, out);
    if (out == 0)
        out = freshVars(1);
    solver.defineOr(out, a, b);
    return out;
}

int VarRegistry::andGate(int a, int b, int out)
{
    if (a == 0 || b == 0)
        fail("input ids cannot be zero");
    const int T = trueLiteral;
    if (a == -T || b == -T || a == -b)
        return bindOutput(-T, out);
    if (b == T || a == b)
        return bindOutput(a, out);
    if (a == T)
        return bindOutput(b, out);
    if (out == 0)
        out = freshVars(1);
    solver.defineAnd(out, a, b);
    return out;
}

int VarRegistry::muxGate(int s, int x, int y, int out)
{
    if (s == 0 || x == 0 || y == 0)
        fail("input ids cannot be zero");
    const int T = trueLiteral;
    if (s == T || x == y)
        return bindOutput(x, out);
    if (s == -T)
        return bindOutput(y, out);
    // The output is x when s holds and -x otherwise, which equals s xor -x: with s and x both
    // true, true xor false gives true.
    if (x == -y)
        return xorGate(s, -x, out);
    if (out == 0)
        out = freshVars(1);
    solver.defineMux(out, s, x, y);
    return out;
}

int VarRegistry::bigOrGate(int* lits, int n)
{
    if (lits == nullptr)
        fail("array of input ids cannot be null");
    for (int i = 1; i <= n; ++i)
        if (lits[i] == 0)
            fail("input ids cannot be zero");
    const int T = trueLiteral;
    // FALSE literals are dropped by moving the others down in place; kept stays below i until the
    // write, so no unread entry is lost. With TRUE = 1, {0, 5, -1, 7} leaves 5 and 7 in lits[1]
    // and lits[2], and orGate finishes the job.
    int kept = 0;
    for (int i = 1; i <= n; ++i) {
        if (lits[i] == T) {
            lits[0] = bindOutput(T, lits[0]);
            return lits[0];
        }
        if (lits[i] != -T)
            lits[++kept] = lits[i];
    }
    if (kept == 0) {
        lits[0] = bindOutput(-T, lits[0]);
    } else if (kept == 1) {
        lits[0] = bindOutput(lits[1], lits[0]);
    } else if (kept == 2) {
        lits[0] = orGate(lits[1], lits[2], lits[0]);
    } else {
        if (lits[0] == 0)
            lits[0] = freshVars(1);
        // The output is set aside and put back, so that the result does not depend on what
        // defineBigOr leaves in the array.
        const int out = lits[0];
        solver.defineBigOr(lits, kept);
        lits[0] = out;
    }
    return lits[0];
}

void VarRegistry::assertLiteral(int lit)
{
    if (lit == 0)
        fail("input id cannot be zero");
    if (lit == trueLiteral)
        return;
    // FALSE goes to the back end like any literal: a finder's problem
    // becomes unsatisfiable, and in a checker every model breaks it.
    solver.assertLiteral(lit);
}

// Walks from the top bit down and keeps the prefixes possible so far: a constant bit extends each
// value, an open bit doubles the list. For {c, TRUE, a}, bit 0 first, the values go {0, 1}, {1,
// 3}, {2, 3, 6, 7}, and the guard of 6 is a and not c.
void VarRegistry::BooleanToCNF1(const std::vector<int>& bits, int n, std::vector<std::pair<int, int>>& pairs)
{
    if (n != int(bits.size()))
        fail("This should never happen");
    if (n < 1)
        fail("This doesn't make sense with amtsize==0.");
    if (std::find(bits.begin(), bits.end(), 0) != bits.end())
        fail("input ids cannot be zero");
    const int T = trueLiteral;
    // The limit is on the values in the list, not on the width: constant bits do not lengthen the
    // list, so 32 bits of which 5 are open pass, while 13 open bits fail.
    const int capacity = 1 << std::min(n, kMaxFreeBits);

    // Values in ascending order; the guard of values[i] is base + i.
    std::vector<int>& values = cnfValues;
    values.clear();
    int base;
    const int top = bits[n - 1];
    // The only prefix always holds, so TRUE itself is its guard and no variable is spent. If every
    // bit is constant, the result is one pair guarded by TRUE.
    if (top == T || top == -T) {
        values.push_back(top == T ? 1 : 0);
        base = T;
    } else {
        const int g0 = freshVars(1);
        const int g1 = freshVars(1);
        if (g1 != g0 + 1)
            fail("BooleanToCNF1: This is bad");
        solver.defineCopy(g0, -top);
        solver.defineCopy(g1, top);
        values.push_back(0);
        values.push_back(1);
        base = g0;
    }

    for (int b = n - 2; b >= 0; --b) {
        const int c = bits[b];
        if (c == T || c == -T) {
            for (int& v : values)
                v = int32arith::add(int32arith::mul(v, 2), c == T ? 1 : 0);
            continue;
        }
        // Each value splits into 2v (c false) and 2v+1 (c true), with a new
        // block of consecutive guards.
        const int m = int(values.size());
        const int newBase = freshVars(1);
        for (int i = 1; i < 2 * m; ++i)
            if (freshVars(1) != newBase + i)
                fail("BooleanToCNF1: This is bad");
        std::vector<int>& split = cnfSplit;
        split.resize(size_t(2 * m));
        for (int j = 0; j < m; ++j) {
            if (2 * j + 1 >= capacity)
                fail("This is out of range");
            solver.defineAnd(newBase + 2 * j, base + j, -c);
            solver.defineAnd(newBase + 2 * j + 1, base + j, c);
            split[2 * j] = int32arith::mul(values[j], 2);
            split[2 * j + 1] = int32arith::add(int32arith::mul(values[j], 2), 1);
        }
        values.swap(split);
        base = newBase;
    }

    pairs.clear();
    pairs.reserve(values.size());
    for (int i = 0; i < int(values.size()); ++i)
        pairs.emplace_back(values[i], base + i);
}

void VarRegistry::printMap(std::ostream& out) const
{
    std::cout << " Outputing a map of size " << firstVar.size() << std::endl;
    for (const auto& [name, first] : firstVar) {
        const int size = rangeSize.at(name);
        out << "* declare " << name << "[" << size << "] " << first << "-" << first + size - 1 << std::endl;
    }
}
