#ifndef PARVEL_FINDCHECKSOLVER_H
#define PARVEL_FINDCHECKSOLVER_H

#include <iosfwd>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Checkpointer.h"
#include "SATSolver.h"
#include "VarRegistry.h"

// The counter-example guided synthesis loop over a finder and a checker back
// end. The problem is known only as named inputs and controls, each a run of
// bits, and as defineProblem, which encodes one copy of it into a back end.
//
// The finder accumulates one copy of the problem per input tried, sharing
// the control variables, and proposes controls that work on all of them; the
// checker holds one copy with the proposed controls fixed and looks for an
// input on which they fail. The loop alternates the two until the checker
// finds no such input (success), the finder finds no candidate or the
// iteration limit is reached (failure).
//
// Bit vectors hold +1 for a true bit and -1 for a false one. Each declared
// name owns the entries from its offset to its offset plus its width minus
// one, bit 0 first, in declaration order; every loop over the names runs in
// name order, so bits are always placed through the offset maps.
//
// A back end that answers UNDETERMINED, TIME_LIMIT, MEM_OUT or ABORTED ends
// the solve with a SolverException thrown by pointer; results above
// ABORTED count as UNSATISFIABLE. Inconsistencies are BasicErrors of kind
// "Error".
class FindCheckSolver {
public:
    FindCheckSolver(SATSolver* finder, SATSolver* checker);
    virtual ~FindCheckSolver() {}

    virtual std::vector<int>::iterator controlsBegin();
    virtual std::vector<int>::iterator controlsEnd();

    // Encodes one copy of the problem into solver, taking the bits of inputs
    // and controls from the registry's ranges of their names.
    virtual void defineProblem(SATSolver& solver, VarRegistry& registry) = 0;

    // Empties the checker and encodes the problem into it afresh.
    virtual void rebuildChecker();
    virtual void initChecker();
    virtual void setCheckerControls(std::vector<int>& ctrl);
    // True when it wrote a counterexample into input.
    virtual bool check(std::vector<int>& ctrl, std::vector<int>& input);
    virtual void addFinderCopy();
    virtual void initFinder();
    virtual void addFinderInput(std::vector<int>& input);
    // True when it wrote a candidate into ctrl.
    virtual bool find(std::vector<int>& input, std::vector<int>& ctrl);
    virtual void printFinderCheckerStats();
    virtual void printSolverStats(SATSolver& solver, char tag);
    virtual bool findCheckLoop();
    virtual void startCheckpointing(const std::string& fileName);

    virtual void addControl(const std::string& name, int bits);
    // Declares an input, or changes the width of a declared one keeping its
    // low bits (new high bits false); writes a resize checkpoint record.
    virtual void setInputWidth(const std::string& name, int bits);
    virtual int totalInputBits();
    virtual int inputWidth(const std::string& name);
    virtual int totalControlBits();
    virtual int controlWidth(const std::string& name);
    virtual int inputOffset(const std::string& name);
    virtual int controlOffset(const std::string& name);

    // Starts from random inputs; true when the controls found are correct.
    virtual bool solve();
    // initFinder, then initChecker; once, before solving.
    virtual void initSolvers();
    virtual void allocateInputs(VarRegistry& registry);
    virtual void allocateControlsAndInputs(VarRegistry& registry);
    // Input width changes read from a checkpoint file, in file order.
    using Resizes = std::vector<std::pair<std::string, int>>;
    // Applies a resize record met while replaying a checkpoint file.
    virtual void replayResize(const std::string& name, int bits);
    // The check step of ctrl that a checkpoint file ends in, resumed after
    // the records of width changes it had made: here the changes are
    // applied and ctrl is checked.
    virtual bool resumeCheck(std::vector<int>& ctrl, std::vector<int>& input, const Resizes& resizes);

    // Replays the checkpoint file fileName, read from in, and continues the
    // run where it stopped; answers as solve. The file is read whole before
    // anything is replayed or written, so it may be the file this run
    // checkpoints to; every replayed record is written to the new checkpoint.
    bool restoreAndSolve(std::istream& in, const std::string& fileName);
    // Only n above 0 limits the loop.
    void terminateAfter(int n);

    int seed;                  // of srand; the current time unless -seed is given
    bool diagnostics = false;  // back-end statistics after every find and check
    int randomInputs = 1;      // random inputs solve starts with

protected:
    std::vector<int> controls;  // 0 until the first candidate is read
    std::vector<int> inputs;
    SATSolver* finder;          // not owned
    VarRegistry finderVars;
    SATSolver* checker;         // not owned
    VarRegistry checkerVars;
    int maxIterations = -1;
    std::map<std::string, int> controlWidths;
    std::map<std::string, int> controlOffsets;
    std::map<std::string, int> inputWidths;
    std::map<std::string, int> inputOffsets;
    Checkpointer checkpointer;
    int maxInputBits;  // the widest an integer input grows to

private:
    void drawRandomInput();
    // Reads the model of solver over the names into values.
    void readModel(SATSolver& solver, const VarRegistry& registry, const std::map<std::string, int>& widths,
                   const std::map<std::string, int>& offsets, std::vector<int>& values);
    // The name and width of an 'r' record that widens an integer input.
    bool readResize(const std::string& word, std::string& name, int& width) const;
    void queueResize(const std::string& word, Resizes& pending);
    // The records replayed: those before the first that widens an input
    // beyond maxInputBits, which a run of these options cannot have
    // written; the run goes on at its own widths, with a warning.
    size_t replayEnd(const std::vector<std::string>& words, const std::string& fileName);
    void applyResizes(const Resizes& resizes);
};

#endif
