// Runs of the executable that fail: every path of the driver's failure
// table, the command-line errors and the back-end errors, with their
// reports, output files and exit codes.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "E2eExpect.h"
#include "ParvelRunner.h"
#include "SATSolver.h"
#include "SolutionChecker.h"

namespace {

using e2e::endsWithStatistics;
using e2e::hasStatistics;
using e2e::indexOf;
using e2e::solve;
using e2e::solveText;

// The report starts its second line with 26 blanks, and a position comment, once one is known,
// follows them on the same line.
const std::string kNoContext(26, ' ');      // the report's context line before any position comment
// One blank more, 27 in all. Lines are compared whole, so this single blank tells an error raised
// during the walk from one raised before it.
const std::string kWalkContext = kNoContext + " ";  // and while the Parvels are walked

// The report of a BasicError of kind "Error" with the context line.
std::vector<std::string> report(const std::string& message, const std::string& context)
{
    // The order matters: the message comes first and the context line directly after it, blanks
    // included.
    return {"Error: " + message, context};
}

// Takes the first list by value, so calls can be nested to build a longer expectation without
// changing the shared constants.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// These lines close stderr when the run fails before the walk. Errors raised during the walk that
// exit with 1 close with kSolveFailed instead, whose first line ends in a blank that is part of
// the text.
const std::vector<std::string> kParseFailed = {"There was an error parsing the input", "Exiting compiler"};
const std::vector<std::string> kSolveFailed = {"There was an error solving the problem. ", "Exiting compiler"};

// Expected only when the input file cannot be opened, between the report and kParseFailed. A
// syntax error goes without it.
const std::string kUsage = "usage: parvel [options] problem.pv [output]";

TEST(InputErrors, AnInputFileThatCannotBeOpenedIsAnErrorFollowedByTheUsage)
{
    ParvelSandbox box;
    ParvelRun run = box.run({"missing.pv", "out.txt"});
    EXPECT_EQ(run.exitCode, 1);
    // The whole of stdout is this one line, so the file name is announced before the open fails,
    // and no statistics follow.
    EXPECT_EQ(run.outLines(), std::vector<std::string>{"Reading PARVEL Program in File missing.pv"});
    EXPECT_EQ(run.errLines(),
              concat(concat(report("Cannot open input file missing.pv", kNoContext), {kUsage}), kParseFailed));
    // The output path was given, yet the run ends before the file is created.
    EXPECT_FALSE(box.exists("out.txt"));
}

TEST(InputErrors, AnOptionThatDoesNotExistIsTheInputPathAndGetsTheUsage)
{
    ParvelSandbox box;
    ParvelRun run = box.run({"-h"});
    EXPECT_EQ(run.exitCode, 1);
    // The same three parts as for a missing file, since "-h" is simply a path that does not open.
    EXPECT_EQ(run.errLines(), concat(concat(report("Cannot open input file -h", kNoContext), {kUsage}), kParseFailed));
}

TEST(InputErrors, AnUnknownWordBeforeTheInputLeavesTheInputFileAlone)
{
    // The word is taken as the input path and in.pv as the output file; the
    // missing input ends the run before in.pv could be truncated.
    ParvelSandbox box;
    box.write("in.pv", problemText("bit_choice.pv"));
    ParvelRun run = box.run({"-foo", "in.pv"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errLines()[0], "Error: Cannot open input file -foo");
    // Comparing the full text shows any truncation or rewrite of the file that stood in the output
    // position.
    EXPECT_EQ(box.read("in.pv"), problemText("bit_choice.pv"));
}

TEST(InputErrors, ASyntaxErrorEndsTheRunWithoutStatistics)
{
    ParvelSandbox box;
    // One binary operator is accepted without parentheses, so the second '+' is the unexpected
    // one. The leading comment line of the source is what the report must quote as its context.
    ParvelRun run = solveText(box, "// sum: of three\nFilter F { f(int a, !int o) { o = a + a + a; } }\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errLines(), concat(report("syntax error, unexpected '+', expecting '?' or ';'",
                                            kNoContext + "// sum: of three"),
                                     kParseFailed));
    EXPECT_FALSE(hasStatistics(run.out));
    EXPECT_FALSE(box.exists("out.txt"));
}

