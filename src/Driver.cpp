#include "Driver.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "ABCSATSolver.h"
#include "AbcState.h"
#include "BackwardsAnalysis.h"
#include "BasicError.h"
#include "Checkpointer.h"
#include "DagElimUFUN.h"
#include "DagFunctionInliner.h"
#include "DagOptim.h"
#include "DagOptimizeCommutAssoc.h"
#include "InputParser.h"
#include "SolveFromInput.h"
#include "SolverException.h"

namespace {

namespace fs = std::filesystem;

// base, "_" and the smallest k from 1 that names no node of a or b.
std::string unusedName(const std::string& base, const BooleanDAG& a, const BooleanDAG& b)
{
    // With base "x", a node x_1 in a and a node x_2 in b, the result is "x_3". The name is not
    // reserved: the caller has to give it to a node before asking for the next one, or the same
    // name can come back.
    for (int k = 1;; ++k) {
        std::string name = base + "_" + std::to_string(k);
        if (!a.contains_name(name) && !b.contains_name(name))
            return name;
    }
}

// The Parvel needs at least the spec's inputs and exactly its outputs.
void checkParameterLists(BooleanDAG& spec, BooleanDAG& parvel, const ProgramOptions& options)
{
    const std::vector<bool_node*>& specIn = spec.nodes_of_type(bool_node::SRC);
    const std::vector<bool_node*>& parvelIn = parvel.nodes_of_type(bool_node::SRC);
    if (specIn.size() > parvelIn.size())
        fail("The number of inputs in the spec and parvel must match");
    int inputInts = 0;
    int inputBits = 0;
    for (size_t i = 0; i < specIn.size(); ++i) {
        if (parvelIn[i]->value_kind() == KIND_BOOLEAN)
            ++inputBits;
        else
            ++inputInts;
    }
    options.progress(3) << " input_ints = " << inputInts << " \t input_bits = " << inputBits << std::endl;
    if (spec.nodes_of_type(bool_node::DST).size() != parvel.nodes_of_type(bool_node::DST).size())
        fail("The number of inputs in the spec and parvel must match");
}

// The Parvel's first inputs and its outputs take the names of the spec's at
// the same positions. Every one is moved to a name used nowhere first, so
// that a Parvel whose names are a permutation of the spec's is renamed
// position by position and never by looking up an old name. A further input
// named like a node of the spec would be taken for that node by the miter;
// it gets a name of its own.
void renameByPosition(BooleanDAG& parvel, BooleanDAG& spec)
{
    std::vector<bool_node*> specNodes = spec.nodes_of_type(bool_node::SRC);
    const size_t specInputs = specNodes.size();
    const std::vector<bool_node*> specOut = spec.nodes_of_type(bool_node::DST);
    specNodes.insert(specNodes.end(), specOut.begin(), specOut.end());
    const std::vector<bool_node*> parvelIn = parvel.nodes_of_type(bool_node::SRC);
    std::vector<bool_node*> parvelNodes(parvelIn.begin(), parvelIn.begin() + specInputs);
    const std::vector<bool_node*> parvelOut = parvel.nodes_of_type(bool_node::DST);
    parvelNodes.insert(parvelNodes.end(), parvelOut.begin(), parvelOut.end());

    std::vector<std::string> parked;
    for (size_t i = 0; i < specNodes.size(); ++i) {
        parked.push_back(unusedName("#" + specNodes[i]->name, spec, parvel));
        parvel.change_node_name(parvelNodes[i]->name, parked.back());
    }
    for (size_t i = specInputs; i < parvelIn.size(); ++i)
        if (spec.contains_name(parvelIn[i]->name))
            parvel.change_node_name(parvelIn[i]->name, unusedName(parvelIn[i]->name, spec, parvel));
    for (size_t i = 0; i < specNodes.size(); ++i)
        parvel.change_node_name(parked[i], specNodes[i]->name);
}

// One Parvel of the walk over gParvelToSpec.
struct WalkStep {
    BooleanDAG* parvel;
    std::string spec;
    // What the Parvel's own files are named after (the checkpoint file
    // after its prefix and "_", the 2QBF file before "_2qbf.blif"): the
    // spec's name, followed by "." and the Parvel's number among the spec's
    // Parvels (from 1, in file order) when the spec has several. A name
    // holds no '.', so no two Parvels of a run share a file, and a spec's
    // only Parvel keeps the spec's name.
    std::string fileBase;
    // Whether a later step reads the spec: as its own spec, or through a
    // call in its Parvel, its spec or the functions they call. The miter
    // consumes the spec's DAG, so such a spec is copied first.
    bool specReadLater;
};

// The checkpoint or restore file of a Parvel under the option's prefix.
std::string parvelFile(const std::string& prefix, const std::string& fileBase)
{
    return prefix + "_" + fileBase;
}

std::vector<WalkStep> planWalk(const Driver::FunctionTable& functions)
{
    std::vector<WalkStep> steps;
    std::map<std::string, int> parvelsOfSpec;
    for (const auto& entry : gParvelToSpec) {
        steps.push_back({entry.first, entry.second, entry.second, false});
        ++parvelsOfSpec[entry.second];
    }
    std::map<std::string, int> numbered;
    for (WalkStep& step : steps)
        if (parvelsOfSpec[step.spec] > 1)
            step.fileBase += "." + std::to_string(++numbered[step.spec]);

    std::set<std::string> readLater;
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        step->specReadLater = readLater.count(step->spec) != 0;
        std::vector<const BooleanDAG*> callers{step->parvel};
        auto spec = functions.find(step->spec);
        if (spec != functions.end())
            callers.push_back(spec->second);
        readLater.insert(step->spec);
        const std::set<std::string> called = calledFunctions(callers, functions);
        readLater.insert(called.begin(), called.end());
    }
    return steps;
}

