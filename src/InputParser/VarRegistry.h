#ifndef PARVEL_VARREGISTRY_H
#define PARVEL_VARREGISTRY_H

#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "SATSolver.h"

// Named ranges of SAT variables for the inputs and controls of a problem,
// and gate construction over one back end. Every gate first folds against
// the TRUE literal (and equal or opposite operands) and only then defines a
// new variable in the back end. Every error is a BasicError of kind "Error".
class VarRegistry {
public:
    explicit VarRegistry(SATSolver& solver);

    // size fresh input variables, recorded under name (replacing an
    // earlier range of that name).
    void declareRange(const std::string& name, int size);
    // Forgets every range and the TRUE literal; the back end is untouched.
    void clear();
    // Bit i of the range called name.
    int varId(const std::string& name, int i) const;
    int getArrSize(const std::string& name) const;
    // n consecutive internal variables, each excluded from branching;
    // returns the first.
    int freshVars(int n);

    // lit, copied into out unless out is 0.
    int bindOutput(int lit, int out);
    // Gates; out is the output variable to use, 0 to let the gate choose.
    int xorGate(int a, int b, int out = 0);
    int orGate(int a, int b, int out = 0);
    int andGate(int a, int b, int out = 0);
    // s ? x : y
    int muxGate(int s, int x, int y, int out = 0);
    // lits[0] := lits[1] or ... or lits[n] (lits[0] 0: choose one); returns
    // lits[0]. The array is scratch space afterwards.
    int bigOrGate(int* lits, int n);
    // TRUE adds nothing; any other literal, FALSE included, is asserted in
    // the back end.
    void assertLiteral(int lit);

    // The one-hot form of an n-bit unsigned vector (bit 0 first): one
    // (value, guard) pair per value the bits can take, values ascending,
    // exactly one guard true in every model.
    void BooleanToCNF1(const std::vector<int>& bits, int n, std::vector<std::pair<int, int>>& pairs);

    // The ranges in name order, one "* declare" line each.
    void printMap(std::ostream& out) const;

    SATSolver& solver;
    // TRUE of the current copy of the problem (its negation is FALSE); set
    // by the owner, 0 after construction and clear.
    int trueLiteral;

private:
    int rangeSizeOf(const std::string& name) const;

    std::map<std::string, int> firstVar;
    std::map<std::string, int> rangeSize;
    // BooleanToCNF1's lists of values, reused from call to call.
    std::vector<int> cnfValues;
    std::vector<int> cnfSplit;
};

#endif