TEST(InputErrors, AFatalScannerErrorEndsTheRunWithTwo)
{
    ParvelSandbox box;
    // The run of 8192 blanks is matched as one token, which reaches the scanner's buffer limit.
    ParvelRun run = solveText(box, "Filter F {" + std::string(8192, ' ') + "}\n");
    EXPECT_EQ(run.exitCode, 2);
    // The scanner ends the process itself: there is no "Error: " report, no context line and no
    // kParseFailed, and the exit code is 2 rather than 1.
    EXPECT_EQ(run.errLines(), std::vector<std::string>{"token too large, exceeds YYLMAX"});
    EXPECT_FALSE(hasStatistics(run.out));
}

TEST(ProblemErrors, AMissingSpecEndsTheWalkWithOne)
{
    ParvelSandbox box;
    // The Parvel names a spec, "nowhere", that the filter does not define, so parsing succeeds and
    // the walk finds the gap.
    ParvelRun run = solveText(box, "Filter F { nowhereParvel PARVELS nowhere(bit a, !bit o) { o = <h>; } }\n");
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    const std::vector<std::string> lines = run.outLines();
    const int processing = indexOf(lines, "PROCESSING PARVEL nowhere");
    ASSERT_NE(processing, -1);
    // This message goes to stdout, right below the line that announces the Parvel, and not to
    // stderr like the reports above.
    EXPECT_EQ(lines[processing + 1],
              "There is no function named nowhere make sure it is not a parvel. Parvels can't be specs. ");
    // The exit code is 1 as for the other early errors, but here the statistics are still printed.
    EXPECT_TRUE(endsWithStatistics(lines));
    EXPECT_EQ(box.read("out.txt"), "");
}

// Parameter lists of a spec and its Parvel that do not fit.
class MismatchedParameters : public ::testing::TestWithParam<const char*> {};

TEST_P(MismatchedParameters, EndTheRunWithOneWithoutStatistics)
{
    ParvelSandbox box;
    // The spec is fixed with two inputs and one output, and the parameter supplies the Parvel that
    // is meant to match it.
    ParvelRun run = solveText(box, std::string("Filter F {\n  spec(bit a, bit b, !bit o) { o = a & b; }\n") +
                                       GetParam() + "\n}\n");
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_EQ(run.errLines(),
              concat(report("The number of inputs in the spec and parvel must match", kWalkContext), kSolveFailed));
    EXPECT_FALSE(hasStatistics(run.out));
    EXPECT_EQ(box.read("out.txt"), "");
}

// The first Parvel drops an input. The second keeps both inputs and adds an output, p, yet it must
// get the same message about the number of inputs.
INSTANTIATE_TEST_SUITE_P(Lists, MismatchedParameters,
                         ::testing::Values("  fewerInputs PARVELS spec(bit a, !bit o) { o = a & <h>; }",
                                           "  moreOutputs PARVELS spec(bit a, bit b, !bit o, !bit p) "
                                           "{ o = a & b; p = <h>; }"));

// Output files that cannot be opened or written: the control values would
// be lost.
struct OutputFile {
    // Passed as the output argument, either relative to the sandbox or absolute.
    const char* path;
    // The text after "Error: " in the report.
    const char* message;
};

// GoogleTest finds this overload by argument lookup and prints the path instead of the raw bytes
// of the struct.
void PrintTo(const OutputFile& file, std::ostream* out)
{
    *out << file.path;
}

class OutputFileError : public ::testing::TestWithParam<OutputFile> {};

TEST_P(OutputFileError, EndsTheRunWithOne)
{
    ParvelSandbox box;
    box.write("in.pv", problemText("bit_choice.pv"));
    ParvelRun run = box.run({"in.pv", GetParam().path});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errLines(), concat(report(GetParam().message, kWalkContext), kSolveFailed));
    EXPECT_FALSE(hasStatistics(run.out));
}