// Where a file that does not exist yet would be made: its folder resolved
// and its name, after any symbolic link that points nowhere yet.
fs::path placeOf(fs::path file)
{
    std::error_code error;
    for (int links = 0; links < 40 && fs::is_symlink(file, error); ++links) {
        const fs::path target = fs::read_symlink(file, error);
        file = target.is_absolute() ? target : file.parent_path() / target;
    }
    const fs::path folder = fs::absolute(file, error).parent_path();
    const fs::path resolved = fs::weakly_canonical(folder, error);
    return (error ? folder.lexically_normal() : resolved) / file.filename();
}

// Whether writing one of the two names would write the other: the same
// regular file through any spelling or link, or, where neither exists yet,
// the same name in the same folder.
bool sameFile(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    const bool hasA = ::stat(a.c_str(), &sa) == 0;
    const bool hasB = ::stat(b.c_str(), &sb) == 0;
    if (hasA || hasB)
        return hasA && hasB && S_ISREG(sa.st_mode) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return placeOf(a) == placeOf(b);
}

void refuseSameFile(const char* whatA, const std::string& a, const char* whatB, const std::string& b)
{
    if (sameFile(a, b))
        fail("The ", whatA, " ", a, " is the ", whatB, " ", b, ": refusing to overwrite it");
}

// The control values and the checkpoints would overwrite the problem file,
// each other, or a checkpoint file before it is restored. Checked before any
// of them is opened, so that every file stays as it was.
void refuseFileClashes(const std::vector<WalkStep>& steps, const ProgramOptions& options)
{
    const std::string& problem = options.inputPath;
    const std::string& output = options.outputPath;
    refuseSameFile("output file", output, "problem file", problem);
    for (const WalkStep& step : steps) {
        const std::string checkpointed = parvelFile(options.checkpointPath, step.fileBase);
        const std::string restored = parvelFile(options.restorePath, step.fileBase);
        std::vector<std::string> written;
        if (options.checkpoint) {
            written.push_back(checkpointed);
            // A resume into its own checkpoint file writes beside it first.
            if (options.restore && sameFile(restored, checkpointed))
                written.push_back(Checkpointer::resumeFileOf(checkpointed));
        }
        for (const std::string& file : written) {
            refuseSameFile("checkpoint file", file, "problem file", problem);
            refuseSameFile("checkpoint file", file, "output file", output);
        }
        if (options.restore)
            refuseSameFile("restore file", restored, "output file", output);
    }
}

// The end of a Parvel whose solving raised a BasicError, which has printed
// its report.
int solvingFailed(const std::string& name)
{
    std::cout << "ERROR: " << name << std::endl;
    return 3;
}

}  // namespace

