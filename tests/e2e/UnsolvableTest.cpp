// Runs of the executable on problems that no control values solve, and on
// candidates that are wrong on every input: an assertion that can never
// hold is an answer of the solver, never an error.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "E2eExpect.h"
#include "ParvelRunner.h"
#include "SolutionChecker.h"

namespace {

using e2e::endsWithStatistics;
using e2e::indexOf;
using e2e::solve;

// A failed run: the find failed, the bad controls were written (one line
// per control bit, 1, -1 or 0 when no candidate was ever found) and the
// run ended with 1 and the statistics block.
::testing::AssertionResult endedAsAFailure(const ParvelRun& run, const std::string& outputFile,
                                           const std::string& control)
{
    const std::vector<std::string> lines = run.outLines();
    const int failed = indexOf(lines, "******** FAILED ********");
    const int bad = indexOf(lines, "** Outputing bad controls");
    if (run.exitCode != 1 || failed == -1 || bad < failed)
        return ::testing::AssertionFailure() << "exit " << run.exitCode << "\n" << run.out << run.err;
    if (outputFile != control + "\t1\n" && outputFile != control + "\t-1\n" && outputFile != control + "\t0\n")
        return ::testing::AssertionFailure() << "controls: " << outputFile;
    return endsWithStatistics(lines);
}

struct Unsolvable {
    const char* problem;
    const char* control;
};

void PrintTo(const Unsolvable& unsolvable, std::ostream* out)
{
    *out << unsolvable.problem;
}

class UnsolvableProblem : public ::testing::TestWithParam<Unsolvable> {};

TEST_P(UnsolvableProblem, FailsWithTheControlsWrittenForEverySeed)
{
    for (int seed = 1; seed <= 8; ++seed) {
        ParvelSandbox box;
        ParvelRun run = solve(box, GetParam().problem, {"-seed", std::to_string(seed)});
        EXPECT_TRUE(endedAsAFailure(run, box.read("out.txt"), GetParam().control)) << "seed " << seed;
    }
}

TEST_P(UnsolvableProblem, FailsWithTheControlsWrittenForEveryPairOfBackEnds)
{
    for (const char* synth : {"MINI", "ZCHAFF", "ABC", "ABCLIGHT"})
        for (const char* verif : {"MINI", "ZCHAFF", "ABC", "ABCLIGHT"}) {
            ParvelSandbox box;
            ParvelRun run = solve(box, GetParam().problem, {"-synth", synth, "-verif", verif});
            EXPECT_TRUE(endedAsAFailure(run, box.read("out.txt"), GetParam().control)) << synth << " " << verif;
        }
}

INSTANTIATE_TEST_SUITE_P(Problems, UnsolvableProblem,
                         ::testing::Values(Unsolvable{"exclusive_or.pv", "h"}, Unsolvable{"below_three.pv", "k"},
                                           Unsolvable{"unsolvable.pv", "same"},
                                           Unsolvable{"always_false.pv", "keep"}),
                         e2e::problemName<Unsolvable>);

TEST(UnsolvableProblem, TheAssertionThatCanNeverHoldIsNamed)
{
    ParvelSandbox box;
    ParvelRun run = solve(box, "exclusive_or.pv", {"-seed", "1"});
    const std::vector<std::string> lines = run.errLines();
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines)
        EXPECT_EQ(line, "  UNSATISFIABLE ASSERTION The spec and parvel can not be made to be equal.");
}

TEST(UnsolvableProblem, AMiterProvedFalseBeforeSolvingFailsAtTheFirstFind)
{
    ParvelSandbox box;
    ParvelRun run = solve(box, "always_false.pv");
    EXPECT_TRUE(endedAsAFailure(run, box.read("out.txt"), "keep"));
    EXPECT_NE(indexOf(run.outLines(), " *FAILED IN 0 iterations."), -1) << run.out;
}

TEST(WrongCandidate, ACandidateWrongOnEveryInputLeadsToANewFind)
{
    // The restored candidate gives the negation of the spec: the check
    // finds a counterexample, and the next find the correct control.
    for (const char* verif : {"MINI", "ZCHAFF", "ABC", "ABCLIGHT"}) {
        ParvelSandbox box;
        box.write("ck_id", "f0\nc0\n");
        ParvelRun run = solve(box, "identity.pv", {"-restore", "ck", "-verif", verif});
        ASSERT_EQ(run.exitCode, 0) << verif << "\n" << run.out << run.err;
        EXPECT_EQ(box.read("out.txt"), "keep\t1\n") << verif;
        EXPECT_TRUE(controlsAreCorrect(problemText("identity.pv"), box.read("out.txt"))) << verif;
    }
}

}  // namespace
