// The executable, blocked opening a FIFO (its input, or the checkpoint it
// restores from), receives a signal.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>

#include "E2eExpect.h"
#include "ParvelRunner.h"

namespace {

// One case: the signal to send, its name for test titles, and the line expected on standard error.
struct Signal {
    int number;
    const char* name;
    const char* message;
};

// GoogleTest calls this to show a parameter by name instead of as raw bytes.
void PrintTo(const Signal& signal, std::ostream* out)
{
    *out << signal.name;
}

class SignalWhileLoading : public ::testing::TestWithParam<Signal> {};

TEST_P(SignalWhileLoading, PrintsItsMessageAndTheStatisticsAndEndsWithThree)
{
    ParvelSandbox box;
    // Opening a FIFO for reading blocks until a writer opens it. The test never does, so the run
    // stays in the open until the signal arrives.
    ASSERT_EQ(mkfifo(box.path("in.pv").c_str(), 0600), 0);
    pid_t pid = box.start({"in.pv", "out.txt"});
    ASSERT_TRUE(box.waitForOutput("Reading PARVEL Program in File in.pv\n", 20));
    // The awaited line does not prove that the open has been entered; the pause gives the run time
    // to block there.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    const auto sent = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(pid, GetParam().number), 0);
    ParvelRun run = box.finish(pid, 10);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();

    // An exit code means that the run handled the signal and ended by itself; death by the signal
    // would leave -1 here.
    EXPECT_EQ(run.exitCode, 3) << "signal " << run.signal;
    EXPECT_LT(seconds, 2.0);
    EXPECT_EQ(run.err, std::string(GetParam().message) + "\n");
    const std::vector<std::string> lines = run.outLines();
    // The reading line plus the eight lines of statistics.
    EXPECT_EQ(lines.size(), 9u) << run.out;
    EXPECT_EQ(lines[0], "Reading PARVEL Program in File in.pv");
    EXPECT_TRUE(e2e::endsWithStatistics(lines, true)) << run.out;
    // Values start at column 26, the length of a padded label such as "Total elapsed time (ms):
    // ".
    EXPECT_NE(lines.back().substr(26), "0");
    EXPECT_NE(lines[lines.size() - 6], "Total elapsed time (ms):  0");
}

TEST(SignalWhileSolving, LeavesTheSolutionTimeAtZero)
{
    // The checkpoint to restore from is a FIFO: the run blocks opening it
    // after the input has been read, while the Parvel is being solved.
    ParvelSandbox box;
    box.write("in.pv", problemText("bit_choice.pv"));
    // The prefix ck given to -restore and the name conj make up the file name ck_conj.
    ASSERT_EQ(mkfifo(box.path("ck_conj").c_str(), 0600), 0);
    pid_t pid = box.start({"-restore", "ck", "in.pv", "out.txt"});
    ASSERT_TRUE(box.waitForOutput("restoring from ck_conj\n", 20));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(kill(pid, SIGINT), 0);
    ParvelRun run = box.finish(pid, 10);

    EXPECT_EQ(run.exitCode, 3) << "signal " << run.signal;
    EXPECT_EQ(run.err, "I've been killed.\n");
    const std::vector<std::string> lines = run.outLines();
    ASSERT_TRUE(e2e::endsWithStatistics(lines)) << run.out;
    // Ninth from the end is the line just above the statistics, so nothing was printed between the
    // restore and the signal.
    EXPECT_EQ(lines[lines.size() - 9], "restoring from ck_conj");
    // The solve was cut short, so its time is still zero, while model building had finished and
    // must show a time.
    EXPECT_EQ(lines[lines.size() - 4], "Solution time (ms):       0");
    EXPECT_NE(lines[lines.size() - 5], "Model building time (ms): 0");
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Signals, SignalWhileLoading,
                         ::testing::Values(Signal{SIGINT, "SIGINT", "I've been killed."},
                                           Signal{SIGTERM, "SIGTERM", "I've been terminated."},
                                           Signal{SIGABRT, "SIGABRT", "Someone threw a C-style assertion."}),
                         [](const ::testing::TestParamInfo<Signal>& info) { return std::string(info.param.name); });

}  // namespace
