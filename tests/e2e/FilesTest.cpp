// Runs of the executable around the files it reads and writes: the output
// file, checkpoint files and the files restored from.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "E2eExpect.h"
#include "ParvelRunner.h"
#include "SolutionChecker.h"

namespace {

using e2e::indexOf;
using e2e::solve;

// Waits until the file in the sandbox exists and holds at least lines
// lines.
bool waitForLines(const ParvelSandbox& box, const std::string& name, size_t lines, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (box.exists(name)) {
            const std::string text = box.read(name);
            if (size_t(std::count(text.begin(), text.end(), '\n')) >= lines)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

TEST(OutputFile, TheProblemFileIsNeverTheOutputFile)
{
    ParvelSandbox box;
    const std::string problem = problemText("bit_choice.pv");
    box.write("in.pv", problem);
    ASSERT_EQ(symlink("in.pv", box.path("link.pv").c_str()), 0);
    ASSERT_EQ(link(box.path("in.pv").c_str(), box.path("hard.pv").c_str()), 0);
    const std::vector<std::string> sameFile = {"in.pv", "./in.pv", box.path("in.pv").string(), "link.pv", "hard.pv"};
    for (const std::string& output : sameFile) {
        ParvelRun run = box.run({"in.pv", output});
        EXPECT_EQ(run.exitCode, 1) << output << "\n" << run.out << run.err;
        EXPECT_EQ(run.errLines().at(0),
                  "Error: The output file " + output + " is the problem file in.pv: refusing to overwrite it")
            << run.err;
        EXPECT_EQ(run.out.find("PROCESSING PARVEL"), std::string::npos) << output;
        EXPECT_EQ(box.read("in.pv"), problem) << output;
    }
    // Any other file is replaced.
    box.write("out.txt", "old controls\n");
    ParvelRun run = box.run({"in.pv", "out.txt"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(box.read("out.txt"), "pick\t1\n");
}

TEST(RestoreFile, OneThatCannotBeReadIsAWarningAndTheRunStartsAfresh)
{
    ParvelSandbox box;
    std::filesystem::create_directory(box.path("ck_conj"));
    ParvelRun run = solve(box, "bit_choice.pv", {"-restore", "ck"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.errLines(),
              std::vector<std::string>{"Warning: cannot open the checkpoint file ck_conj; solving from random inputs"});
    EXPECT_TRUE(controlsAreCorrect(problemText("bit_choice.pv"), box.read("out.txt")));
}

TEST(CheckpointFile, EveryParvelOfASpecHasOneOfItsOwn)
{
    const std::string problem = "checkpointed_parvels.pv";
    ParvelSandbox box;
    ParvelRun first = solve(box, problem, {"-seed", "1", "-checkpoint", "ck"});
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    const std::string answer = box.read("out.txt");
    EXPECT_EQ(answer, "k_0\t1\nk_1\t1\nk_2\t-1\nj_0\t1\nj_1\t1\npick\t1\n");
    EXPECT_TRUE(controlsAreCorrect(problemText(problem), answer));
    for (const char* file : {"ck_plusThree.1", "ck_plusThree.2", "ck_conj"})
        EXPECT_NE(indexOf(first.outLines(), std::string("checkpointing to ") + file), -1) << file;
    EXPECT_FALSE(box.exists("ck_plusThree"));
    // The control records of each file are those of its own Parvel.
    auto controlBits = [&](const std::string& file) {
        std::set<size_t> bits;
        for (const std::string& record : splitLines(box.read(file)))
            if (record[0] == 'c')
                bits.insert(record.size() - 1);
        return bits;
    };
    EXPECT_EQ(controlBits("ck_plusThree.1"), std::set<size_t>{3});
    EXPECT_EQ(controlBits("ck_plusThree.2"), std::set<size_t>{2});

    // Restored, each Parvel replays its own records and is solved again
    // without a new iteration.
    ParvelRun second = solve(box, problem, {"-seed", "1", "-restore", "ck", "-checkpoint", "again"});
    ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
    EXPECT_EQ(second.err, "");
    EXPECT_EQ(box.read("out.txt"), answer);
    int solvedAtOnce = 0;
    for (const std::string& line : second.outLines())
        solvedAtOnce += line == " *GOT THE CORRECT ANSWER IN 0 iterations.";
    EXPECT_EQ(solvedAtOnce, 3) << second.out;
    for (const char* file : {"plusThree.1", "plusThree.2", "conj"})
        EXPECT_EQ(box.read(std::string("again_") + file), box.read(std::string("ck_") + file)) << file;
}

TEST(CheckpointFile, AResumeIntoItsOwnFileNeverLeavesLessThanItFound)
{
    const std::vector<std::string> options = {"-seed", "5", "-overrideInputs", "8"};
    ParvelSandbox box;
    std::vector<std::string> first = options;
    first.insert(first.end(), {"-checkpoint", "ck"});
    ASSERT_EQ(solve(box, "widening_selection.pv", first).exitCode, 0);
    const std::string answer = box.read("out.txt");
    // Thousands of inputs before the run's own records make a replay that
    // takes long enough to be killed in the middle.
    std::vector<std::string> records = splitLines(box.read("ck_tripleSum"));
    const size_t inputBits = records.at(0).size() - 1;
    std::string text;
    for (unsigned i = 0; i < 3000; ++i) {
        std::string input = "f";
        for (size_t bit = 0; bit < inputBits; ++bit)
            input += (i * 2654435761u >> (bit + 7)) & 1 ? '1' : '0';
        text += input + "\n";
    }
    text += box.read("ck_tripleSum");
    box.write("ck_tripleSum", text);
    records = splitLines(text);

    std::vector<std::string> resume = options;
    resume.insert(resume.end(), {"-restore", "ck", "-checkpoint", "ck", "in.pv", "resumed.txt"});
    auto expectKept = [&](const std::string& when) {
        const std::vector<std::string> kept = splitLines(box.read("ck_tripleSum"));
        ASSERT_GE(kept.size(), records.size()) << when;
        EXPECT_EQ(std::vector<std::string>(kept.begin(), kept.begin() + records.size()), records) << when;
    };
    // Kills in the replay: once its new file holds that many records, still
    // fewer than the old one, whose place it has not taken. The new file
    // left behind shows where the kill landed.
    const std::string next = "ck_tripleSum.resume";
    for (size_t written : {0u, 1000u}) {
        std::filesystem::remove(box.path(next));
        const pid_t pid = box.start(resume);
        const bool reached = waitForLines(box, next, written, 60);
        kill(pid, SIGKILL);
        box.finish(pid, 60);
        ASSERT_TRUE(reached) << "no replay wrote " << written << " records";
        EXPECT_TRUE(box.exists(next)) << "the kill after " << written << " records missed the replay";
        expectKept("killed in the replay after " + std::to_string(written) + " records");
    }
    // A kill at any moment, before, during or after the replay.
    for (int millis = 0; millis <= 600; millis += 40) {
        const pid_t pid = box.start(resume);
        std::this_thread::sleep_for(std::chrono::milliseconds(millis));
        kill(pid, SIGKILL);
        box.finish(pid, 60);
        expectKept("killed after " + std::to_string(millis) + " ms");
    }
    // What is left still resumes to the answer.
    ParvelRun last = box.run(resume);
    ASSERT_EQ(last.exitCode, 0) << last.out << last.err;
    EXPECT_EQ(box.read("resumed.txt"), answer);
    EXPECT_FALSE(box.exists("ck_tripleSum.resume"));
}

}  // namespace
