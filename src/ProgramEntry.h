#ifndef PARVEL_PROGRAMENTRY_H
#define PARVEL_PROGRAMENTRY_H

#include "createSolver.h"

// The whole run of parvel [options] problem.pv [output], its back ends made
// by makeSolver: the options are read, the problem loaded and every Parvel
// solved, then the statistics block is printed. Returns the exit code.
int runParvel(int argc, char** argv, SolverFactory makeSolver);

#endif
