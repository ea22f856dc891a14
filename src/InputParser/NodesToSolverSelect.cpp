// Selections, array assignments and integer controls. Bit choices give a
// bit built from gates; as soon as one choice is an integer the result is
// sparse, each value guarded by the OR of the ways it can be selected. An
// index outside the choices selects 0 (FALSE for bits).

#include <algorithm>
#include <iostream>

#include "BasicError.h"
#include "NodesToSolver.h"

namespace {

// A missing parent stands for a constant, so it cannot force a new encoding; a present one counts
// as unchanged only while its mark is 0.
bool unchanged(const bool_node* parent)
{
    return parent == nullptr || parent->mark == 0;
}

bool inRange(int v, size_t n)
{
    return v >= 0 && size_t(v) < n;
}

// The pairs ordered by value: a negated value lists them descending, and a
// list holding INT_MIN may be in either order after a negation. Only an
// unordered list is sorted, in scratch.
const std::vector<std::pair<int, int>>& byValue(const Tvalue& value, std::vector<std::pair<int, int>>& scratch)
{
    if (std::is_sorted(value.pairs.begin(), value.pairs.end()))
        return value.pairs;
    scratch = value.pairs;
    std::sort(scratch.begin(), scratch.end());
    return scratch;
}

}  // namespace

void NodesToSolver::visit(ARRACC_node& node)
{
    const Tvalue& s = operandValue(node.mother, BITVECTOR);
    const std::vector<bool_node*>& choices = node.extra_parents;
    const size_t n = choices.size();

    if (s.kind == SPARSE && s.literal(0) == trueLiteral) {
        const int v = s[0];
        if (!inRange(v, n)) {
            entry(node).setBit(falseLiteral());
            // The entry may have held an in-range choice in the previous
            // copy; children must not keep literals built on it.
            if (!unchanged(node.mother))
                node.mark = 1;
            return;
        }
        const bool_node* c = choices[size_t(v)];
        if (mustEncode(node, unchanged(c)))
            entry(node) = operandValue(c, BITVECTOR);
        return;
    }

    const bool allBits = std::none_of(choices.begin(), choices.end(), [this](const bool_node* c) {
        return operandValue(c, BITVECTOR).kind == SPARSE;
    });
    bool mayReuse = true;
    if (s.kind == SPARSE) {
        for (const auto& [v, g] : s.pairs)
            if (inRange(v, n) && !unchanged(choices[size_t(v)]))
                mayReuse = false;
    } else {
        mayReuse = std::all_of(choices.begin(), choices.end(), unchanged);
    }
    if (!mustEncode(node, mayReuse))
        return;

    if (!allBits) {
        selectByIndex(node, entry(node));
        return;
    }
    if (node.mother == nullptr)
        fail("This should never happen");

    int r = falseLiteral();
    if (s.kind != SPARSE) {
        const int x = s.literal(0);
        if (n >= 2)
            r = dir.muxGate(x, operandValue(choices[1], BITVECTOR).literal(0),
                            operandValue(choices[0], BITVECTOR).literal(0));
        else if (n == 1)
            r = dir.andGate(-x, operandValue(choices[0], BITVECTOR).literal(0));
    } else {
        int k = 0;
        for (const auto& [v, g] : s.pairs) {
            if (!inRange(v, n) || g == falseLiteral())
                continue;
            const int c = operandValue(choices[size_t(v)], BITVECTOR).literal(0);
            r = g == trueLiteral ? c : dir.andGate(c, g);
            ++k;
            addOrTerm(k, r);
        }
        if (k >= 2) {
            orTerms[0] = 0;
            r = dir.bigOrGate(orTerms.data(), k);
        }
    }
    entry(node).setBit(r);
}

void NodesToSolver::selectByIndex(ARRACC_node& node, Tvalue& out)
{
    const std::vector<bool_node*>& choices = node.extra_parents;
    const size_t n = choices.size();
    if (choiceScratch.size() < n)
        choiceScratch.resize(n);
    choiceValues.clear();
    for (size_t i = 0; i < n; ++i)
        choiceValues.push_back(&sparseOperand(choices[i], choiceScratch[i]));
    const Tvalue& s = sparseOperand(node.mother, leftScratch);

    // Every way to get a value, as (value, guard) in the order the gates
    // are made; then grouped by value, each group keeping that order.
    results.clear();
    for (const auto& [v, g] : s.pairs) {
        if (!inRange(v, n)) {
            results.emplace_back(0, g);
            continue;
        }
        for (const auto& [w, h] : choiceValues[size_t(v)]->pairs)
            results.emplace_back(w, dir.andGate(g, h));
    }
    // (value, position): unique keys, so an unstable sort keeps each
    // value's ways in order.
    waysByValue.clear();
    for (size_t i = 0; i < results.size(); ++i)
        waysByValue.emplace_back(results[i].first, int(i));
    std::sort(waysByValue.begin(), waysByValue.end());

    out.pairs.clear();
    if (waysByValue.empty()) {
        out.setBit(falseLiteral());
        return;
    }
    for (size_t first = 0; first < waysByValue.size();) {
        const int value = waysByValue[first].first;
        int m = 0;
        size_t i = first;
        for (; i < waysByValue.size() && waysByValue[i].first == value; ++i)
            addOrTerm(++m, results[size_t(waysByValue[i].second)].second);
        orTerms[0] = 0;
        out.pairs.emplace_back(value, dir.bigOrGate(orTerms.data(), m));
        first = i;
    }
    out.finishSparse();
}

