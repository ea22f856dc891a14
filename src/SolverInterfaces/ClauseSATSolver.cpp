/*
 * Forwards each gate definition to the matching clause template, with a lambda that sends each
 * finished clause to the virtual addGateClause, so the derived back end decides how clauses are
 * stored.
 */
#include "ClauseSATSolver.h"

#include "GateClauses.h"

void ClauseSATSolver::defineMux(int x, int s, int a, int b)
{
    muxClauses([this](int* c, int n) { addGateClause(c, n); }, x, s, a, b);
}

void ClauseSATSolver::defineXor(int x, int a, int b)
{
    xorClauses([this](int* c, int n) { addGateClause(c, n); }, x, a, b);
}

void ClauseSATSolver::defineOr(int x, int a, int b)
{
    orClauses([this](int* c, int n) { addGateClause(c, n); }, x, a, b);
}

void ClauseSATSolver::defineBigOr(int* lits, int n)
{
    bigOrClauses([this](int* c, int k) { addGateClause(c, k); }, lits, n);
}

void ClauseSATSolver::defineAnd(int x, int a, int b)
{
    andClauses([this](int* c, int n) { addGateClause(c, n); }, x, a, b);
}

void ClauseSATSolver::defineCopy(int x, int a)
{
    copyClauses([this](int* c, int n) { addGateClause(c, n); }, x, a);
}

// CHECK mode: y = a xor b is the violation candidate.
void ClauseSATSolver::assertEqual(int a, int b)
{
    if (negateAssertions) {
        // y is true exactly when a and b differ; once it is in deferred, the clause built by solve
        // can be satisfied by breaking this equality.
        const int y = freshVariable();
        defineXor(y, a, b);
        deferred.push_back(y);
        return;
    }
    // Together the two clauses exclude a=1, b=0 and a=0, b=1.
    int c1[] = {-a, b};
    int c2[] = {a, -b};
    addGateClause(c1, 2);
    addGateClause(c2, 2);
}
