// parvel_forced_results, an executable for the end-to-end tests only: parvel
// with a back-end factory of its own, so that parvel itself keeps no test
// hook. Every kind is served by MiniSat; the back end named in
// PARVEL_FORCED_RESULT, given as "<name>=<result>" (for instance
// "conj_check=4"), answers every solve with that SolverResult without
// solving. This reaches the results that no back end gives reliably and
// quickly for real.

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "MiniSATSolver.h"
#include "ProgramEntry.h"

namespace {

class ForcedResultSolver : public MiniSATSolver {
public:
    ForcedResultSolver(const std::string& name, SolverMode mode, SolverResult result_)
        : MiniSATSolver(name, mode), result(result_) {}

    SolverResult solve() override { return result; }

private:
    SolverResult result;
};

std::unique_ptr<SATSolver> forcedResultSolver(SolverKind, SolverMode mode, std::string name)
{
    const char* forced = std::getenv("PARVEL_FORCED_RESULT");
    const std::string prefix = name + "=";
    std::unique_ptr<SATSolver> solver;
    if (forced != nullptr && std::string(forced).rfind(prefix, 0) == 0)
        solver = std::make_unique<ForcedResultSolver>(name, mode, SolverResult(std::stoi(forced + prefix.size())));
    else
        solver = std::make_unique<MiniSATSolver>(name, mode);
    std::cout << name << " = MINI" << std::endl;
    return solver;
}

}  // namespace

int main(int argc, char** argv)
{
    return runParvel(argc, argv, forcedResultSolver);
}
