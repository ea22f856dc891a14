// Runs of the executable whose answers must not depend on the order of the
// functions in the file.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "E2eExpect.h"
#include "ParvelRunner.h"
#include "SolutionChecker.h"

namespace {

using e2e::solve;

const char* const kBackEnds[] = {"MINI", "ZCHAFF", "ABC", "ABCLIGHT"};

struct SolvedSpecCall {
    const char* problem;
    const char* controls;  // in file order
};

void PrintTo(const SolvedSpecCall& call, std::ostream* out)
{
    *out << call.problem;
}

class SolvedSpecStaysCallable : public ::testing::TestWithParam<SolvedSpecCall> {};

// A spec solved earlier in the walk is still the function that later
// Parvels, their specs and the functions they call reach through calls.
TEST_P(SolvedSpecStaysCallable, WithEveryPairOfBackEnds)
{
    for (const char* synth : kBackEnds)
        for (const char* verif : kBackEnds) {
            ParvelSandbox box;
            ParvelRun run = solve(box, GetParam().problem, {"-synth", synth, "-verif", verif});
            ASSERT_EQ(run.exitCode, 0) << synth << " " << verif << "\n" << run.out << run.err;
            EXPECT_EQ(box.read("out.txt"), GetParam().controls) << synth << " " << verif;
            EXPECT_TRUE(controlsAreCorrect(problemText(GetParam().problem), box.read("out.txt")))
                << synth << " " << verif;
        }
}

// c = 1 and d = 2 in both orders; d = 1 beside inc.
INSTANTIATE_TEST_SUITE_P(
    Orders, SolvedSpecStaysCallable,
    ::testing::Values(
        SolvedSpecCall{"spec_called_after_its_parvel.pv", "c_0\t1\nc_1\t-1\nd_0\t-1\nd_1\t1\nd_2\t-1\n"},
        SolvedSpecCall{"spec_called_before_its_parvel.pv", "d_0\t-1\nd_1\t1\nd_2\t-1\nc_0\t1\nc_1\t-1\n"},
        SolvedSpecCall{"parvel_calls_a_solved_spec.pv", "c_0\t1\nc_1\t-1\nd_0\t1\nd_1\t-1\nd_2\t-1\n"}),
    e2e::problemName<SolvedSpecCall>);

}  // namespace
