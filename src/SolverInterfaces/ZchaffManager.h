#ifndef PARVEL_ZCHAFFMANAGER_H
#define PARVEL_ZCHAFFMANAGER_H

#include <cstdint>
#include <memory>
#include <vector>

#include "SATSolver.h"

// The solver manager behind the zChaff back end: the operations of a zChaff
// manager, carried out by MiniSat's core solver. Variables are numbered
// from 1; a literal is 2v for the variable v and 2v+1 for its negation.
//
// Every clause goes to the permanent clause group 0, so no clause can be
// deleted. Taking a variable out of branching is recorded only: MiniSat
// answers satisfiable as soon as every decision variable is assigned, which
// is wrong when clauses over the others are still open.
class ZchaffManager {
public:
    // The counters the back end prints, as far as MiniSat keeps them.
    struct Statistics {
        int randomSeed = 0;
        uint64_t decisions = 0;
        uint64_t vsidsDecisions = 0;  // decisions by activity, not at random
        int variables = 0;
        int originalClauses = 0;
        uint64_t originalLiterals = 0;
        uint64_t learntClauses = 0;   // one per conflict
        uint64_t learntLiterals = 0;
        uint64_t implications = 0;
        float runTime = 0;            // seconds spent searching
    };

    ZchaffManager();
    ~ZchaffManager();
    ZchaffManager(const ZchaffManager&) = delete;
    ZchaffManager& operator=(const ZchaffManager&) = delete;

    // A new variable; returns its number.
    int addVariable();
    int variableCount() const;
    // Adds the clause to the permanent group. Every literal must name a
    // variable of this manager.
    void addClause(const int* lits, int n);
    // The permanent group cannot be deleted and no other group holds
    // clauses, so this removes nothing.
    void deleteClauseGroup(int group);
    void disableBranching(int var);
    bool branchingDisabled(int var) const;

    // The outcome of the search. It is kept: until reset, a second request
    // answers it again without searching.
    SolverResult solve();
    // Forgets the outcome and the assignment; clauses stay.
    void reset();
    void cleanUpDatabase();
    // After a satisfiable search: 1 true, 0 false; -1 when unassigned.
    int variableValue(int var) const;

    Statistics statistics() const;

private:
    struct Engine;

    std::unique_ptr<Engine> engine;
    std::vector<bool> noBranching;
    bool solved = false;
    SolverResult outcome = UNDETERMINED;
    int originalClauses = 0;
    uint64_t originalLiterals = 0;
    double searchSeconds = 0;
};

#endif