// The first path fails at the open, as its folders do not exist. Linux lets /dev/full be opened
// but fails writes to it for lack of space, so the second case reaches the error for a failed
// write.
INSTANTIATE_TEST_SUITE_P(Paths, OutputFileError,
                         ::testing::Values(OutputFile{"no/such/dir/out.txt",
                                                      "Cannot open output file no/such/dir/out.txt"},
                                           OutputFile{"/dev/full", "Cannot write output file /dev/full"}));

TEST(OutputErrors, TheTwoQbfFormWithoutAnAbcCheckerIsRefused)
{
    ParvelSandbox box;
    // The order of the options matters: -verif comes after -output2QBF and replaces the checker
    // that the form depends on.
    ParvelRun run = solve(box, "bit_choice.pv", {"-output2QBF", "-verif", "MINI"});
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_EQ(run.errLines(),
              concat(report("-output2QBF needs an ABC checker; a later -verif names another kind", kWalkContext),
                     kSolveFailed));
    // The refusal must come before the 2QBF file is created.
    EXPECT_FALSE(box.exists("conj_2qbf.blif"));
}

TEST(SolvingErrors, ABasicErrorWhileSolvingEndsWithThreeAndNoControls)
{
    // A checkpoint record of no known kind: the replay fails while solving.
    ParvelSandbox box;
    // The records used elsewhere in these tests start with 'f' or 'c'. The file name is the
    // -restore prefix, an underscore and the name of the spec.
    box.write("ck_conj", "q1\n");
    ParvelRun run = solve(box, "bit_choice.pv", {"-restore", "ck"});
    EXPECT_EQ(run.exitCode, 3) << run.out << run.err;
    // Finding the text at position 0 is a prefix test, so the rest of the message may vary.
    EXPECT_EQ(run.errLines()[0].rfind("Error: CORRUPTED FILE", 0), 0u) << run.err;
    const std::vector<std::string> lines = run.outLines();
    // The index below is unsigned and would wrap around on a shorter output.
    ASSERT_GE(lines.size(), 9u);
    // The statistics take the last 8 lines, so the ninth from the end is the last line printed
    // before them.
    EXPECT_EQ(lines[lines.size() - 9], "ERROR: conj");
    EXPECT_TRUE(endsWithStatistics(lines));
    EXPECT_EQ(box.read("out.txt"), "");
}

TEST(SolvingErrors, ControlsWiderThanTwelveBitsCannotBeEncoded)
{
    ParvelSandbox box;
    ParvelRun run = solve(box, "operators.pv", {"-overrideCtrls", "13"});
    EXPECT_EQ(run.exitCode, 3) << run.out << run.err;
    EXPECT_EQ(run.errLines()[0], "Error: This is out of range");
    // An exception while solving is announced as "ERROR: name". A back end that gives no decision
    // prints "ERROR name: code" instead.
    EXPECT_NE(indexOf(run.outLines(), "ERROR: product"), -1) << run.out;
    EXPECT_EQ(box.read("out.txt"), "");
}

// A hole wider than an integer ends the Parvel as one too wide for the
// encoder does, before anything is sized for its bits: no memory grows with
// the width.
class HoleWiderThanAnInteger : public ::testing::TestWithParam<const char*> {};

TEST_P(HoleWiderThanAnInteger, IsOutOfRangeWithLittleMemory)
{
    ParvelSandbox box;
    // The parameter completes the hole, so "33" gives "o = x + <k 33>;".
    ParvelRun run = solveText(box, std::string("Filter F {\n"
                                               "  plusThree(int x, !int o) { o = x + 3; }\n"
                                               "  plusThreeParvel PARVELS plusThree(int x, !int o) { o = x + <k ") +
                                       GetParam() + ">; }\n}\n");
    EXPECT_EQ(run.exitCode, 3) << run.out << run.err;
    EXPECT_EQ(run.errLines()[0], "Error: This is out of range");
    const std::vector<std::string> lines = run.outLines();
    EXPECT_NE(indexOf(lines, "ERROR: plusThree"), -1) << run.out;
    // Asserted rather than expected, since the lines below index from the end of the output.
    ASSERT_TRUE(endsWithStatistics(lines)) << run.out;
    const std::string resident = "Max resident mem (bytes): ";
    // Checking the prefix first ensures that what is cut off after it is the number.
    ASSERT_EQ(lines[lines.size() - 2].rfind(resident, 0), 0u);
    // The limit is 400 MiB, 419430400 bytes. Even one byte for each bit of the widest hole,
    // 2147483647, would take about 2 GiB and exceed it.
    EXPECT_LT(std::stoll(lines[lines.size() - 2].substr(resident.size())), 400LL << 20);
    EXPECT_EQ(box.read("out.txt"), "");
}

