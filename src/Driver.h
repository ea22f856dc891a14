#ifndef PARVEL_DRIVER_H
#define PARVEL_DRIVER_H

#include <map>
#include <ostream>
#include <string>

#include "BooleanDAG.h"
#include "ProgramOptions.h"
#include "SATSolver.h"
#include "createSolver.h"

// The top of the solving flow: parses the input file into the parser's
// tables, then, for every Parvel, builds the miter with its spec through the
// passes that -olevel selects, solves it with a find/check loop over the
// back ends that -synth and -verif name, and writes the control values.
//
// It fixes the order of the passes, the messages, the output files and the
// result codes. Input errors and errors while a problem is built end the
// process with exit code 1 (no statistics block).
class Driver {
public:
    using FunctionTable = std::map<std::string, BooleanDAG*>;

    // Every Parvel's finder and checker come from makeSolver.
    Driver(ProgramOptions* options_, SolverFactory makeSolver_) : options(options_), makeSolver(makeSolver_) {}
    virtual ~Driver() = default;

    // Reads the input file into gFunctionDags and gParvelToSpec; an input
    // that cannot be opened, a rejected input or a BasicError while parsing
    // ends the process with exit code 1.
    virtual void loadProgram();
    // Turns the spec's DAG into the miter of spec and Parvel and simplifies
    // it; returns it. The Parvel's DAG is unusable afterwards.
    virtual BooleanDAG* buildProblem(BooleanDAG* spec, BooleanDAG* parvel, FunctionTable& functions);
    // 0 solved, 1 not solved, 3 a BasicError while solving, code + 2 for a
    // SolverException. The control values go to out unless solving threw.
    // name is the spec's; the checkpoint, restore and 2QBF files are named
    // after fileBase, which tells apart the Parvels of one spec.
    virtual int solveParvel(std::ostream& out, BooleanDAG* spec, BooleanDAG* parvel, FunctionTable& functions,
                            SATSolver* finder, SATSolver* checker, const std::string& name,
                            const std::string& fileBase);
    // Solves every Parvel in the order of gParvelToSpec, the control values
    // all going to the output file; the first non-zero result ends the walk
    // and is returned. An output file that is the problem file, or that
    // cannot be opened, and a checkpoint file that is the problem or the
    // output file, or a restore file that is the output file, end the
    // process with exit code 1 before anything is opened for writing.
    virtual int solveAllParvels();

    ProgramOptions* options;  // owned by main
    SolverFactory makeSolver;
};

#endif
