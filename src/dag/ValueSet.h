#ifndef PARVEL_VALUESET_H
#define PARVEL_VALUESET_H

#include <iosfwd>
#include <set>

// The values a node can take, as far as the simplifier's comparison
// analysis can tell: nothing recorded yet, a finite set, or any value.
// The simplifier caches one per node together with the node's revision.
class ValueSet {
public:
    enum State : int { VS_NONE = 0, VS_FINITE = 1, VS_ANY = 3 };

    int state = VS_NONE;
    std::set<int> values;  // meaningful in state VS_FINITE
    int revision = 0;      // the node's revision when the set was computed

    void makeAny();
    void setSingle(int value);
    // Adds the value only to a finite set.
    void add(int value);
    void join(const ValueSet& other);

    // Decisions for c OP v (constant first) or v OP c over every value v:
    // +1 when the test holds for all values, -1 when it holds for none, 0 when
    // the values disagree, the set is empty or not finite.
    int testEQ(int c, bool constantFirst) const;
    int testGT(int c, bool constantFirst) const;
    int testGE(int c, bool constantFirst) const;
    int testLT(int c, bool constantFirst) const;
    int testLE(int c, bool constantFirst) const;

    // Every value followed by ", " and a newline; "BOTTOM" for a set that is
    // not finite.
    void print(std::ostream& out) const;

    // How far apart two sets are, for call merging: with U the size of the
    // union and M, m the larger and smaller size, 10 * (U - M) + (M - m); a
    // set that is not finite gives the size of the other (0 when neither is).
    static int difference(const ValueSet& a, const ValueSet& b);

private:
    template <class Test>
    int decide(Test holds) const;
};

#endif
