#ifndef PARVEL_ZCHAFFSATSOLVER_H
#define PARVEL_ZCHAFFSATSOLVER_H

#include <memory>
#include <string>

#include "ClauseSATSolver.h"

class ZchaffManager;

// The clause back end over a zChaff solver manager. Its gates are the
// clause sets of GateClauses.h, as in the MiniSat back end; every clause and
// every variable range is echoed on standard output as it is added, in a
// DIMACS-like form, and the manager's full outcome (time-out, memory-out,
// abort) reaches the caller. In CHECK mode the negated assertions are
// collected and added as one clause by solve.
class ZchaffSATSolver : public ClauseSATSolver {
public:
    ZchaffSATSolver(const std::string& name, SolverMode mode);
    ~ZchaffSATSolver() override;

    void labelVariables(const std::string& name, int first, int count) override;
    void fixLiteral(int lit) override;
    void assertLiteral(int lit) override;
    // 1 true, 0 false, -1 unassigned.
    int modelValue(int var) override;
    int freshVariable() override;
    int freshInputVariable() override;
    void excludeFromBranching(int var) override;
    bool needsReencoding() override;
    void retractClauseGroup(int group) override;
    // The manager's outcome, UNDETERMINED to ABORTED.
    SolverResult solve() override;
    void reset() override;
    void compactDatabase() override;
    void discardProblem() override;
    void printStats(char tag) override;
    // lit holds in every model, in both modes.
    void assumeLiteral(int lit);

    // The one path of every clause: echoes the n literals, rewrites them in
    // place into the manager's form and adds them to the permanent group.
    // Variables the manager does not have are reported and then created.
    void echoAndAddClause(int* lits, int n);

    const ZchaffManager& getManager() const { return *manager; }

private:
    void addGateClause(int* lits, int n) override;

    std::unique_ptr<ZchaffManager> manager;
};

#endif
