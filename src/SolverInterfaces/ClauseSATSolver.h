#ifndef PARVEL_CLAUSESATSOLVER_H
#define PARVEL_CLAUSESATSOLVER_H

#include <cstdint>
#include <vector>

#include "SATSolver.h"

// What the clause back ends (MiniSat, zChaff) share: every gate becomes the
// clause set of GateClauses.h, literal for literal and in the same order,
// handed to the back end's one clause path; in CHECK mode the violation
// candidates are collected in `deferred` for the clause that solve adds.
class ClauseSATSolver : public SATSolver {
public:
    using SATSolver::SATSolver;

    void defineMux(int x, int s, int a, int b) override;
    void defineXor(int x, int a, int b) override;
    void defineOr(int x, int a, int b) override;
    void defineBigOr(int* lits, int n) override;
    void defineAnd(int x, int a, int b) override;
    void defineCopy(int x, int a) override;
    void assertEqual(int a, int b) override;

protected:
    // The back end's one path for clauses; it may rewrite the entries.
    virtual void addGateClause(int* lits, int n) = 0;

    // The variable of a literal, without overflow for INT_MIN.
    static uint32_t variableOf(int lit) { return lit < 0 ? 0u - uint32_t(lit) : uint32_t(lit); }

    std::vector<int> deferred;
};

#endif