void Driver::loadProgram()
{
    try {
        std::cout << "Reading PARVEL Program in File " << options->inputPath << std::endl;
        gScannerInput = std::fopen(options->inputPath.c_str(), "r");
        if (gScannerInput == nullptr)
            fail("Cannot open input file ", options->inputPath);
        announceScanner();
        if (parseProgram() != 0) {
            std::cerr << "\n*** Rejected\n" << std::flush;
            std::exit(1);
        }
    } catch (const BasicError&) {
        // Often a mistyped option taken as the input path: say how the
        // command line goes.
        if (gScannerInput == nullptr)
            std::cerr << "usage: parvel [options] problem.pv [output]" << std::endl;
        std::cerr << "There was an error parsing the input" << std::endl;
        std::cerr << "Exiting compiler" << std::endl;
        std::exit(1);
    }
}

BooleanDAG* Driver::buildProblem(BooleanDAG* spec, BooleanDAG* parvel, FunctionTable& functions)
{
    options->progress(3) << "* before  EVERYTHING: SPEC nodes = " << spec->size() << "\t PARVEL nodes = "
                         << parvel->size() << std::endl;
    options->progress(3) << " INBITS = " << INBITS << std::endl;
    options->progress(3) << " CBITS  = " << CBITS << std::endl;

    checkParameterLists(*spec, *parvel, *options);
    renameByPosition(*parvel, *spec);

    options->progress(2) << " optimization level = " << options->olevel << std::endl;
    if (options->inlinesCalls()) {
        options->progress(4) << " Inlining amount = " << options->inlineamnt << std::endl;
        options->progress(4) << " Inlining functions in the parvel." << std::endl;
        {
            DagFunctionInliner inliner(*parvel, functions, options->inlineamnt, options->mergeFunctions, INBITS);
            inliner.process(*parvel);
        }
        options->progress(4) << " Inlining functions in the spec." << std::endl;
        DagFunctionInliner inliner(*spec, functions, options->inlineamnt, options->mergeFunctions, INBITS);
        inliner.process(*spec);
    }
    {
        // The miter joins inputs by name: a fresh input of the spec must not
        // take the name of one of the Parvel's nodes.
        DagElimUFUN elimination;
        elimination.reserveNames(*parvel);
        elimination.process(*spec);
        if (options->ufunSymmetry)
            elimination.enableUfunSymmetry();
        elimination.process(*parvel);
    }

    spec->build_miter(*parvel);
    BooleanDAG* problem = spec;
    options->progress(3) << "after Creating Miter: Problem nodes = " << problem->size() << std::endl;
    if (options->simplifiesMiter()) {
        DagOptim optimizer(*problem, INBITS);
        optimizer.process(*problem);
    }
    options->progress(4) << "* after OPTIM: Problem nodes = " << problem->size() << std::endl;
    if (options->analysesBackwards()) {
        BackwardsAnalysis analysis;
        analysis.process(*problem);
    }
    if (options->sharesAndOrOperands()) {
        DagOptimizeCommutAssoc sharing;
        sharing.process(*problem);
    }
    if (options->simplifiesMiterAgain()) {
        DagOptim optimizer(*problem, INBITS);
        if (options->alterARRACS) {
            std::cout << " alterARRACS" << std::endl;
            optimizer.alterARRACS = true;
        }
        optimizer.process(*problem);
    }
    options->progress(1) << "* Final Problem size: Problem nodes = " << problem->size() << std::endl;
    if (options->showDAG)
        problem->write_dot(std::cout);
    return problem;
}

