#ifndef PARVEL_PROGRAMOPTIONS_H
#define PARVEL_PROGRAMOPTIONS_H

#include <ostream>
#include <string>

#include "SATSolver.h"

// The parsed command line: options, then the input file, then an optional
// output file. Fields are read directly by their users.
class ProgramOptions {
public:
    ProgramOptions(int argc, char** argv);

    // Whether -verbosity shows what is written from the given level on.
    bool shows(int level) const { return verbosity >= level; }
    // Standard output for a progress line of the given level; below that
    // level a stream that drops all.
    std::ostream& progress(int level) const;

    // What -olevel turns on. As a node is built: 0 keeps it as written,
    // 1 merges it with an equal node, every other level simplifies it.
    bool mergesAsBuilt() const { return olevel == 1; }
    bool simplifiesAsBuilt() const { return olevel != 0 && olevel != 1; }
    // The passes around the miter.
    bool inlinesCalls() const { return olevel >= 3; }
    bool simplifiesMiter() const { return olevel >= 3; }
    bool simplifiesMiterAgain() const { return olevel >= 4; }
    bool analysesBackwards() const { return olevel >= 5; }
    bool sharesAndOrOperands() const { return olevel >= 6; }
    // Each input the finder is given gets a copy of the problem with the
    // input made constant, encoded afresh.
    bool specializesFinderCopies() const { return olevel >= 7; }

    int firstPositional = 1;
    int seedsize = 1;
    int seed = -1;
    SolverKind synth = MINI;
    SolverKind verif = MINI;
    bool outputAIG = false;
    bool output2QBF = false;
    int terminateafter = -1;
    bool checkpoint = false;
    std::string checkpointPath;
    bool restore = false;
    std::string restorePath;
    bool outputEuclid = false;
    bool printDiagnostics = false;
    int inlineamnt = 10;
    bool mergeFunctions = false;
    bool timeoutGiven = false;
    int timeout = -1;
    int verbosity = 0;
    bool showinputs = false;
    bool showDAG = false;
    bool ufunSymmetry = false;
    std::string inputPath;
    std::string outputPath = "/dev/null";
    bool alterARRACS = false;
    int olevel = 5;
};

// atoi's reading of a number (leading blanks, sign, digits up to the first
// other character, 0 without digits), saturating at the int range.
int parseOptionNumber(const char* text);

// Integers are 32-bit: no input, control or width option is wider.
constexpr int kMaxIntegerBits = 32;

extern ProgramOptions* gOptions;
extern int INBITS;          // integer output width; inputs grow up to it
extern int CBITS;           // width of holes while -overrideCtrls is in force
extern bool gOverrideCtrls;

#endif
