/*
 * Runs the command-line scan on argument lists and checks the option fields, the globals it writes
 * and the exact text it prints. Every scanning test builds a Scan, which resets INBITS, CBITS and
 * gOverrideCtrls, scans inside its constructor and keeps either the options or the failure, plus
 * both output streams. Because the globals are shared, a test must read them before it builds its
 * next Scan. Number parsing is also tested directly, through parseOptionNumber.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "BasicError.h"
#include "CaptureStreams.h"
#include "NonNull.h"
#include "ProgramOptions.h"

namespace {

// Runs the scan on "parvel" followed by `args`, capturing what it prints.
struct Scan {
    explicit Scan(std::vector<std::string> args)
    {
        // The scan writes these globals, so without the reset a width override from an earlier
        // Scan would still be in force here.
        INBITS = 5;
        CBITS = 5;
        gOverrideCtrls = false;
        args.insert(args.begin(), "parvel");
        // The pointers lead into the strings of args, so they are taken only after the insert,
        // which moves the strings. They dangle once the constructor returns.
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(&a[0]);
        // Declared outside the try so that text printed before a throw can still be read below.
        CaptureStream o(std::cout), e(std::cerr);
        try {
            options.reset(new ProgramOptions(int(argv.size()), argv.data()));
        } catch (BasicError&) {
            failed = true;
        }
        out = o.text();
        err = e.text();
    }
    // Stays null when the scan throws, so tests check this or failed before they dereference it.
    std::unique_ptr<ProgramOptions> options;
    bool failed = false;
    std::string out, err;
};

std::string errorReport(const std::string& message)
{
    // gSourceContext is read at the time of the call, so build the expected text after the Scan it
    // is compared with.
    return "Error: " + message + "\n" + std::string(26, ' ') + gSourceContext + "\n";
}

TEST(ProgramOptions, DefaultsWithOnlyAnInputFile)
{
    Scan s({"in.pv"});
    ASSERT_FALSE(s.failed);
    const ProgramOptions& o = *s.options;
    // An index into argv, where the program name is 0.
    EXPECT_EQ(o.firstPositional, 1);
    EXPECT_EQ(o.inputPath, "in.pv");
    EXPECT_EQ(o.outputPath, "/dev/null");
    EXPECT_EQ(o.seedsize, 1);
    EXPECT_EQ(o.seed, -1);
    EXPECT_EQ(o.synth, MINI);
    EXPECT_EQ(o.verif, MINI);
    EXPECT_FALSE(o.outputAIG || o.output2QBF || o.checkpoint || o.restore || o.outputEuclid ||
                 o.printDiagnostics || o.mergeFunctions || o.timeoutGiven || o.showinputs ||
                 o.showDAG || o.ufunSymmetry || o.alterARRACS);
    EXPECT_EQ(o.terminateafter, -1);
    EXPECT_EQ(o.inlineamnt, 10);
    EXPECT_EQ(o.timeout, -1);
    EXPECT_EQ(o.verbosity, 0);
    EXPECT_EQ(o.olevel, 5);
    EXPECT_EQ(INBITS, 5);
    EXPECT_EQ(CBITS, 5);
    EXPECT_FALSE(gOverrideCtrls);
    EXPECT_EQ(s.out, "");
}

TEST(ProgramOptions, Errors)
{
    // Only arguments after the last option count as files. In the second case nothing follows
    // -showDAG, and in the third the 3 is used up as the value of -olevel.
    struct Case { std::vector<std::string> args; std::string message; } cases[] = {
        {{}, "No input file specified"},
        {{"in.pv", "out.txt", "-showDAG"}, "No input file specified"},
        {{"-olevel", "3"}, "No input file specified"},
    };
    for (const Case& c : cases) {
        Scan s(c.args);
        EXPECT_TRUE(s.failed);
        EXPECT_EQ(s.err, errorReport(c.message));
    }
    // Each option stands last, so its value is missing. That is the error expected, although no
    // input file follows the option either.
    const char* valueOptions[] = {"-seedsize", "-olevel", "-inlineamnt", "-overrideCtrls",
                                  "-overrideInputs", "-checkpoint", "-restore", "-timeout",
                                  "-verbosity", "-seed", "-terminateafter", "-synth", "-verif"};
    for (const char* name : valueOptions) {
        Scan s({"in.pv", name});
        EXPECT_TRUE(s.failed) << name;
        EXPECT_EQ(s.err, errorReport(std::string(name) + " needs an extra parameter"));
    }
}

TEST(ProgramOptions, ScanQuirks)
{
    {
        Scan s({"-olevel", "x", "in.txt"});
        ASSERT_NE(s.options, nullptr);
        EXPECT_EQ(s.options->olevel, 0);
        EXPECT_EQ(s.options->inputPath, "in.txt");
    }
    {
        // A value option takes the next argument whatever it looks like, so here -showDAG is a
        // path and its flag stays off.
        Scan s({"-checkpoint", "-showDAG", "in.txt"});
        ASSERT_NE(s.options, nullptr);
        EXPECT_EQ(s.options->checkpointPath, "-showDAG");
        EXPECT_TRUE(s.options->checkpoint);
        EXPECT_FALSE(s.options->showDAG);
        EXPECT_EQ(s.options->inputPath, "in.txt");
    }
    {
        // in.txt stands before the last option and is dropped, which makes out.txt the input and
        // leaves the output at its default.
        Scan s({"in.txt", "-showDAG", "out.txt"});
        ASSERT_NE(s.options, nullptr);
        EXPECT_EQ(s.options->inputPath, "out.txt");
        EXPECT_EQ(s.options->outputPath, "/dev/null");
    }
    {
        // An unknown option is no error: it counts as the first positional argument, and the real
        // file name becomes the output.
        Scan s({"-foo", "in.txt"});
        ASSERT_NE(s.options, nullptr);
        EXPECT_EQ(s.options->inputPath, "-foo");
        EXPECT_EQ(s.options->outputPath, "in.txt");
    }
    {
        Scan s({"-olevel", "2", "-olevel", "7", "in.pv", "out.txt"});
        ASSERT_NE(s.options, nullptr);
        EXPECT_EQ(s.options->olevel, 7);
        // The last -olevel wins. Its value 7 is argument 4, so in.pv is argument 5.
        EXPECT_EQ(s.options->firstPositional, 5);
        EXPECT_EQ(s.options->outputPath, "out.txt");
    }
}

TEST(ProgramOptions, ValuesAndFlags)
{
    Scan s({"-seedsize", "4", "-alterARRACS", "-inlineamnt", "3", "-outputAIG", "-ufunSymmetry",
            "-showinputs", "-printDiagnostics", "-outputEuclid", "-mergeFunctions", "-showDAG",
            "-restore", "ck", "-timeout", "-1", "-seed", "-5", "-terminateafter", "9",
            "-bvectarith", "in.pv"});
    ASSERT_FALSE(s.failed);
    const ProgramOptions& o = *s.options;
    EXPECT_EQ(o.seedsize, 4);
    EXPECT_TRUE(o.alterARRACS && o.outputAIG && o.ufunSymmetry && o.showinputs &&
                o.printDiagnostics && o.outputEuclid && o.mergeFunctions && o.showDAG);
    EXPECT_EQ(o.inlineamnt, 3);
    EXPECT_TRUE(o.restore);
    EXPECT_EQ(o.restorePath, "ck");
    // The given -1 equals the default timeout, so only this flag shows that the option was
    // present.
    EXPECT_TRUE(o.timeoutGiven);
    EXPECT_EQ(o.timeout, -1);
    EXPECT_EQ(o.seed, -5);
    EXPECT_EQ(o.terminateafter, 9);
    EXPECT_FALSE(o.output2QBF);
    EXPECT_EQ(o.inputPath, "in.pv");
}

TEST(ProgramOptions, VerbosityAboveFourTurnsOnDiagnostics)
{
    Scan five({"-verbosity", "5", "in.pv"});
    Scan four({"-verbosity", "4", "in.pv"});
    ASSERT_TRUE(noneNull({five.options.get(), four.options.get()}));
    EXPECT_TRUE(five.options->printDiagnostics);
    EXPECT_FALSE(four.options->printDiagnostics);
}

TEST(ProgramOptions, SolverKindsAndEchoLines)
{
    // Names match by case, and an unknown one is echoed but leaves MINI. The last two rows show
    // that order matters: -output2QBF sets verif to ABC, and a later -verif replaces that.
    struct Case { std::vector<std::string> args; SolverKind synth, verif; std::string out; } cases[] = {
        {{"-synth", "FOO", "in"}, MINI, MINI, " synth = |FOO|\n"},
        {{"-synth", "ABC", "-verif", "ABCLIGHT", "in"}, ABC, ABCLIGHT, " synth = |ABC|\n verif = |ABCLIGHT|\n"},
        {{"-verif", "ZCHAFF", "-synth", "abc", "in"}, MINI, ZCHAFF, " verif = |ZCHAFF|\n synth = |abc|\n"},
        {{"-output2QBF", "-verif", "MINI", "in"}, MINI, MINI, " verif = |MINI|\n"},
        {{"-verif", "MINI", "-output2QBF", "in"}, MINI, ABC, " verif = |MINI|\n"},
    };
    for (const Case& c : cases) {
        Scan s(c.args);
        ASSERT_FALSE(s.failed);
        EXPECT_EQ(s.options->synth, c.synth);
        EXPECT_EQ(s.options->verif, c.verif);
        EXPECT_EQ(s.out, c.out);
    }
    Scan q({"-output2QBF", "-verif", "MINI", "in"});
    ASSERT_NE(q.options, nullptr);
    EXPECT_TRUE(q.options->output2QBF);
    EXPECT_TRUE(q.options->outputAIG);
}

TEST(ProgramOptions, WidthOverrides)
{
    // The value 7x reads as 7, and the echo shows the number read, not the text given.
    Scan s({"-overrideCtrls", "3", "-overrideInputs", "7x", "in"});
    EXPECT_EQ(CBITS, 3);
    EXPECT_TRUE(gOverrideCtrls);
    EXPECT_EQ(INBITS, 7);
    EXPECT_EQ(s.out, "Overriding controls with 3\nOverriding inputs with 7\n");
    // Scan resets the globals only at its start, so later code that builds no Scan would otherwise
    // see widths 3 and 7.
    INBITS = 5;
    CBITS = 5;
    gOverrideCtrls = false;
}

TEST(ProgramOptions, WidthOverridesBeyondAnIntegerAreRefused)
{
    // The message for 99999999999 keeps all its digits, not the INT_MAX that parseOptionNumber
    // would give. A refused width also prints no "Overriding" line.
    struct Case { std::vector<std::string> args; std::string message; } cases[] = {
        {{"-overrideInputs", "33", "in"}, "-overrideInputs takes at most 32 bits, the width of an integer, not 33"},
        {{"-overrideInputs", "100000000", "in"},
         "-overrideInputs takes at most 32 bits, the width of an integer, not 100000000"},
        {{"-overrideCtrls", "99999999999", "in"},
         "-overrideCtrls takes at most 32 bits, the width of an integer, not 99999999999"},
    };
    for (const Case& c : cases) {
        Scan s(c.args);
        EXPECT_TRUE(s.failed) << c.args[1];
        EXPECT_EQ(s.err, errorReport(c.message));
        EXPECT_EQ(s.out, "");
    }
    // The limit itself is accepted: 32 passes where 33 fails.
    Scan widest({"-overrideInputs", "32", "-overrideCtrls", "32", "in"});
    EXPECT_FALSE(widest.failed);
    EXPECT_EQ(INBITS, 32);
    EXPECT_EQ(CBITS, 32);
    INBITS = 5;
    CBITS = 5;
    gOverrideCtrls = false;
}

TEST(ProgramOptions, NumbersReadLikeAtoiAndSaturate)
{
    // Reading skips leading blanks, takes one sign and stops at the first non-digit; no digits
    // give 0. One past INT_MAX, 2147483648, gives INT_MAX instead of wrapping round.
    struct Case { const char* text; int value; } cases[] = {
        {"42", 42}, {"  -17", -17}, {"+8", 8}, {"12abc", 12}, {"abc", 0}, {"", 0}, {"-", 0},
        {"2147483647", INT_MAX}, {"2147483648", INT_MAX}, {"99999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN}, {"-99999999999999999999", INT_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseOptionNumber(c.text), c.value) << c.text;
}

}  // namespace
