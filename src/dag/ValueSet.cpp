#include "ValueSet.h"

#include <algorithm>
#include <iterator>
#include <ostream>

#include "BasicError.h"

void ValueSet::makeAny()
{
    values.clear();
    state = VS_ANY;
}

void ValueSet::setSingle(int value)
{
    values.insert(value);
    state = VS_FINITE;
}

void ValueSet::add(int value)
{
    if (state == VS_FINITE)
        values.insert(value);
}

void ValueSet::join(const ValueSet& other)
{
    // Checked first because any value on either side makes the result any value.
    if (other.state == VS_ANY) {
        makeAny();
    } else if (state == VS_ANY) {
        return;
    } else if (state == VS_NONE) {
        state = other.state;
        values = other.values;
    } else {
        values.insert(other.values.begin(), other.values.end());
    }
}

template <class Test>
int ValueSet::decide(Test holds) const
{
    if (state != VS_FINITE)
        return 0;
    // 0 also means that no value has been seen, so an empty set answers 0. For {2, 5}, v > 1 gives
    // 1, while v > 3 gives -1, then 1, and so returns 0.
    int answer = 0;
    for (int v : values) {
        int here = holds(v) ? 1 : -1;
        if (answer != 0 && here != answer)
            return 0;
        answer = here;
    }
    return answer;
}

// Equality is symmetric, so the operand order is ignored.
int ValueSet::testEQ(int c, bool) const
{
    return decide([c](int v) { return v == c; });
}

int ValueSet::testGT(int c, bool constantFirst) const
{
    return decide([c, constantFirst](int v) { return constantFirst ? c > v : v > c; });
}

int ValueSet::testGE(int c, bool constantFirst) const
{
    return decide([c, constantFirst](int v) { return constantFirst ? c >= v : v >= c; });
}

int ValueSet::testLT(int c, bool constantFirst) const
{
    return decide([c, constantFirst](int v) { return constantFirst ? c < v : v < c; });
}

int ValueSet::testLE(int c, bool constantFirst) const
{
    return decide([c, constantFirst](int v) { return constantFirst ? c <= v : v <= c; });
}

void ValueSet::print(std::ostream& out) const
{
    if (state != VS_FINITE) {
        out << "BOTTOM" << std::endl;
        return;
    }
    if (values.empty())
        fail("This is strange. This shouldn't happen");
    for (int v : values)
        out << v << ", ";
    out << std::endl;
}

int ValueSet::difference(const ValueSet& a, const ValueSet& b)
{
    if (b.state != VS_FINITE)
        return a.state == VS_FINITE ? int(a.values.size()) : 0;
    if (a.state != VS_FINITE)
        return int(b.values.size());
    std::set<int> both;
    std::set_union(a.values.begin(), a.values.end(), b.values.begin(), b.values.end(),
                   std::inserter(both, both.end()));
    // {1, 2, 3} and {3, 4} have a union of 4 values, so the result is 10 * (4 - 3) + (3 - 2) = 11.
    int larger = int(std::max(a.values.size(), b.values.size()));
    int smaller = int(std::min(a.values.size(), b.values.size()));
    return 10 * (int(both.size()) - larger) + (larger - smaller);
}
