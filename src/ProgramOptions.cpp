/*
 * Turns the command line into option fields and the global widths. The constructor walks argv
 * once, looks each entry up in kOptions and applies it at once, so of a repeated number or path
 * the last one counts. Entries that match no option are stepped over without an error, and the
 * positional arguments begin right after the last recognised option. Errors leave through fail, by
 * which time CBITS, INBITS and gOverrideCtrls may already have changed.
 */
#include "ProgramOptions.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <iostream>

#include "BasicError.h"

ProgramOptions* gOptions = nullptr;
int INBITS = 5;
int CBITS = 5;
bool gOverrideCtrls = false;

std::ostream& ProgramOptions::progress(int level) const
{
    // A stream without a buffer is in a failed state, so insertions write nothing; the caller's
    // operands are still evaluated.
    static std::ostream dropped(nullptr);
    return shows(level) ? std::cout : dropped;
}

// Clamps instead of overflowing: value is below limit before each step, so the next digit still
// fits in a long long. "99999999999" gives 2147483647, "-12x" gives -12 and "abc" gives 0.
int parseOptionNumber(const char* text)
{
    const char* p = text;
    while (std::isspace((unsigned char)*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = (*p++ == '-');
    long long value = 0;
    // The negative limit is one larger, since the magnitude of INT_MIN does not fit in an int; it
    // is negated as a long long first.
    const long long limit = negative ? -(long long)INT_MIN : INT_MAX;
    for (; std::isdigit((unsigned char)*p); ++p) {
        value = value * 10 + (*p - '0');
        if (value >= limit) {
            value = limit;
            break;
        }
    }
    return negative ? int(-value) : int(value);
}

namespace {

// The value of a width option; above kMaxIntegerBits it would widen inputs
// or holes past any integer, pass after pass.
int parseWidth(const char* option, const char* value)
{
    const int width = parseOptionNumber(value);
    if (width > kMaxIntegerBits)
        fail(option, " takes at most ", kMaxIntegerBits, " bits, the width of an integer, not ", value);
    return width;
}

// Leaves `kind` as it was for a word that names no back end.
void parseSolverKind(const char* word, SolverKind& kind)
{
    static const struct { const char* word; SolverKind kind; } kinds[] = {
        {"ABC", ABC}, {"ABCLIGHT", ABCLIGHT}, {"ZCHAFF", ZCHAFF}, {"MINI", MINI}};
    // The match is exact, including case: "mini" changes nothing and the earlier kind stays in
    // force.
    for (const auto& k : kinds)
        if (std::strcmp(word, k.word) == 0)
            kind = k.kind;
}

// A new option needs an id here, a row in kOptions and a case in the constructor's switch.
enum OptionId {
    OPT_SEEDSIZE, OPT_ALTERARRACS, OPT_OLEVEL, OPT_INLINEAMNT, OPT_OUTPUT2QBF, OPT_OUTPUTAIG,
    OPT_UFUNSYMMETRY, OPT_SHOWINPUTS, OPT_PRINTDIAGNOSTICS, OPT_OUTPUTEUCLID, OPT_MERGEFUNCTIONS,
    OPT_SHOWDAG, OPT_OVERRIDECTRLS, OPT_OVERRIDEINPUTS, OPT_CHECKPOINT, OPT_RESTORE, OPT_TIMEOUT,
    OPT_VERBOSITY, OPT_SEED, OPT_TERMINATEAFTER, OPT_SYNTH, OPT_BVECTARITH, OPT_VERIF
};

struct OptionSpec {
    const char* name;
    OptionId id;
    bool takesValue;
};

// In the order in which every entry is compared with them.
const OptionSpec kOptions[] = {
    {"-seedsize", OPT_SEEDSIZE, true},
    {"-alterARRACS", OPT_ALTERARRACS, false},
    {"-olevel", OPT_OLEVEL, true},
    {"-inlineamnt", OPT_INLINEAMNT, true},
    {"-output2QBF", OPT_OUTPUT2QBF, false},
    {"-outputAIG", OPT_OUTPUTAIG, false},
    {"-ufunSymmetry", OPT_UFUNSYMMETRY, false},
    {"-showinputs", OPT_SHOWINPUTS, false},
    {"-printDiagnostics", OPT_PRINTDIAGNOSTICS, false},
    {"-outputEuclid", OPT_OUTPUTEUCLID, false},
    {"-mergeFunctions", OPT_MERGEFUNCTIONS, false},
    {"-showDAG", OPT_SHOWDAG, false},
    {"-overrideCtrls", OPT_OVERRIDECTRLS, true},
    {"-overrideInputs", OPT_OVERRIDEINPUTS, true},
    {"-checkpoint", OPT_CHECKPOINT, true},
    {"-restore", OPT_RESTORE, true},
    {"-timeout", OPT_TIMEOUT, true},
    {"-verbosity", OPT_VERBOSITY, true},
    {"-seed", OPT_SEED, true},
    {"-terminateafter", OPT_TERMINATEAFTER, true},
    {"-synth", OPT_SYNTH, true},
    {"-bvectarith", OPT_BVECTARITH, false},
    {"-verif", OPT_VERIF, true},
};

}  // namespace

ProgramOptions::ProgramOptions(int argc, char** argv)
{
    int i = 0;
    while (i < argc) {
        const OptionSpec* match = nullptr;
        for (const OptionSpec& o : kOptions)
            if (std::strcmp(argv[i], o.name) == 0) {
                match = &o;
                break;
            }
        if (!match) {
            ++i;
            continue;
        }
        const char* value = nullptr;
        // The next entry is taken as the value even if it looks like an option: "-seed -synth"
        // reads "-synth" as the number 0 and selects no back end.
        if (match->takesValue) {
            if (i >= argc - 1)
                fail(match->name, " needs an extra parameter");
            value = argv[i + 1];
        }
        switch (match->id) {
        case OPT_SEEDSIZE: seedsize = parseOptionNumber(value); break;
        case OPT_ALTERARRACS: alterARRACS = true; break;
        case OPT_OLEVEL: olevel = parseOptionNumber(value); break;
        case OPT_INLINEAMNT: inlineamnt = parseOptionNumber(value); break;
        // This replaces the kind set by an earlier -verif, while a -verif further on replaces ABC
        // in turn.
        case OPT_OUTPUT2QBF:
            output2QBF = true;
            outputAIG = true;
            verif = ABC;
            break;
        case OPT_OUTPUTAIG: outputAIG = true; break;
        case OPT_UFUNSYMMETRY: ufunSymmetry = true; break;
        case OPT_SHOWINPUTS: showinputs = true; break;
        case OPT_PRINTDIAGNOSTICS: printDiagnostics = true; break;
        case OPT_OUTPUTEUCLID: outputEuclid = true; break;
        case OPT_MERGEFUNCTIONS: mergeFunctions = true; break;
        case OPT_SHOWDAG: showDAG = true; break;
        case OPT_OVERRIDECTRLS:
            CBITS = parseWidth(match->name, value);
            gOverrideCtrls = true;
            std::cout << "Overriding controls with " << CBITS << std::endl;
            break;
        case OPT_OVERRIDEINPUTS:
            INBITS = parseWidth(match->name, value);
            std::cout << "Overriding inputs with " << INBITS << std::endl;
            break;
        case OPT_CHECKPOINT:
            checkpoint = true;
            checkpointPath = value;
            break;
        case OPT_RESTORE:
            restore = true;
            restorePath = value;
            break;
        case OPT_TIMEOUT:
            // timeoutGiven tells a value from the command line apart from the default -1.
            timeout = parseOptionNumber(value);
            timeoutGiven = true;
            break;
        case OPT_VERBOSITY: verbosity = parseOptionNumber(value); break;
        case OPT_SEED: seed = parseOptionNumber(value); break;
        case OPT_TERMINATEAFTER: terminateafter = parseOptionNumber(value); break;
        case OPT_SYNTH:
            parseSolverKind(value, synth);
            std::cout << " synth = |" << value << "|" << std::endl;
            break;
        case OPT_BVECTARITH: break;
        case OPT_VERIF:
            parseSolverKind(value, verif);
            std::cout << " verif = |" << value << "|" << std::endl;
            break;
        }
        i += match->takesValue ? 2 : 1;
        // Moves only past recognised options. For "parvel -seed 3 in.pv out.pv" it ends at 3, the
        // index of in.pv; an option placed after the file names would move it past them.
        firstPositional = i;
    }
    if (firstPositional < argc) {
        inputPath = argv[firstPositional];
        if (firstPositional + 1 < argc)
            outputPath = argv[firstPositional + 1];
    }
    if (verbosity > 4)
        printDiagnostics = true;
    if (firstPositional >= argc)
        fail("No input file specified");
}
