// Runs of the executable with the ABC back ends: nothing is loaded from the
// working directory, and ABC's limits end a solve with the back end's own
// result instead of ending the process.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "E2eExpect.h"
#include "ParvelRunner.h"
#include "SolutionChecker.h"

namespace {

using e2e::solve;

TEST(AbcRuns, LoadsNoPluginFromTheWorkingDirectory)
{
    ParvelSandbox box;
    std::filesystem::copy_file(PARVEL_ABC_PLUGIN, box.path("libabc_marker.so"));
    ParvelRun run = solve(box, "bit_choice.pv", {"-synth", "ABC", "-verif", "ABC"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_FALSE(box.exists("plugin-loaded"));
    EXPECT_EQ(run.out.find("ABC library"), std::string::npos) << run.out;
    EXPECT_TRUE(controlsAreCorrect(problemText("bit_choice.pv"), box.read("out.txt")));
}

// The finder's comparison of the two nine-bit holes becomes one clause of
// more than 131000 literals in ABC's SAT solver, beyond a page of its
// clause memory as ABC ships it.
TEST(AbcRuns, AClauseLongerThanAShippedClausePageIsSolved)
{
    const std::vector<std::vector<std::string>> backEnds = {
        {"-synth", "ABC", "-verif", "ABC"},
        {"-synth", "ABC"},
        {"-verif", "ABC"},
    };
    for (const std::vector<std::string>& options : backEnds) {
        ParvelSandbox box;
        ParvelRun run = solve(box, "wide_holes.pv", options);
        ASSERT_EQ(run.exitCode, 0) << options[1] << run.out << run.err;
        EXPECT_EQ(run.err, "") << options[1];
        EXPECT_TRUE(controlsAreCorrect(problemText("wide_holes.pv"), box.read("out.txt"))) << options[1];
    }
}

}  // namespace