// 13 fits an integer but not the encoder, 33 is just past a 32-bit integer, and the last is the
// largest value a 32-bit int can hold.
INSTANTIATE_TEST_SUITE_P(Widths, HoleWiderThanAnInteger, ::testing::Values("13", "33", "10000000", "2147483647"));

TEST(SolvingErrors, AnUndeterminedBackEndEndsWithItsCodePlusTwo)
{
    // ABC's SAT check stops at its conflict limit.
    ParvelSandbox box;
    ParvelRun run = solve(box, "operators.pv", {"-synth", "ABCLIGHT", "-verif", "ABCLIGHT", "-timeout", "1"});
    // The printed code is 0, UNDETERMINED, and the exit code adds 2, so an undecided run is not
    // mistaken for a success.
    EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
    EXPECT_NE(indexOf(run.outLines(), "ERROR product: 0  UNDETERMINED"), -1) << run.out;
    EXPECT_TRUE(endsWithStatistics(run.outLines()));
    EXPECT_EQ(box.read("out.txt"), "");
}

// A back end of parvel_forced_results that answers every solve with a
// result that decides nothing. The checker's answer ends the Parvel with a
// candidate in hand, which is not written either.
struct UndecidedSolve {
    // Names the solver to force: the spec's name followed by _find or _check.
    const char* backEnd;
    SolverResult result;
    // The whole line expected just above the statistics.
    const char* report;
    int exitCode;
};

void PrintTo(const UndecidedSolve& solve, std::ostream* out)
{
    *out << solve.backEnd << " answers " << solve.result;
}

class UndecidedBackEnd : public ::testing::TestWithParam<UndecidedSolve> {};

TEST_P(UndecidedBackEnd, EndsWithItsCodePlusTwoAndNoControls)
{
    ParvelSandbox box;
    // Only this executable obeys the variable set below; the standard one ignores it.
    box.program = PARVEL_FORCED_RESULTS_BINARY;
    // For MEM_OUT in the finder this yields "PARVEL_FORCED_RESULT=conj_find=4".
    box.environment = {"PARVEL_FORCED_RESULT=" + std::string(GetParam().backEnd) + "=" +
                       std::to_string(GetParam().result)};
    ParvelRun run = solve(box, "bit_choice.pv");
    EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.out << run.err;
    const std::vector<std::string> lines = run.outLines();
    ASSERT_GE(lines.size(), 9u) << run.out;
    EXPECT_EQ(lines[lines.size() - 9], GetParam().report) << run.out;
    EXPECT_TRUE(endsWithStatistics(lines));
    // An undecided result is an answer and not an exception, so it is reported on stdout alone.
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(box.read("out.txt"), "");
}

// Each exit code is the printed code plus 2, for example 4 for MEM_OUT gives 6. TIME_LIMIT shares
// the word UNDETERMINED with code 0, so only the numbers, 3 and 5, tell the two apart.
INSTANTIATE_TEST_SUITE_P(Results, UndecidedBackEnd,
                         ::testing::Values(UndecidedSolve{"conj_find", UNDETERMINED, "ERROR conj: 0  UNDETERMINED", 2},
                                           UndecidedSolve{"conj_find", TIME_LIMIT, "ERROR conj: 3  UNDETERMINED", 5},
                                           UndecidedSolve{"conj_find", MEM_OUT, "ERROR conj: 4  MEM_OUT", 6},
                                           UndecidedSolve{"conj_find", ABORTED, "ERROR conj: 5  ABORTED", 7},
                                           UndecidedSolve{"conj_check", ABORTED, "ERROR conj: 5  ABORTED", 7}),
                         [](const ::testing::TestParamInfo<UndecidedSolve>& info) {
                             // GoogleTest needs distinct names. The back end alone repeats, and so
                             // does exit code 7, but the pair is unique.
                             return std::string(info.param.backEnd) + "_exit" + std::to_string(info.param.exitCode);
                         });

