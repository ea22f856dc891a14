#ifndef PARVEL_CREATESOLVER_H
#define PARVEL_CREATESOLVER_H

#include <memory>
#include <string>

#include "SATSolver.h"

// Makes the back end of a kind in a mode and then writes its name and kind
// ("p_find = MINI", " = ZCHAFF", " = ABC", " = ABC LIGHT") on standard
// output. A kind outside SolverKind gives null and writes nothing.
std::unique_ptr<SATSolver> createSolver(SolverKind kind, SolverMode mode, std::string name);

// What the driver makes its back ends with: createSolver in parvel itself.
using SolverFactory = std::unique_ptr<SATSolver> (*)(SolverKind kind, SolverMode mode, std::string name);

#endif