int Driver::solveParvel(std::ostream& out, BooleanDAG* spec, BooleanDAG* parvel, FunctionTable& functions,
                        SATSolver* finder, SATSolver* checker, const std::string& name,
                        const std::string& fileBase)
{
    BooleanDAG* problem = buildProblem(spec, parvel, functions);
    // The solver refuses a width the encoder cannot take before it sizes
    // anything for it; that ends the Parvel as the encoding of a control too
    // wide for it does.
    std::optional<SolveFromInput> solving;
    try {
        solving.emplace(out, problem, finder, checker, options->seedsize, INBITS);
    } catch (const BasicError&) {
        return solvingFailed(name);
    }
    SolveFromInput& solver = *solving;
    if (options->printDiagnostics) {
        std::cout << " Printing Diagnostics " << std::endl;
        solver.diagnostics = true;
    }
    if (options->outputEuclid) {
        std::ofstream euclid("bench.ucl", std::ios::out | std::ios::trunc);
        if (!euclid.is_open())
            fail("Cannot open the model-text file bench.ucl");
        solver.writeEuclid(euclid);
        euclid.close();
        if (euclid.fail())
            fail("Cannot write the model-text file bench.ucl");
    }
    if (options->output2QBF) {
        ABCSATSolver* abcChecker = dynamic_cast<ABCSATSolver*>(checker);
        if (abcChecker == nullptr)
            fail("-output2QBF needs an ABC checker; a later -verif names another kind");
        solver.prepareQbfOutput();
        const std::string file = fileBase + "_2qbf.blif";
        std::cout << " OUTPUTING 2QBF problem to file " << file << std::endl;
        abcChecker->finalize();
        abcChecker->writeBlif(file);
    }
    if (options->terminateafter > 0)
        solver.terminateAfter(options->terminateafter);
    if (options->checkpoint)
        solver.startCheckpointing(parvelFile(options->checkpointPath, fileBase));
    if (options->seed >= 0) {
        std::cout << "SOLVER RAND SEED = " << options->seed << std::endl;
        solver.seed = options->seed;
    }
    solver.initSolvers();

    bool ok = false;
    try {
        if (!options->restore) {
            ok = solver.solve();
        } else {
            const std::string file = parvelFile(options->restorePath, fileBase);
            std::cout << "restoring from " << file << std::endl;
            // A file that is not there replays as an empty one, with a
            // warning: the run starts from random inputs.
            std::ifstream in(file);
            ok = solver.restoreAndSolve(in, file);
        }
    } catch (SolverException* e) {
        std::cout << "ERROR " << name << ": " << e->code << "  " << e->message << std::endl;
        const int result = e->code + 2;
        delete e;
        return result;
    } catch (const BasicError&) {
        return solvingFailed(name);
    }

    if (ok) {
        solver.writeControls(out);
        return 0;
    }
    std::cout << "** Outputing bad controls" << std::endl;
    solver.writeControls(out);
    return 1;
}

int Driver::solveAllParvels()
{
    try {
        gSourceContext = " ";
        const std::vector<WalkStep> steps = planWalk(gFunctionDags);
        refuseFileClashes(steps, *options);
        std::ofstream out(options->outputPath, std::ios::out | std::ios::trunc);
        if (!out.is_open())
            fail("Cannot open output file ", options->outputPath);
        for (const WalkStep& step : steps) {
            const std::string& name = step.spec;
            std::cout << "PROCESSING PARVEL " << name << std::endl;
            auto spec = gFunctionDags.find(name);
            if (spec == gFunctionDags.end()) {
                std::cout << "There is no function named " << name
                          << " make sure it is not a parvel. Parvels can't be specs. " << std::endl;
                stopAbc();
                return 1;
            }
            // The Parvel's back ends are freed when its solve ends, so that
            // memory does not grow with the number of Parvels; ABC's state
            // is stopped after that.
            std::unique_ptr<SATSolver> finder = makeSolver(options->synth, FIND, name + "_find");
            std::unique_ptr<SATSolver> checker = makeSolver(options->verif, CHECK, name + "_check");
            for (SATSolver* backEnd : {finder.get(), checker.get()}) {
                ABCSATSolver* abc = dynamic_cast<ABCSATSolver*>(backEnd);
                if (abc == nullptr)
                    continue;
                if (options->outputAIG)
                    abc->enableAigOutput();
                if (options->timeoutGiven)
                    abc->setTimeout(options->timeout);
            }
            // The miter consumes the spec's DAG. When a later Parvel still
            // reads the spec, the table takes a fresh copy for it and this
            // miter is freed once solved.
            BooleanDAG* specDag = spec->second;
            OwnedDag consumed;
            if (step.specReadLater) {
                spec->second = specDag->deep_copy();
                consumed.reset(specDag);
            }
            const int result = solveParvel(out, specDag, step.parvel, gFunctionDags, finder.get(), checker.get(),
                                           name, step.fileBase);
            finder.reset();
            checker.reset();
            if (!out)
                fail("Cannot write output file ", options->outputPath);
            if (result != 0) {
                stopAbc();
                return result;
            }
        }
        out.close();
        if (out.fail())
            fail("Cannot write output file ", options->outputPath);
        stopAbc();
        return 0;
    } catch (const BasicError&) {
        std::cerr << "There was an error solving the problem. " << std::endl;
        std::cerr << "Exiting compiler" << std::endl;
        std::exit(1);
    }
}