TEST(SolvingErrors, ParvelItselfReadsNoForcedResult)
{
    ParvelSandbox box;
    // Value 4 would end the other executable with 6, so an exit code of 0 here shows that the
    // variable had no effect.
    box.environment = {"PARVEL_FORCED_RESULT=conj_find=4"};
    ParvelRun run = solve(box, "bit_choice.pv");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(controlsAreCorrect(problemText("bit_choice.pv"), box.read("out.txt")));
}

TEST(SolvingErrors, OnlyAbcBackEndsGetTheTimeout)
{
    ParvelSandbox box;
    ParvelRun run = solve(box, "bit_choice.pv", {"-synth", "ABC", "-timeout", "100"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    // Only -synth is set to ABC and the checker keeps its default. A second line would mean that
    // the timeout also went to the other back end.
    int limits = 0;
    for (const std::string& line : run.outLines())
        limits += line == " set timeout to 100";
    EXPECT_EQ(limits, 1);
    EXPECT_TRUE(controlsAreCorrect(problemText("bit_choice.pv"), box.read("out.txt")));
}

TEST(SolvingErrors, AMissingCheckpointFileToRestoreWarnsAndSolvesAfresh)
{
    ParvelSandbox box;
    ParvelRun run = solve(box, "bit_choice.pv", {"-restore", "none"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(indexOf(run.outLines(), "restoring from none_conj"), -1) << run.out;
    // The missing file is only a warning: the exit code stays 0 and the controls are still checked
    // for correctness.
    EXPECT_NE(run.err.find("cannot open the checkpoint file none_conj"), std::string::npos) << run.err;
    EXPECT_TRUE(controlsAreCorrect(problemText("bit_choice.pv"), box.read("out.txt")));
}

// A command line without an input file or without an option's value.
struct CommandLine {
    std::vector<std::string> arguments;
    const char* message;
};

// The command line as typed.
void PrintTo(const CommandLine& line, std::ostream* out)
{
    *out << "parvel";
    // The blank comes before each argument, so an empty list prints just "parvel".
    for (const std::string& argument : line.arguments)
        *out << ' ' << argument;
}

class CommandLineError : public ::testing::TestWithParam<CommandLine> {};

TEST_P(CommandLineError, IsAnUnusualTerminationWithZeroPhaseTimes)
{
    ParvelSandbox box;
    // No problem file is written to the sandbox, so these errors must come from the arguments
    // alone, before any file is opened.
    ParvelRun run = box.run(GetParam().arguments);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.errLines(), concat(report(GetParam().message, kNoContext), {"Unusual Termination."}));
    EXPECT_TRUE(endsWithStatistics(run.outLines(), true)) << run.out;
    // Eight lines are the statistics and nothing else; even the line that announces the input file
    // is absent.
    EXPECT_EQ(run.outLines().size(), 8u) << run.out;
}

// Names placed ahead of the last option do not count as the input, hence the second case. In the
// third, the option's missing value is what gets reported.
INSTANTIATE_TEST_SUITE_P(Lines, CommandLineError,
                         ::testing::Values(CommandLine{{}, "No input file specified"},
                                           CommandLine{{"in.pv", "out.txt", "-showDAG"}, "No input file specified"},
                                           CommandLine{{"in.pv", "-olevel"}, "-olevel needs an extra parameter"},
                                           CommandLine{{"-restore"}, "-restore needs an extra parameter"},
                                           // A width option beyond an integer would widen for ever.
                                           CommandLine{{"-overrideInputs", "100000000", "in.pv"},
                                                       "-overrideInputs takes at most 32 bits, the width of an "
                                                       "integer, not 100000000"}));

}  // namespace
