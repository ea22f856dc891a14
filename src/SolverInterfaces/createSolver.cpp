/*
 * Builds the back end for a kind and hands ownership to the caller; ABC and ABCLIGHT share one
 * class and differ in the prover mode, 1 or 0.
 */
#include "createSolver.h"

#include <iostream>

#include "ABCSATSolver.h"
#include "MiniSATSolver.h"
#include "ZchaffSATSolver.h"

std::unique_ptr<SATSolver> createSolver(SolverKind kind, SolverMode mode, std::string name)
{
    std::unique_ptr<SATSolver> solver;
    const char* kindText = nullptr;
    switch (kind) {
    case ABC:
        solver = std::make_unique<ABCSATSolver>(name, 1, mode);
        kindText = " = ABC";
        break;
    case ABCLIGHT:
        solver = std::make_unique<ABCSATSolver>(name, 0, mode);
        kindText = " = ABC LIGHT";
        break;
    case ZCHAFF:
        solver = std::make_unique<ZchaffSATSolver>(name, mode);
        kindText = " = ZCHAFF";
        break;
    case MINI:
        solver = std::make_unique<MiniSATSolver>(name, mode);
        kindText = " = MINI";
        break;
    default:
        return nullptr;
    }
    // kindText is set by now, because an unknown kind has already returned.
    std::cout << name << kindText << std::endl;
    return solver;
}
