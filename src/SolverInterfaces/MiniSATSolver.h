#ifndef PARVEL_MINISATSOLVER_H
#define PARVEL_MINISATSOLVER_H

#include <memory>
#include <string>

#include "ClauseSATSolver.h"

// The back end over MiniSat's core solver. Gates become the clause sets of
// GateClauses.h, fixed literals unit clauses; in CHECK mode the negated
// assertions are collected and added as one clause by solve. Clauses stay
// for the life of the solver object: reset only drops the collected
// literals, discardProblem starts a new solver. The solver's variable 0 is
// reserved, so system variables are solver variables and start at 1.
class MiniSATSolver : public ClauseSATSolver {
public:
    MiniSATSolver(const std::string& name, SolverMode mode);
    ~MiniSATSolver() override;

    void labelVariables(const std::string& name, int first, int count) override;
    void fixLiteral(int lit) override;
    void assertLiteral(int lit) override;
    // 1 true, -1 false, 0 unassigned or no such variable in the last model.
    int modelValue(int var) override;
    int freshVariable() override;
    int freshInputVariable() override;
    void excludeFromBranching(int var) override;
    bool needsReencoding() override;
    void retractClauseGroup(int group) override;
    // SATISFIABLE or UNSATISFIABLE.
    SolverResult solve() override;
    void reset() override;
    void compactDatabase() override;
    void discardProblem() override;
    void printStats(char tag) override;
    // lit holds in every model, in both modes.
    void assumeLiteral(int lit);

    // Adds the n literals as one clause while the solver is consistent.
    // A literal of a variable the solver never created is a BasicError.
    void addIntClause(const int* lits, int n);

private:
    // MiniSat's solver and clause buffer, kept out of this header so that
    // its macros stay in one translation unit.
    struct Engine;

    void addGateClause(int* lits, int n) override;
    void checkLiteral(int lit) const;

    std::unique_ptr<Engine> engine;
};

#endif
