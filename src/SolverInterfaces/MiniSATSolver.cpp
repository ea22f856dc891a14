/*
 * Passes clauses over signed integer literals to one MiniSat core solver and reads its models
 * back. Gates, fixed literals and the CHECK-mode clause all go through addIntClause, which checks
 * and converts them in a buffer reused by every call. A variable has to be created before a clause
 * names it. In CHECK mode assertLiteral only collects, and solve turns the collection into one
 * clause before it searches.
 */
#include "MiniSATSolver.h"

#include <minisat/core/Solver.h>

#include <cstdint>
#include <iostream>

#include "BasicError.h"

using Minisat::lbool;

struct MiniSATSolver::Engine {
    Engine() { solver.newVar(); }

    Minisat::Solver solver;
    Minisat::vec<Minisat::Lit> clause;
};

MiniSATSolver::MiniSATSolver(const std::string& name_, SolverMode mode)
    : ClauseSATSolver(name_, mode), engine(std::make_unique<Engine>())
{
}

// Defined here, where Engine is complete, because unique_ptr needs the full type to delete it.
MiniSATSolver::~MiniSATSolver() = default;

void MiniSATSolver::checkLiteral(int lit) const
{
    // The unsigned value covers both signs with one comparison; INT_MIN becomes 2147483648, above
    // any variable count, and is refused.
    const uint32_t v = variableOf(lit);
    if (v == 0 || v >= uint32_t(engine->solver.nVars()))
        fail("literal ", lit, " names no variable of the solver");
}

void MiniSATSolver::addGateClause(int* lits, int n)
{
    addIntClause(lits, n);
}

void MiniSATSolver::addIntClause(const int* lits, int n)
{
    Minisat::vec<Minisat::Lit>& clause = engine->clause;
    clause.clear();
    for (int i = 0; i < n; ++i) {
        checkLiteral(lits[i]);
        clause.push(Minisat::mkLit(Minisat::Var(variableOf(lits[i])), lits[i] < 0));
    }
    Minisat::Solver& s = engine->solver;
    // Once the clauses contradict each other, further ones cannot change the answer, so they are
    // checked but not added.
    if (s.okay())
        s.addClause_(clause);
}

void MiniSATSolver::labelVariables(const std::string&, int, int) {}

void MiniSATSolver::fixLiteral(int lit)
{
    addIntClause(&lit, 1);
}

void MiniSATSolver::assertLiteral(int lit)
{
    if (negateAssertions) {
        // Checked before the negation, which would overflow for INT_MIN. Assertions 3 and -5 are
        // collected as -3 and 5: variable 3 must be false or variable 5 true.
        checkLiteral(lit);
        deferred.push_back(-lit);
        return;
    }
    fixLiteral(lit);
}

int MiniSATSolver::modelValue(int var)
{
    const Minisat::Solver& s = engine->solver;
    if (var < 1 || var >= s.model.size())
        return 0;
    const lbool value = s.modelValue(Minisat::Var(var));
    if (value == l_True)
        return 1;
    if (value == l_False)
        return -1;
    return 0;
}

int MiniSATSolver::freshVariable()
{
    return engine->solver.newVar();
}

int MiniSATSolver::freshInputVariable()
{
    return engine->solver.newVar();
}

void MiniSATSolver::excludeFromBranching(int) {}

bool MiniSATSolver::needsReencoding()
{
    return false;
}

void MiniSATSolver::retractClauseGroup(int) {}

SolverResult MiniSATSolver::solve()
{
    // With nothing collected this adds the empty clause, so a CHECK without assertions is
    // UNSATISFIABLE: there is nothing to break.
    if (negateAssertions)
        addIntClause(deferred.data(), int(deferred.size()));
    Minisat::Solver& s = engine->solver;
    s.simplify();
    if (!s.okay())
        return UNSATISFIABLE;
    const bool found = s.solve();
    if (!s.okay())
        std::cout << " NOT OKAY2 " << std::endl;
    return found ? SATISFIABLE : UNSATISFIABLE;
}

void MiniSATSolver::reset()
{
    deferred.clear();
}

void MiniSATSolver::compactDatabase()
{
    reset();
}

void MiniSATSolver::discardProblem()
{
    deferred.clear();
    // Numbering restarts at 1, so variables handed out earlier have to be requested again.
    engine = std::make_unique<Engine>();
}

void MiniSATSolver::printStats(char tag)
{
    const Minisat::Solver& s = engine->solver;
    const double before = double(s.max_literals);
    const double after = double(s.tot_literals);
    std::cout << tag << "# assigns                : " << s.nAssigns() << std::endl;
    std::cout << tag << "# clauses                : " << s.nClauses() << std::endl;
    std::cout << tag << "# learnts                : " << s.nLearnts() << std::endl;
    std::cout << tag << "# restarts              : " << s.starts << std::endl;
    std::cout << tag << "# conflicts             : " << s.conflicts << std::endl;
    std::cout << tag << "# decisions             : " << s.decisions << std::endl;
    std::cout << tag << "# propagations          : " << s.propagations << std::endl;
    // MiniSat 2.2 does not count clause inspections.
    std::cout << tag << "# inspects              : " << 0 << std::endl;
    // The share of literals removed by shortening learnt clauses: 200 before and 150 after print
    // 25 %.
    std::cout << tag << "# conflict literals     : " << s.tot_literals << "    "
              << (before - after) * 100 / before << " % " << std::endl;
}

void MiniSATSolver::assumeLiteral(int lit)
{
    fixLiteral(lit);
}
