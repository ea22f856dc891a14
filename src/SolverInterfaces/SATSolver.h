#ifndef PARVEL_SATSOLVER_H
#define PARVEL_SATSOLVER_H

#include <string>

// The enumerations are int-based, so that any int value (a mode of 2, a
// result above 5) is a valid value of the type.

// Back-end kinds, as named by -synth and -verif.
enum SolverKind : int { ABC = 0, ABCLIGHT = 1, ZCHAFF = 2, MINI = 3 };

// FIND: assertions are constraints. CHECK: a model must break one of them.
// Any value other than CHECK behaves as FIND.
enum SolverMode : int { FIND = 0, CHECK = 1 };

enum SolverResult : int {
    UNDETERMINED = 0,
    UNSATISFIABLE = 1,
    SATISFIABLE = 2,
    TIME_LIMIT = 3,
    MEM_OUT = 4,
    ABORTED = 5
};

// The interface of every SAT back end. Variables are positive integers
// handed out by the back end; consecutive requests for fresh variables get
// consecutive numbers. A literal is a variable or its negation (a negative
// number); 0 is never a literal. "x" is always a gate's output variable.
class SATSolver {
public:
    SATSolver(const std::string& name_, SolverMode mode)
        : name(name_), negateAssertions(mode == CHECK) {}
    virtual ~SATSolver() {}

    // The count variables from first on form the range called name.
    virtual void labelVariables(const std::string& name, int first, int count) = 0;
    // x = s ? a : b
    virtual void defineMux(int x, int s, int a, int b) = 0;
    virtual void defineXor(int x, int a, int b) = 0;
    virtual void defineOr(int x, int a, int b) = 0;
    // lits[0] := lits[1] or ... or lits[n]; the array is scratch afterwards.
    virtual void defineBigOr(int* lits, int n) = 0;
    virtual void defineAnd(int x, int a, int b) = 0;
    virtual void defineCopy(int x, int a) = 0;
    virtual void assertEqual(int a, int b) = 0;
    // lit holds in every model, in both modes.
    virtual void fixLiteral(int lit) = 0;
    // A constraint in FIND mode; in CHECK mode a model must break it or
    // another collected assertion.
    virtual void assertLiteral(int lit) = 0;
    // After a SATISFIABLE solve: 1 means true, any other value false.
    virtual int modelValue(int var) = 0;
    virtual int freshVariable() = 0;
    // A bit of a named range (an input or a control).
    virtual int freshInputVariable() = 0;
    virtual void excludeFromBranching(int var) = 0;
    // True when reset forgets the definitions, so that every node must be
    // encoded again.
    virtual bool needsReencoding() = 0;
    virtual void retractClauseGroup(int group) = 0;
    virtual SolverResult solve() = 0;
    // After a model was read: drop the collected assertions.
    virtual void reset() = 0;
    virtual void compactDatabase() = 0;
    // Start empty, as if newly constructed; name and mode stay.
    virtual void discardProblem() = 0;
    // Statistics on standard output, every line starting with tag.
    virtual void printStats(char tag) = 0;

    std::string name;
    bool negateAssertions;
};

#endif
