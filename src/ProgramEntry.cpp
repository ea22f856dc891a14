/*
 * Runs the program from the option scan to the statistics, timing model building and solving
 * separately within the total. An exception on the way ends in the catch block, which leaves the
 * exit code at its initial 3; the statistics are printed on that path too.
 */
#include "ProgramEntry.h"

#include <cstdio>
#include <iostream>
#include <memory>

#include "Driver.h"
#include "ProgramOptions.h"
#include "ProgramStatistics.h"
#include "SignalHandlers.h"
#include "memory_sampler.h"

int runParvel(int argc, char** argv, SolverFactory makeSolver)
{
    // Every line reaches standard output when it is written, whoever writes
    // it, so that a signal or an exit loses nothing.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    gTotalTimer.restart();
    int result = 3;
    try {
        installSignalHandlers();
        gModelBuildingTimer.restart();
        std::unique_ptr<ProgramOptions> options = std::make_unique<ProgramOptions>(argc, argv);
        gOptions = options.get();
        Driver driver(options.get(), makeSolver);
        driver.loadProgram();
        gModelBuildingTimer.stop();
        gSolutionTimer.restart();
        const int walkResult = driver.solveAllParvels();
        gSolutionTimer.stop();
        // The options are destroyed at the end of this block, so the global pointer to them is
        // dropped first.
        gOptions = nullptr;
        result = walkResult;
    } catch (...) {
        gOptions = nullptr;
        std::cerr << "Unusual Termination." << std::endl;
    }
    gMemorySampler.takeSample();
    gTotalTimer.stop();
    reportStatistics();
    return result;
}
