// Checkpoint files under faults other than a kill: writes that fail, a
// restore at other input widths, records cut short, and checkpoint names
// where the file or the new file of a resume cannot be had.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "E2eExpect.h"
#include "ParvelRunner.h"
#include "SolutionChecker.h"

namespace {

using e2e::indexOf;
using e2e::solve;
using e2e::solveText;

// The text of a file of the source tree, by its path there.
std::string sourceText(const std::string& name)
{
    std::ifstream in(std::filesystem::path(PARVEL_SOURCE_DIR) / name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The whole lines at the start of text that fit in limit bytes.
std::string wholeLinesWithin(const std::string& text, size_t limit)
{
    size_t end = 0;
    for (size_t next; (next = text.find('\n', end)) != std::string::npos && next < limit;)
        end = next + 1;
    return text.substr(0, end);
}

std::string noCheckpoints(const std::string& problem)
{
    return "Warning: " + problem + "; the run goes on without checkpoints";
}

TEST(CheckpointFaults, AWriteThatFailsIsAWarningAndTheFileStillRestores)
{
    // The widening run writes some 120 bytes of records; the limit stops
    // the checkpoint inside one of them, and leaves room for the output.
    const std::string problem = "widening_selection.pv";
    const std::vector<std::string> options = {"-seed", "5", "-overrideInputs", "8"};
    auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), options.begin(), options.end());
        return more;
    };
    const long limit = 50;
    ParvelSandbox box;
    ParvelRun whole = solve(box, problem, with({"-checkpoint", "whole"}));
    ASSERT_EQ(whole.exitCode, 0) << whole.out << whole.err;
    const std::string records = box.read("whole_tripleSum");
    ASSERT_GT(records.size(), size_t(2 * limit));
    ASSERT_NE(records[limit - 1], '\n');

    box.fileSizeLimit = limit;
    ParvelRun cut = solve(box, problem, with({"-checkpoint", "ck"}));
    EXPECT_EQ(cut.exitCode, 0) << cut.out << cut.err;
    EXPECT_EQ(cut.errLines(), std::vector<std::string>{noCheckpoints(
                                  "cannot write the checkpoint file ck_tripleSum: File too large")});
    EXPECT_TRUE(controlsAreCorrect(problemText(problem), box.read("out.txt"), options));
    // The records that fit, each whole.
    const std::string kept = box.read("ck_tripleSum");
    EXPECT_EQ(kept, wholeLinesWithin(records, size_t(limit)));
    ASSERT_FALSE(kept.empty());

    box.fileSizeLimit = 0;
    ParvelRun restored = solve(box, problem, with({"-restore", "ck"}));
    EXPECT_EQ(restored.exitCode, 0) << restored.out << restored.err;
    EXPECT_EQ(restored.err, "");
    EXPECT_NE(indexOf(restored.outLines(), " Read " + splitLines(kept).back()), -1) << restored.out;
    EXPECT_TRUE(controlsAreCorrect(problemText(problem), box.read("out.txt"), options));

    // A resume into the whole file stops at the limit too: its new file
    // goes, and the old one stays as it was.
    box.write("ck_tripleSum", records);
    box.fileSizeLimit = limit;
    ParvelRun resumed = solve(box, problem, with({"-restore", "ck", "-checkpoint", "ck"}));
    EXPECT_EQ(resumed.exitCode, 0) << resumed.out << resumed.err;
    EXPECT_EQ(resumed.errLines(),
              std::vector<std::string>{noCheckpoints("cannot write the checkpoint file ck_tripleSum.resume: File too "
                                                     "large; ck_tripleSum stays as it was")});
    EXPECT_TRUE(controlsAreCorrect(problemText(problem), box.read("out.txt"), options));
    EXPECT_EQ(box.read("ck_tripleSum"), records);
    EXPECT_FALSE(box.exists("ck_tripleSum.resume"));
}

TEST(CheckpointFaults, ARestoreWidensTheInputsNoFurtherThanItsOwnOverrideInputs)
{
    ParvelSandbox box;
    // At eight bits x reaches 32 and no constant is right.
    ParvelRun wide = solve(box, "below_32.pv", {"-overrideInputs", "8", "-checkpoint", "ck"});
    EXPECT_EQ(wide.exitCode, 1) << wide.out << wide.err;
    ParvelRun narrow = solve(box, "below_32.pv", {"-restore", "ck"});
    EXPECT_EQ(narrow.exitCode, 0) << narrow.out << narrow.err;
    EXPECT_EQ(narrow.errLines(), std::vector<std::string>{"Warning: the checkpoint file ck_below32 widens x__S to 6 "
                                                          "bits, beyond -overrideInputs 5; the replay ends at that "
                                                          "record"});
    EXPECT_EQ(indexOf(narrow.outLines(), " Read rx__S:6"), -1) << narrow.out;
    EXPECT_EQ(box.read("out.txt"), "b\t1\n");
    EXPECT_TRUE(controlsAreCorrect(problemText("below_32.pv"), box.read("out.txt")));

    // A width no run of the default width writes, though one of 32 bits.
    const std::string widening = sourceText("examples/widening.pv");
    box.write("hand_belowTen", "f01\nc1111\nrx__S:13\n");
    ParvelRun handMade = solveText(box, widening, {"-restore", "hand"});
    EXPECT_EQ(handMade.exitCode, 0) << handMade.out << handMade.err;
    EXPECT_EQ(handMade.errLines(), std::vector<std::string>{"Warning: the checkpoint file hand_belowTen widens x__S "
                                                            "to 13 bits, beyond -overrideInputs 5; the replay ends "
                                                            "at that record"});
    EXPECT_TRUE(controlsAreCorrect(widening, box.read("out.txt")));
}

