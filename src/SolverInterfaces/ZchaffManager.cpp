/*
 * Runs a MiniSat core solver behind numbered variables and 2v / 2v+1 literals, and keeps its own
 * clause counts, search time and last outcome. Variables come first, then clauses over them, then
 * solve, whose stored outcome decides what variableValue may report. A clause added after a solve
 * affects the answer only once reset has cleared that outcome.
 */
#include "ZchaffManager.h"

#include <minisat/core/Solver.h>
#include <minisat/mtl/XAlloc.h>

#include <chrono>

#include "BasicError.h"

using Minisat::lbool;

// MiniSat's variable 0 is reserved, so the manager's variable numbers are
// MiniSat's and its literals are MiniSat's literal codes.
struct ZchaffManager::Engine {
    Engine() { solver.newVar(); }

    Minisat::Solver solver;
    Minisat::vec<Minisat::Lit> clause;
};

// The first entry stands for the reserved variable 0, so a variable's number is its index in
// noBranching.
ZchaffManager::ZchaffManager() : engine(std::make_unique<Engine>()), noBranching(1, false) {}

ZchaffManager::~ZchaffManager() = default;

int ZchaffManager::addVariable()
{
    noBranching.push_back(false);
    return engine->solver.newVar();
}

int ZchaffManager::variableCount() const
{
    return engine->solver.nVars() - 1;
}

void ZchaffManager::addClause(const int* lits, int n)
{
    Minisat::vec<Minisat::Lit>& clause = engine->clause;
    clause.clear();
    for (int i = 0; i < n; ++i) {
        // Codes 0 and 1 would name the reserved variable. With 3 variables, 2 to 7 pass and 8 is
        // refused.
        if (lits[i] < 2 || lits[i] / 2 > variableCount())
            fail("zChaff literal ", lits[i], " names no variable of the manager");
        clause.push(Minisat::toLit(lits[i]));
    }
    // Counted as given, before addClause_ drops repeated or false literals.
    ++originalClauses;
    originalLiterals += uint64_t(n);
    engine->solver.addClause_(clause);
}

void ZchaffManager::deleteClauseGroup(int) {}

void ZchaffManager::disableBranching(int var)
{
    if (var > 0 && var < int(noBranching.size()))
        noBranching[var] = true;
}

bool ZchaffManager::branchingDisabled(int var) const
{
    return var > 0 && var < int(noBranching.size()) && noBranching[var];
}

SolverResult ZchaffManager::solve()
{
    if (solved)
        return outcome;
    const auto start = std::chrono::steady_clock::now();
    try {
        const lbool answer = engine->solver.solveLimited(Minisat::vec<Minisat::Lit>());
        outcome = answer == l_True ? SATISFIABLE : answer == l_False ? UNSATISFIABLE : UNDETERMINED;
    } catch (const Minisat::OutOfMemoryException&) {
        // Kept like any other outcome: solve does not search again until reset.
        outcome = MEM_OUT;
    }
    // Summed over all searches; reset leaves it alone and a repeated answer adds nothing.
    searchSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    solved = true;
    return outcome;
}

void ZchaffManager::reset()
{
    solved = false;
    outcome = UNDETERMINED;
}

void ZchaffManager::cleanUpDatabase()
{
    engine->solver.simplify();
}

int ZchaffManager::variableValue(int var) const
{
    const Minisat::Solver& s = engine->solver;
    // MiniSat's model can outlive a reset, so solved and outcome decide whether it counts.
    if (!solved || outcome != SATISFIABLE || var < 1 || var >= s.model.size())
        return -1;
    const lbool value = s.model[var];
    return value == l_True ? 1 : value == l_False ? 0 : -1;
}

ZchaffManager::Statistics ZchaffManager::statistics() const
{
    const Minisat::Solver& s = engine->solver;
    Statistics stats;
    stats.randomSeed = int(s.random_seed);
    stats.decisions = s.decisions;
    stats.vsidsDecisions = s.decisions - s.rnd_decisions;
    stats.variables = variableCount();
    stats.originalClauses = originalClauses;
    stats.originalLiterals = originalLiterals;
    // Conflicts, not the learnt clauses now held, since MiniSat discards some of those while
    // searching.
    stats.learntClauses = s.conflicts;
    stats.learntLiterals = s.tot_literals;
    stats.implications = s.propagations;
    stats.runTime = float(searchSeconds);
    return stats;
}
