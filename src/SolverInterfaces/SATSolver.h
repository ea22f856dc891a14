#ifndef PARVEL_SATSOLVER_H
#define PARVEL_SATSOLVER_H

#include <string>

// Back-end kinds, as named by -synth and -verif.
enum SolverKind { ABC = 0, ABCLIGHT = 1, ZCHAFF = 2, MINI = 3 };

// FIND: assertions are constraints. CHECK: a model must break one of them.
enum SolverMode { FIND = 0, CHECK = 1 };

enum SolverResult {
    UNDETERMINED = 0,
    UNSATISFIABLE = 1,
    SATISFIABLE = 2,
    TIME_LIMIT = 3,
    MEM_OUT = 4,
    ABORTED = 5
};

// The interface of every SAT back end. Variables are positive integers
// handed out by the back end; a literal is a variable or its negation
// (a negative number). "x" is always a gate's output variable.
class SATSolver {
public:
    SATSolver(const std::string& name_, SolverMode mode)
        : name(name_), negateAssertions(mode == CHECK) {}
    virtual ~SATSolver() {}

    virtual void labelVariables(const std::string& name, int first, int count) = 0;
    virtual void defineMux(int x, int s, int a, int b) = 0;
    virtual void defineXor(int x, int a, int b) = 0;
    virtual void defineOr(int x, int a, int b) = 0;
    // lits[0] := lits[1] or ... or lits[n]; the array is scratch afterwards.
    virtual void defineBigOr(int* lits, int n) = 0;
    virtual void defineAnd(int x, int a, int b) = 0;
    virtual void defineCopy(int x, int a) = 0;
    virtual void assertEqual(int a, int b) = 0;
    virtual void fixLiteral(int lit) = 0;
    virtual void assertLiteral(int lit) = 0;
    virtual int modelValue(int var) = 0;
    virtual int freshVariable() = 0;
    virtual int freshInputVariable() = 0;
    virtual void excludeFromBranching(int var) = 0;
    virtual bool needsReencoding() = 0;
    virtual void retractClauseGroup(int group) = 0;
    virtual SolverResult solve() = 0;
    virtual void reset() = 0;
    virtual void compactDatabase() = 0;
    virtual void discardProblem() = 0;
    virtual void printStats(char tag) = 0;

    std::string name;
    bool negateAssertions;
};

#endif