TEST(CheckpointFaults, ARecordCutShortIsReportedWithTheCharactersReadOnly)
{
    struct Case { const char* records; const char* report; } cases[] = {
        {"f1\n", "Error: CORRUPTED FILE f 1 of 2  \n"},
        {"f11\nc\n", "Error: CORRUPTED FILE c 0 of 1  \n"},
    };
    for (const Case& c : cases) {
        ParvelSandbox box;
        box.write("ck_conj", c.records);
        ParvelRun run = solve(box, "bit_choice.pv", {"-restore", "ck"});
        EXPECT_EQ(run.exitCode, 3) << run.out << run.err;
        EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), c.report) << c.records;
    }
}

TEST(CheckpointFaults, AFileThatCannotBeOpenedGetsAWarningAndNoCheckpointLine)
{
    ParvelSandbox box;
    ParvelRun run = solve(box, "bit_choice.pv", {"-checkpoint", "missing/ck"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.errLines(), std::vector<std::string>{noCheckpoints(
                                  "cannot open the checkpoint file missing/ck_conj: No such file or directory")});
    for (const std::string& line : run.outLines())
        EXPECT_EQ(line.rfind("checkpointing to", 0), std::string::npos) << line;
    EXPECT_TRUE(controlsAreCorrect(problemText("bit_choice.pv"), box.read("out.txt")));
}

TEST(CheckpointFaults, AResumeThroughASymbolicLinkReplacesTheFileAndKeepsTheLink)
{
    ParvelSandbox box;
    ASSERT_EQ(symlink("kept_small", box.path("ck_small").c_str()), 0);
    ParvelRun first = solve(box, "threshold.pv", {"-checkpoint", "ck"});
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    const std::string records = box.read("kept_small");
    ASSERT_FALSE(records.empty());

    ParvelRun resumed = solve(box, "threshold.pv", {"-checkpoint", "ck", "-restore", "ck"});
    EXPECT_EQ(resumed.exitCode, 0) << resumed.out << resumed.err;
    EXPECT_EQ(resumed.err, "");
    EXPECT_TRUE(controlsAreCorrect(problemText("threshold.pv"), box.read("out.txt")));
    ASSERT_TRUE(std::filesystem::is_symlink(box.path("ck_small")));
    EXPECT_EQ(std::filesystem::read_symlink(box.path("ck_small")), "kept_small");
    EXPECT_EQ(box.read("kept_small"), records);
    EXPECT_FALSE(box.exists("kept_small.resume"));
    EXPECT_FALSE(box.exists("ck_small.resume"));
}

TEST(CheckpointFaults, WhereTheNewFileOfAResumeCannotBeMadeTheRunSolvesWithoutCheckpoints)
{
    // The checkpoint file's name has 251 characters, its ".resume" more
    // than a name may have. (A folder that may not be written gives the
    // same, but not to root, which may write anywhere.)
    const std::string prefix(245, 'p');
    const std::string file = prefix + "_small";
    ParvelSandbox box;
    ParvelRun first = solve(box, "threshold.pv", {"-checkpoint", prefix});
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    const std::string records = box.read(file);

    ParvelRun resumed = solve(box, "threshold.pv", {"-checkpoint", prefix, "-restore", prefix});
    EXPECT_EQ(resumed.exitCode, 0) << resumed.out << resumed.err;
    EXPECT_EQ(resumed.errLines(), std::vector<std::string>{noCheckpoints(
                                      "cannot open the checkpoint file " + file + ".resume: File name too long")});
    // The file was had when checkpointing started, before the restore that
    // wants the new file; no line announces a checkpoint after that.
    const std::vector<std::string> lines = resumed.outLines();
    int announced = 0;
    for (const std::string& line : lines)
        announced += line.rfind("checkpointing to", 0) == 0;
    EXPECT_EQ(announced, 1) << resumed.out;
    EXPECT_LT(indexOf(lines, "checkpointing to " + file), indexOf(lines, "restoring from " + file)) << resumed.out;
    EXPECT_TRUE(controlsAreCorrect(problemText("threshold.pv"), box.read("out.txt")));
    EXPECT_EQ(box.read(file), records);
}

}  // namespace