void NodesToSolver::selectInteger(int x, Tvalue& F, Tvalue& T, Tvalue& out, int* changed)
{
    if (F.kind != SPARSE)
        F.makeSparse(dir, 1);
    if (T.kind != SPARSE)
        T.makeSparse(dir, 1);

    if (x == trueLiteral || x == falseLiteral()) {
        const Tvalue& chosen = x == trueLiteral ? T : F;
        const bool same = out == chosen;
        if (changed != nullptr)
            *changed = same ? 0 : 1;
        if (same)
            std::cout << "HURRAY, I JUST SAVED A BUNCH OF CLAUSES " << (x == trueLiteral ? "asdf" : "paoiu")
                      << std::endl;
        out = chosen;
        return;
    }

    const std::vector<std::pair<int, int>>& f = byValue(F, sortedF);
    const std::vector<std::pair<int, int>>& t = byValue(T, sortedT);
    out.pairs.clear();
    out.pairs.reserve(f.size() + t.size());
    size_t i = 0;
    size_t j = 0;
    while (i < f.size() || j < t.size()) {
        if (i < f.size() && j < t.size() && f[i].first == t[j].first) {
            out.pairs.emplace_back(f[i].first, dir.muxGate(x, t[j].second, f[i].second));
            ++i;
            ++j;
        } else if (i < f.size() && (j == t.size() || f[i].first < t[j].first)) {
            out.pairs.emplace_back(f[i].first, dir.andGate(f[i].second, -x));
            ++i;
        } else {
            out.pairs.emplace_back(t[j].first, dir.andGate(t[j].second, x));
            ++j;
        }
    }
    if (out.pairs.empty())
        fail("This should not happen here2");
    out.finishSparse();
}

void NodesToSolver::visit(ARRASS_node& node)
{
    const Tvalue& index = operandValue(node.mother, BITVECTOR);
    if (node.extra_parents.size() != 2)
        fail("THIS SHOULDN't HAPPEN");
    const bool_node* oldNode = node.extra_parents[0];
    const bool_node* newNode = node.extra_parents[1];
    // Copies, since selectInteger makes them sparse in place.
    Tvalue& oldValue = leftScratch;
    Tvalue& newValue = rightScratch;
    oldValue = operandValue(oldNode, BITVECTOR);
    newValue = operandValue(newNode, BITVECTOR);
    const bool allBits = oldValue.kind != SPARSE && newValue.kind != SPARSE;
    if (!mustEncode(node, unchanged(oldNode) && unchanged(newNode)))
        return;

    // a holds exactly when the index equals the assigned position.
    const int p = node.match_value;
    int a = falseLiteral();
    if (index.kind == SPARSE) {
        auto hit = std::find_if(index.pairs.begin(), index.pairs.end(),
                                [p](const std::pair<int, int>& pair) { return pair.first == p; });
        if (hit != index.pairs.end())
            a = hit->second;
    } else if (p == 0) {
        a = dir.xorGate(index.literal(0), trueLiteral);
    } else if (p == 1) {
        a = dir.xorGate(index.literal(0), falseLiteral());
    }

    Tvalue& out = entry(node);
    if (!allBits) {
        selectInteger(a, oldValue, newValue, out, &node.mark);
        return;
    }
    const int d = dir.muxGate(a, newValue.literal(0), oldValue.literal(0));
    // Only an old bit can be the same value: the first guard of an old
    // integer entry may equal d by accident.
    const bool same = out.isBvect() && out.size == 1 && out.id != 0 && out.literal(0) == d;
    node.mark = same ? 0 : 1;
    out.setBit(d);
}

void NodesToSolver::visit(ACTRL_node& node)
{
    std::vector<int>& bits = bitScratch;
    bits.clear();
    for (const bool_node* bit : node.extra_parents)
        bits.push_back(bitOf(bit, node));
    if (!mustEncode(node, std::all_of(node.extra_parents.begin(), node.extra_parents.end(), unchanged)))
        return;
    Tvalue& out = entry(node);
    dir.BooleanToCNF1(bits, int(bits.size()), out.pairs);
    out.finishSparse();
}
