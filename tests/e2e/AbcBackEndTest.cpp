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

}  // namespace
