#ifndef PARVEL_TVALUE_H
#define PARVEL_TVALUE_H

#include <ostream>
#include <utility>
#include <vector>

class VarRegistry;

enum TvalueKind : int { BITVECTOR = 0, SIGNED_BITVECTOR = 1, SPARSE = 2 };

// The value of a DAG node during SAT encoding: either a bit-vector of size
// literals from id (bit 0 least significant; only a single bit may be
// negated), or a sparse integer, a list of (value, guard) pairs of which
// exactly one guard holds in every model. Every failure is a BasicError of
// kind "Error".
class Tvalue {
public:
    // The value of a node not yet encoded: BITVECTOR, id 0, size -1.
    Tvalue() = default;
    Tvalue(TvalueKind kind, int id, int size, bool neg);
    // The single bit lit (negated when lit is negative).
    explicit Tvalue(int lit);

    // A negative id is stored as its absolute value with neg inverted.
    void setLiteral(int id, bool neg);
    void assign(TvalueKind kind, int id, int size, bool neg);
    void setBit(int lit);
    void setSize(int n);
    // SPARSE: the guard of pair i; otherwise the literal of bit i.
    int literal(int i) const;
    // The value of pair i of a SPARSE value.
    int operator[](int i) const;
    bool isBvect() const { return kind == BITVECTOR; }
    // Flips the negation of a bit-vector unless keep is set.
    void invert(bool keep = false);
    void scaleValues(int factor);
    // After the pairs were filled in: SPARSE, size the number of pairs.
    void finishSparse();
    // Converts to SPARSE in place, then scales the values by factor.
    void makeSparse(VarRegistry& dir, int factor = 1);
    // The arithmetic negation.
    Tvalue complement(VarRegistry& dir) const;
    // Compares id, neg, size and the pairs; not the kind.
    bool operator==(const Tvalue& other) const;

    TvalueKind kind = BITVECTOR;
    int id = 0;
    int size = -1;
    bool neg = false;
    std::vector<std::pair<int, int>> pairs;  // (value, guard)

private:
    const std::pair<int, int>& pair(int i) const;
};

// {id size=n} for a bit-vector, {id [ (guard, value), ...  ] } for SPARSE;
// the id is written negated when neg is set.
std::ostream& operator<<(std::ostream& out, const Tvalue& value);

#endif
