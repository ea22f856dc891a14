/*
 * Echoes clauses on standard output and passes them to a ZchaffManager that it owns. Gates, fixed
 * literals and the CHECK clause all go through echoAndAddClause, which turns signed literals into
 * the manager's codes. In CHECK mode assertLiteral and assertEqual collect candidates in deferred,
 * and solve joins them into one clause. A further search needs reset first, since the manager
 * keeps its outcome.
 */
#include "ZchaffSATSolver.h"

#include <cstdint>
#include <iostream>
#include <vector>

#include "ZchaffManager.h"

ZchaffSATSolver::ZchaffSATSolver(const std::string& name_, SolverMode mode)
    : ClauseSATSolver(name_, mode), manager(std::make_unique<ZchaffManager>())
{
}

ZchaffSATSolver::~ZchaffSATSolver() = default;

void ZchaffSATSolver::addGateClause(int* lits, int n)
{
    echoAndAddClause(lits, n);
}

void ZchaffSATSolver::echoAndAddClause(int* lits, int n)
{
    // Read once before the loop, so all literals are compared with the same count; missing
    // variables are created further down.
    const uint32_t known = uint32_t(manager->variableCount());
    uint32_t highest = 0;
    for (int i = 0; i < n; ++i) {
        const uint32_t var = variableOf(lits[i]);
        std::cout << lits[i] << ' ';
        if (var > known)
            std::cout << " INCORRECT STUFF " << known << "  " << var << "  " << i << '\n';
        highest = std::max(highest, var);
        // 5 becomes 10 and -5 becomes 11. The entry is overwritten, so the signed literal must be
        // echoed before this.
        lits[i] = int(2 * var + (lits[i] < 0 ? 1 : 0));
    }
    std::cout << "0" << std::endl;
    // The manager throws on literals of variables it lacks, so these are created first: with 7
    // variables and highest at 9, variables 8 and 9 are added.
    while (uint32_t(manager->variableCount()) < highest)
        manager->addVariable();
    manager->addClause(lits, n);
}

void ZchaffSATSolver::labelVariables(const std::string& rangeName, int first, int count)
{
    // For first 4 and count 3 the numbers written are 4 5 6.
    std::cout << "x " << rangeName << " ";
    for (int i = 0; i < count; ++i)
        std::cout << first + i << ' ';
    std::cout << std::endl;
}

void ZchaffSATSolver::fixLiteral(int lit)
{
    echoAndAddClause(&lit, 1);
}

void ZchaffSATSolver::assertLiteral(int lit)
{
    // In FIND mode the literal 5 of a known variable gives three lines: "5 0", " assert 5;" and "5
    // 0" again from echoAndAddClause.
    std::cout << lit << " 0" << std::endl;
    if (negateAssertions) {
        deferred.push_back(-lit);
        return;
    }
    std::cout << " assert " << lit << ";" << std::endl;
    fixLiteral(lit);
}

int ZchaffSATSolver::modelValue(int var)
{
    return manager->variableValue(var);
}

int ZchaffSATSolver::freshVariable()
{
    return manager->addVariable();
}

int ZchaffSATSolver::freshInputVariable()
{
    return manager->addVariable();
}

void ZchaffSATSolver::excludeFromBranching(int var)
{
    manager->disableBranching(var);
}

bool ZchaffSATSolver::needsReencoding()
{
    // Clauses outlive reset, so earlier definitions still hold.
    return false;
}

void ZchaffSATSolver::retractClauseGroup(int group)
{
    manager->deleteClauseGroup(group);
}

// The clause of collected literals is built from a copy, so that deferred
// keeps the system's literals for a later solve.
SolverResult ZchaffSATSolver::solve()
{
    if (negateAssertions) {
        std::vector<int> clause(deferred);
        // With nothing collected this adds an empty clause, echoed as a lone 0, which no model
        // satisfies.
        echoAndAddClause(clause.data(), int(clause.size()));
    }
    return manager->solve();
}

void ZchaffSATSolver::reset()
{
    deferred.clear();
    // Otherwise the next solve would return the kept outcome without searching.
    manager->reset();
}

void ZchaffSATSolver::compactDatabase()
{
    deferred.clear();
    manager->cleanUpDatabase();
}

void ZchaffSATSolver::discardProblem()
{
    deferred.clear();
    // The new manager numbers variables from 1 again and its counters start at 0.
    manager = std::make_unique<ZchaffManager>();
}

// MiniSat keeps no decision levels, shrinkings, deletion counts or memory
// estimate: those lines print 0, and no decision comes from a conflict
// stack.
void ZchaffSATSolver::printStats(char tag)
{
    const ZchaffManager::Statistics stats = manager->statistics();
    auto line = [tag](const char* label, auto value) { std::cout << tag << label << value << std::endl; };
    line("# Random Seed Used\t\t\t\t", stats.randomSeed);
    line("# Max Decision Level\t\t\t\t", 0);
    line("# Num. of Decisions\t\t\t\t", stats.decisions);
    // No line end here: the next statement continues the same output line, with tag repeated in
    // its middle.
    std::cout << tag << "# ( Stack + Vsids + Shrinking Decisions )\t\t" << 0;
    std::cout << tag << "#  + " << stats.vsidsDecisions << " + " << 0 << std::endl;
    line("# Original Num Variables\t\t\t\t", stats.variables);
    line("# Original Num Clauses\t\t\t\t", stats.originalClauses);
    line("# Original Num Literals\t\t\t\t", stats.originalLiterals);
    line("# Added Conflict Clauses\t\t\t\t", stats.learntClauses);
    line("# Num of Shrinkings\t\t\t\t", 0);
    line("# Deleted Conflict Clauses\t\t\t", 0);
    line("# Deleted Clauses\t\t\t\t\t", 0);
    line("# Added Conflict Literals\t\t\t\t", stats.learntLiterals);
    line("# Deleted (Total) Literals\t\t\t", 0);
    line("# Number of Implication\t\t\t\t", stats.implications);
    line("# Total Memory\t\t\t\t\t", 0);
    line("# Total Run Time\t\t\t\t\t", stats.runTime);
}

void ZchaffSATSolver::assumeLiteral(int lit)
{
    fixLiteral(lit);
}
