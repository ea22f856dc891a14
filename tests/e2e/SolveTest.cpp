// Runs of the executable that solve problems, checked line by line and by
// evaluating the control values found.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "E2eExpect.h"
#include "ParvelRunner.h"
#include "SolutionChecker.h"

namespace {

using e2e::endsWithStatistics;
using e2e::indexOf;
using e2e::solve;
using e2e::solveText;

TEST(DefaultRun, PrintsEveryStageInOrderAndWritesTheControls)
{
    ParvelSandbox box;
    ParvelRun run = solve(box, "bit_choice.pv");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines = run.outLines();
    const std::vector<std::string> opening = {
        "Reading PARVEL Program in File in.pv",
        "Initializing scanner",
        "CREATING conj",
        "conjParvel PARVELS conj",
        "End of File",
        "PROCESSING PARVEL conj",
        "conj_find = MINI",
        "conj_check = MINI",
        "Random seeds = 1",
    };
    ASSERT_GE(lines.size(), opening.size() + 10);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + opening.size()), opening);
    // The loop's closing lines, then the statistics block.
    const size_t end = lines.size() - 8;
    const std::string got = " *GOT THE CORRECT ANSWER IN ";
    const std::string& gotLine = lines[end - 2];
    ASSERT_EQ(gotLine.rfind(got, 0), 0u) << gotLine;
    EXPECT_EQ(gotLine.substr(gotLine.size() - 12), " iterations.");
    EXPECT_TRUE(e2e::isDecimal(gotLine.substr(got.size(), gotLine.size() - 12 - got.size()))) << gotLine;
    EXPECT_EQ(lines[end - 1].rfind(" *FIND TIME ", 0), 0u) << lines[end - 1];
    EXPECT_TRUE(endsWithStatistics(lines));
    EXPECT_EQ(box.read("out.txt"), "pick\t1\n");
    EXPECT_TRUE(controlsAreCorrect(problemText("bit_choice.pv"), box.read("out.txt")));
}

TEST(DefaultRun, WithoutAnOutputFileWritesTheControlsNowhere)
{
    ParvelSandbox box;
    box.write("in.pv", problemText("bit_choice.pv"));
    // The executable is started directly with the input name as its sole argument; solve is not
    // used because its runs leave an out.txt. The missing output name must neither stop the solve
    // nor change the exit code.
    ParvelRun run = box.run({"in.pv"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(indexOf(run.outLines(), "PROCESSING PARVEL conj"), -1);
}

TEST(DefaultRun, AnInputWithoutParvelsSolvesNothing)
{
    ParvelSandbox box;
    ParvelRun run = solveText(box, "// nothing to solve: only a function\nFilter F { f(bit a, !bit o) { o = a; } }\n");
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.out.find("PROCESSING PARVEL"), std::string::npos);
    // The output file must exist even though nothing is solved. Existence is checked apart from
    // the content, so a missing file is not mistaken for an empty one.
    EXPECT_TRUE(box.exists("out.txt"));
    EXPECT_EQ(box.read("out.txt"), "");
    EXPECT_TRUE(endsWithStatistics(run.outLines()));
}

// Every shipped kind of problem has one answer; it is found and it agrees
// with the spec on every input.
struct Answer {
    // Name of the problem, used both to run it and to fetch its text for the independent check of
    // the controls.
    const char* problem;
    // The whole expected text of out.txt: a line for each control bit, holding the name, a tab and
    // 1 or -1. A control of several bits has its lowest bit first, with -1 standing for 0: limit
    // as -1, 1, 1 reads 0 + 2 + 4 = 6.
    const char* controls;
};

void PrintTo(const Answer& answer, std::ostream* out)
{
    *out << answer.problem;
}

// Holds no state of its own; it only gives the TEST_P below access to its Answer.
class SolvedProblem : public ::testing::TestWithParam<Answer> {};

TEST_P(SolvedProblem, FindsTheOnlyCorrectControls)
{
    ParvelSandbox box;
    ParvelRun run = solve(box, GetParam().problem);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(endsWithStatistics(run.outLines()));
    // Two checks that fail for different reasons: the exact text pins the one answer and the order
    // of the lines, while controlsAreCorrect evaluates the values found against the problem and
    // would expose a wrong expectation in the table.
    EXPECT_EQ(box.read("out.txt"), GetParam().controls);
    EXPECT_TRUE(controlsAreCorrect(problemText(GetParam().problem), box.read("out.txt")));
}

INSTANTIATE_TEST_SUITE_P(
    Problems, SolvedProblem,
    ::testing::Values(Answer{"bit_choice.pv", "pick\t1\n"},
                      // With inputs of two bits any limit from 4 to 7 would
                      // do; only the widened inputs leave 6.
                      Answer{"threshold.pv", "limit_0\t-1\nlimit_1\t1\nlimit_2\t1\n"},
                      Answer{"operators.pv", "op_0\t-1\nop_1\t1\n"},
                      Answer{"helper_call.pv", "k_0\t1\nk_1\t1\n"},
                      // The Parvel's (b, a) are the spec's (a, b), so its
                      // b - a is the spec's a - b.
                      Answer{"swapped_names.pv", "second\t-1\n"},
                      // The surplus input named a is not the spec's a.
                      Answer{"surplus_input.pv", "useFirst\t1\n"},
                      Answer{"two_parvels.pv", "pick\t1\nc_0\t-1\nc_1\t1\n"},
                      // Holes named a and b take neither the input a nor the
                      // output b of the caller.
                      Answer{"callee_holes.pv", "a_0\t1\na_1\t-1\nb_0\t-1\nb_1\t1\n"},
                      // Every Parvel of one spec is solved.
                      Answer{"three_parvels_of_one_spec.pv", "pick\t1\nh\t1\nn\t-1\n"},
                      // The spec's and the Parvel's calls share the hole h.
                      Answer{"shared_hole.pv", "h\t1\ng\t1\n"},
                      // The user's t0_ and t1_ are not the parser's.
                      Answer{"generated_names.pv", "c_0\t1\nc_1\t-1\nc_2\t1\nc_3\t-1\nc_4\t-1\nd_0\t1\nd_1\t-1\n"},
                      // The parser had generated t1_ before the user bound it.
                      Answer{"user_binds_a_generated_name.pv", "c_0\t-1\nc_1\t1\nc_2\t-1\n"},
                      Answer{"unassigned_output.pv", "keep\t1\n"}),
    e2e::problemName<Answer>);

std::string readmeText()
{
    std::ifstream in(std::filesystem::path(PARVEL_SOURCE_DIR) / "README.md");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(SolvedProblem, TheReadmesCompleteProblemGivesTheControlsItNames)
{
    // The indented block after "A complete problem", without its indent.
    const std::string readme = readmeText();
    std::size_t at = readme.find("\n\n", readme.find("A complete problem"));
    ASSERT_NE(at, std::string::npos);
    std::string text;
    for (at += 2; readme.compare(at, 4, "    ") == 0 || readme.compare(at, 1, "\n") == 0;) {
        const std::size_t end = readme.find('\n', at);
        text += readme.substr(at, end - at).erase(0, readme[at] == '\n' ? 0 : 4) + "\n";
        at = end + 1;
    }
    ParvelSandbox box;
    ParvelRun run = solveText(box, text);
    ASSERT_EQ(run.exitCode, 0) << text << run.out << run.err;
    EXPECT_EQ(box.read("out.txt"), "k_0\t1\nk_1\t-1\nuseLarger\t1\n");
    EXPECT_NE(readme.find("writes `k_0 1`, `k_1 -1` and `useLarger 1`"), std::string::npos);
    EXPECT_TRUE(controlsAreCorrect(text, box.read("out.txt")));
}

TEST(SolvedProblem, EveryShippedExampleIsSolvedAndNamedInTheReadme)
{
    const std::filesystem::path root(PARVEL_SOURCE_DIR);
    const std::string readme = readmeText();
    int examples = 0;
    for (const auto& entry : std::filesystem::directory_iterator(root / "examples")) {
        if (entry.path().extension() != ".pv")
            continue;
        ++examples;
        std::ifstream in(entry.path());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ParvelSandbox box;
        ParvelRun run = solveText(box, text);
        ASSERT_EQ(run.exitCode, 0) << entry.path() << "\n" << run.out << run.err;
        EXPECT_TRUE(controlsAreCorrect(text, box.read("out.txt"))) << entry.path();
        EXPECT_NE(readme.find("`examples/" + entry.path().filename().string() + "`"), std::string::npos)
            << entry.path();
    }
    EXPECT_GE(examples, 4);
}

TEST(SolvedProblem, EveryFunctionWarnsOnceAboutEachNameItReadsUnbound)
{
    struct Case {
        const char* problem;
        std::vector<std::string> unbound;  // in the order of the warnings
        const char* controls;
    } cases[] = {
        {"unbound_names.pv", {"zz", "yy", "zz"}, "h\t1\n"},
        // The user bound t1_ in neither function; the parser's own value of
        // that name in the spec is not the user's t1_.
        {"user_reads_a_generated_name.pv", {"t1_", "t1_"}, "q\t1\n"},
    };
    for (const Case& c : cases) {
        ParvelSandbox box;
        ParvelRun run = solve(box, c.problem);
        ASSERT_EQ(run.exitCode, 0) << c.problem << "\n" << run.out << run.err;
        std::vector<std::string> warnings;
        for (const std::string& name : c.unbound)
            warnings.push_back("Warning: You are using a variable which was never initialized: " + name);
        EXPECT_EQ(run.errLines(), warnings) << c.problem;
        EXPECT_EQ(box.read("out.txt"), c.controls) << c.problem;
        EXPECT_TRUE(controlsAreCorrect(problemText(c.problem), box.read("out.txt"))) << c.problem;
    }
}

TEST(SolvedProblem, SeveralParvelsGoToOneOutputFileInFileOrder)
{
    ParvelSandbox box;
    ParvelRun run = solve(box, "two_parvels.pv");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::vector<std::string> lines = run.outLines();
    const int first = indexOf(lines, "PROCESSING PARVEL conj");
    const int second = indexOf(lines, "PROCESSING PARVEL plusTwo");
    ASSERT_NE(first, -1);
    // Also fails when the second Parvel was never processed: indexOf then gives -1, which cannot
    // exceed first. The order of the lines in out.txt is covered by the two_parvels.pv answer
    // above, which is compared as a whole.
    EXPECT_GT(second, first);
}

TEST(SolvedProblem, UninterpretedCallsAgreeOnEqualArgumentsInBothModes)
{
    // The empty list is the default mode and the other turns on -ufunSymmetry. Both have to give
    // the same single control, so the treatment of uninterpreted calls may not influence the
    // answer.
    for (std::vector<std::string> options : {std::vector<std::string>{}, std::vector<std::string>{"-ufunSymmetry"}}) {
        ParvelSandbox box;
        ParvelRun run = solve(box, "uninterpreted.pv", options);
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_EQ(box.read("out.txt"), "h\t1\n");
    }
}

TEST(SolvedProblem, CallsOnDifferentArgumentsStayApartAtEveryLevel)
{
    // Four levels with and without -mergeFunctions make eight runs. Merging is the interesting
    // half: it may join calls only when their arguments agree, and joining these two would change
    // which value of h is right.
    for (const char* level : {"0", "2", "4", "7"})
        for (std::vector<std::string> options : {std::vector<std::string>{}, {"-mergeFunctions"}}) {
            // options is a fresh copy in each pass of the loop, so the level is appended once and
            // does not pile up from run to run.
            options.insert(options.end(), {"-olevel", level});
            ParvelSandbox box;
            ParvelRun run = solve(box, "calls_on_two_arguments.pv", options);
            ASSERT_EQ(run.exitCode, 0) << "olevel " << level << run.out << run.err;
            EXPECT_EQ(box.read("out.txt"), "h\t1\n") << "olevel " << level;
        }
}

TEST(UnsolvedProblem, AFreshInputOfTheSpecNeverTakesTheNameOfAParvelInput)
{
    ParvelSandbox box;
    ParvelRun run = solve(box, "fresh_name_clash.pv");
    // Kept apart, the inputs leave no control value that agrees with the
    // spec: the run must not end as solved.
    EXPECT_NE(run.exitCode, 0) << run.out << run.err;
    // The exit code alone would not show that a success line was printed before the run failed, so
    // the printed lines are searched as well.
    for (const std::string& line : run.outLines())
        EXPECT_EQ(line.find(" *GOT THE CORRECT ANSWER"), std::string::npos) << run.out;
}

TEST(SolvedProblem, MergingCallsKeepsTheAnswer)
{
    ParvelSandbox box;
    ParvelRun run = solve(box, "merged_calls.pv", {"-mergeFunctions"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(indexOf(run.outLines(), " merged 1 calls"), -1) << run.out;
    EXPECT_EQ(box.read("out.txt"), "k_0\t-1\nk_1\t1\n");
    EXPECT_TRUE(controlsAreCorrect(problemText("merged_calls.pv"), box.read("out.txt")));
}

TEST(UnsolvedProblem, NoCandidateWritesTheBadControlsAndEndsWithOne)
{
    ParvelSandbox box;
    ParvelRun run = solve(box, "unsolvable.pv");
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    const std::vector<std::string> lines = run.outLines();
    const int failed = indexOf(lines, "******** FAILED ********");
    const int bad = indexOf(lines, "** Outputing bad controls");
    ASSERT_NE(failed, -1) << run.out;
    // A missing line gives -1 and fails this comparison too, because failed is already known to be
    // 0 or more.
    EXPECT_GT(bad, failed);
    const std::string controls = box.read("out.txt");
    // No value of same is correct, and which one was tried last is left to the solver. Both are
    // accepted, but the file must still hold exactly one complete line.
    EXPECT_TRUE(controls == "same\t1\n" || controls == "same\t-1\n") << controls;
    EXPECT_TRUE(endsWithStatistics(lines));
}

TEST(UnsolvedProblem, TheIterationLimitEndsTheLoopAsAFailure)
{
    ParvelSandbox box;
    // One iteration is too few for threshold.pv, which is solvable without the limit, so the
    // failure comes from the limit and not from the problem.
    ParvelRun run = solve(box, "threshold.pv", {"-terminateafter", "1"});
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    const std::vector<std::string> lines = run.outLines();
    const int bail = indexOf(lines, " * bailing out due to iter limit");
    ASSERT_NE(bail, -1) << run.out;
    EXPECT_GT(indexOf(lines, "** Outputing bad controls"), bail);
    // One line for each of the three bits of limit: a loop that is cut short still writes a value
    // for every control bit.
    EXPECT_EQ(splitLines(box.read("out.txt")).size(), 3u);
}

TEST(UnsolvedProblem, AFailingParvelEndsTheWalkAfterTheSolvedOnesControls)
{
    ParvelSandbox box;
    // The solvable problem comes first, so its control must already be in out.txt when the second
    // one fails. The other order would not show that earlier results are kept.
    const std::string text = problemText("bit_choice.pv") + problemText("unsolvable.pv");
    ParvelRun run = solveText(box, text);
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    const std::vector<std::string> output = splitLines(box.read("out.txt"));
    ASSERT_EQ(output.size(), 2u);
    EXPECT_EQ(output[0], "pick\t1");
    // Only the name is compared, since the value of a control that cannot be right is arbitrary.
    EXPECT_EQ(output[1].rfind("same\t", 0), 0u);
    EXPECT_TRUE(controlsAreCorrect(text, box.read("out.txt"), {}, 1));
}

TEST(Checkpoint, ARestoredRunReplaysTheFileAndFinishesTheSolve)
{
    // One sandbox serves all three runs, because the later ones read the ck_small that the first
    // one leaves behind.
    ParvelSandbox box;
    ParvelRun first = solve(box, "threshold.pv", {"-checkpoint", "ck"});
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    ASSERT_TRUE(box.exists("ck_small"));
    const std::vector<std::string> records = splitLines(box.read("ck_small"));
    // Fatal, because records[0] and records[1] are read next.
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(records[0][0], 'f');
    EXPECT_EQ(records[1][0], 'c');
    // The rest of a record after its letter must be a decimal number; records starting with r are
    // exempt from this.
    for (const std::string& record : records)
        EXPECT_TRUE(record[0] == 'r' || e2e::isDecimal(record.substr(1))) << record;

    // This run only restores and is given no -checkpoint, so the third run can still find the
    // records of the first one in ck_small.
    ParvelRun second = solve(box, "threshold.pv", {"-restore", "ck"});
    ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
    EXPECT_NE(indexOf(second.outLines(), "restoring from ck_small"), -1);
    EXPECT_TRUE(controlsAreCorrect(problemText("threshold.pv"), box.read("out.txt")));

    // The same prefix for both: the file is read before it is written again
    // and every replayed record goes back into it, so the resumed run can be
    // resumed in turn. The last record holds the correct candidate.
    ParvelRun third = solve(box, "threshold.pv", {"-checkpoint", "ck", "-restore", "ck"});
    ASSERT_EQ(third.exitCode, 0) << third.out << third.err;
    const std::vector<std::string> lines = third.outLines();
    int at = indexOf(lines, "restoring from ck_small");
    for (const std::string& record : records) {
        // Each search starts one line after the previous match, so the records must be replayed in
        // file order and two equal records need two separate lines.
        const auto read = std::find(lines.begin() + at + 1, lines.end(), " Read " + record);
        ASSERT_NE(read, lines.end()) << record << "\n" << third.out;
        at = int(read - lines.begin());
    }
    EXPECT_NE(indexOf(lines, " *GOT THE CORRECT ANSWER IN 0 iterations."), -1) << third.out;
    // Equality shows two things: no replayed record is lost or written twice, and no new one is
    // added, which fits the solve ending after 0 iterations.
    EXPECT_EQ(splitLines(box.read("ck_small")), records);
    EXPECT_TRUE(controlsAreCorrect(problemText("threshold.pv"), box.read("out.txt")));
}

double secondsOf(const std::function<void()>& step)
{
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(Checkpoint, EveryPrefixOfAWideningRunRestoresToItsEnd)
{
    // Every record is flushed, so each prefix of the file is a state that a
    // kill can leave, in the find step, in the check step or between two
    // widening passes of it. The restored run goes on where the first one
    // was (same widths, same finder copies, the check specialised to the
    // controls once the inputs are wide) and does no more than its rest.
    const std::vector<std::string> options = {"-seed", "5", "-overrideInputs", "8"};
    auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), options.begin(), options.end());
        return more;
    };
    ParvelSandbox box;
    ParvelRun first;
    const double whole = secondsOf([&] { first = solve(box, "widening_selection.pv", with({"-checkpoint", "ck"})); });
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    // The answer is unique: every restored run must write the same one.
    const std::string answer = box.read("out.txt");
    ASSERT_TRUE(controlsAreCorrect(problemText("widening_selection.pv"), answer, options));
    const std::vector<std::string> records = splitLines(box.read("ck_tripleSum"));
    ASSERT_NE(std::find_if(records.begin(), records.end(), [](const std::string& r) { return r[0] == 'r'; }),
              records.end());

    for (size_t length = 1; length <= records.size(); ++length) {
        std::string prefix;
        for (size_t i = 0; i < length; ++i)
            prefix += records[i] + "\n";
        box.write("cut_tripleSum", prefix);
        ParvelRun run;
        const double seconds = secondsOf([&] { run = solve(box, "widening_selection.pv", with({"-restore", "cut"})); });
        ASSERT_EQ(run.exitCode, 0) << "after " << records[length - 1] << "\n" << run.out << run.err;
        EXPECT_EQ(box.read("out.txt"), answer) << "after " << records[length - 1];
        EXPECT_LT(seconds, 10 * std::max(whole, 0.2)) << "after " << records[length - 1];
    }
}

TEST(Checkpoint, ASecondRunOnTheSameFileSolvesWithoutWritingIt)
{
    // The first run takes its checkpoint file, then blocks opening the FIFO
    // it restores from until the test opens it for writing.
    ParvelSandbox box;
    box.write("in.pv", problemText("threshold.pv"));
    ASSERT_EQ(mkfifo(box.path("fifo_small").c_str(), 0600), 0);
    pid_t pid = box.start({"-checkpoint", "ck", "-restore", "fifo", "in.pv", "first.txt"});
    ASSERT_TRUE(box.waitForOutput("restoring from fifo_small\n", 20));

    ParvelRun second = box.run({"-seed", "3", "-checkpoint", "ck", "in.pv", "second.txt"});
    EXPECT_EQ(second.exitCode, 0) << second.out << second.err;
    EXPECT_EQ(second.errLines(), std::vector<std::string>{"Warning: another run is writing the checkpoint file "
                                                          "ck_small; the run goes on without checkpoints"});
    // The file is not written, so no line announces it.
    EXPECT_EQ(indexOf(second.outLines(), "checkpointing to ck_small"), -1) << second.out;
    EXPECT_TRUE(controlsAreCorrect(problemText("threshold.pv"), box.read("second.txt")));
    EXPECT_EQ(box.read("ck_small"), "");

    // An empty restore: the first run solves from random inputs and writes
    // its checkpoint alone, so that it can be restored.
    const int fifo = open(box.path("fifo_small").c_str(), O_WRONLY);
    ASSERT_GE(fifo, 0);
    close(fifo);
    ParvelRun first = box.finish(pid, 60);
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    EXPECT_TRUE(controlsAreCorrect(problemText("threshold.pv"), box.read("first.txt")));
    ParvelRun third = solve(box, "threshold.pv", {"-restore", "ck"});
    EXPECT_EQ(third.exitCode, 0) << third.out << third.err;
    EXPECT_EQ(third.err, "");
    EXPECT_TRUE(controlsAreCorrect(problemText("threshold.pv"), box.read("out.txt")));
}

// Parvels x + <k 3> of the specs x + i, i from 0 to count - 1 (mod 8).
std::string manyParvels(int count)
{
    std::string text = "Filter Many {\n";
    for (int i = 0; i < count; ++i) {
        const std::string spec = "plus" + std::to_string(i);
        text += "  " + spec + "(int x, !int o) { o = x + " + std::to_string(i % 8) + "; }\n";
        text += "  " + spec + "Parvel PARVELS " + spec + "(int x, !int o) { o = x + <k 3>; }\n";
    }
    return text + "}\n";
}

// Adds settings to the sanitizer options of the runs started while it lives.
class SanitizerOptions {
public:
    explicit SanitizerOptions(const std::string& settings)
    {
        const char* old = std::getenv("ASAN_OPTIONS");
        if (old != nullptr)
            saved = old;
        setenv("ASAN_OPTIONS", (saved.empty() ? settings : saved + ":" + settings).c_str(), 1);
    }
    ~SanitizerOptions()
    {
        if (saved.empty())
            unsetenv("ASAN_OPTIONS");
        else
            setenv("ASAN_OPTIONS", saved.c_str(), 1);
    }

private:
    std::string saved;
};

long long peakVirtualBytes(const ParvelRun& run)
{
    const std::string label = "Max virtual mem (bytes):  ";
    for (const std::string& line : run.outLines())
        if (line.rfind(label, 0) == 0)
            return std::stoll(line.substr(label.size()));
    ADD_FAILURE() << "no peak memory line\n" << run.out;
    return 0;
}

TEST(ManyParvels, TakeNoMoreMemoryThanOne)
{
    // Each Parvel's back ends are freed when its solve ends (the sanitizer
    // reuses freed memory at once, as the C library does).
    SanitizerOptions reuse("quarantine_size_mb=0");
    ParvelSandbox box;
    ParvelRun one = solveText(box, manyParvels(1));
    ASSERT_EQ(one.exitCode, 0) << one.out << one.err;
    ParvelRun many = solveText(box, manyParvels(40));
    ASSERT_EQ(many.exitCode, 0) << many.out << many.err;
    EXPECT_TRUE(controlsAreCorrect(manyParvels(40), box.read("out.txt")));
    EXPECT_LT(peakVirtualBytes(many) - peakVirtualBytes(one), 32LL << 20);
}

TEST(ManyParvels, LeaveNoBackEndBehind)
{
    // Also ABC's back ends, freed before ABC's state is stopped, and those of
    // a Parvel that fails and ends the walk.
    SanitizerOptions leaks("detect_leaks=1");
    const std::string text = manyParvels(3) + problemText("unsolvable.pv");
    for (const char* kind : {"MINI", "ABC", "ZCHAFF"}) {
        ParvelSandbox box;
        ParvelRun run = solveText(box, text, {"-synth", kind, "-verif", kind});
        EXPECT_NE(indexOf(run.outLines(), "** Outputing bad controls"), -1) << kind << "\n" << run.out << run.err;
        EXPECT_TRUE(controlsAreCorrect(text, box.read("out.txt"), {}, 3)) << kind;
        EXPECT_EQ(run.err.find("createSolver"), std::string::npos) << kind << "\n" << run.err;
    }
}

// Each optimisation level runs its own passes and still finds the answer.
class OptimisationLevel : public ::testing::TestWithParam<int> {};

TEST_P(OptimisationLevel, SolvesEveryProblemWithoutCalls)
{
    // Problems with calls are left out because inlining starts at level 3; helper_call.pv has its
    // own test for the levels from there on.
    for (const char* problem : {"bit_choice.pv", "threshold.pv", "operators.pv", "swapped_names.pv", "surplus_input.pv"}) {
        ParvelSandbox box;
        ParvelRun run = solve(box, problem, {"-olevel", std::to_string(GetParam())});
        ASSERT_EQ(run.exitCode, 0) << problem << "\n" << run.out << run.err;
        EXPECT_TRUE(controlsAreCorrect(problemText(problem), box.read("out.txt"))) << problem;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, OptimisationLevel, ::testing::Values(-1, 0, 1, 2, 3, 4, 5, 6, 7),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // A minus sign is not allowed in a test name, so -1 is spelled
                             // minus1.
                             return info.param < 0 ? "minus" + std::to_string(-info.param) : std::to_string(info.param);
                         });

TEST(OptimisationLevel, CallsAreInlinedFromLevelThree)
{
    for (int level : {3, 4, 5, 6, 7}) {
        ParvelSandbox box;
        ParvelRun run = solve(box, "helper_call.pv", {"-olevel", std::to_string(level)});
        ASSERT_EQ(run.exitCode, 0) << level << "\n" << run.out << run.err;
        EXPECT_TRUE(controlsAreCorrect(problemText("helper_call.pv"), box.read("out.txt"))) << level;
    }
}

TEST(OptimisationLevel, BelowZeroSimplifiesWhileParsingAsLevelTwoDoes)
{
    // Level 1 merges the two equal ANDs, level 2 also folds the OR of a
    // node with itself; no pass runs on the miter below level 3.
    const std::string text = "Filter F {\n"
                             "  spec(bit a, bit b, !bit o) { o = (a & b) | (a & b); }\n"
                             "  specParvel PARVELS spec(bit a, bit b, !bit o) { o = <h> ? (a & b) : (a | b); }\n"
                             "}\n";
    auto dot = [&](const std::string& level) {
        ParvelSandbox box;
        ParvelRun run = solveText(box, text, {"-olevel", level, "-showDAG"});
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_EQ(box.read("out.txt"), "h\t1\n");
        const size_t begin = run.out.find("digraph G{");
        return run.out.substr(begin, run.out.find("\n}\n", begin) - begin);
    };
    const std::string negative = dot("-1");
    EXPECT_EQ(negative, dot("2"));
    EXPECT_EQ(negative, dot("-7"));
    EXPECT_NE(negative, dot("1"));
    EXPECT_NE(dot("1"), dot("0"));
}

// Every pair of back-end kinds for the finder and the checker; strings, so
// that a case prints as its two kinds.
class BackEndPair : public ::testing::TestWithParam<std::tuple<std::string, std::string>> {};

TEST_P(BackEndPair, FindsTheControls)
{
    const std::string synth = std::get<0>(GetParam());
    const std::string verif = std::get<1>(GetParam());
    // Sixteen pairs with two problems each make 32 runs, so only two small problems are used here.
    for (const char* problem : {"bit_choice.pv", "operators.pv"}) {
        ParvelSandbox box;
        ParvelRun run = solve(box, problem, {"-synth", synth, "-verif", verif});
        ASSERT_EQ(run.exitCode, 0) << problem << "\n" << run.out << run.err;
        const std::vector<std::string> lines = run.outLines();
        // The chosen kinds are echoed before anything else is printed, the finder's first. The
        // bars are part of the line and would reveal a stray blank in the name.
        EXPECT_EQ(lines[0], " synth = |" + synth + "|");
        EXPECT_EQ(lines[1], " verif = |" + verif + "|");
        EXPECT_TRUE(controlsAreCorrect(problemText(problem), box.read("out.txt"))) << problem;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, BackEndPair,
                         ::testing::Combine(::testing::Values("MINI", "ZCHAFF", "ABC", "ABCLIGHT"),
                                            ::testing::Values("MINI", "ZCHAFF", "ABC", "ABCLIGHT")),
                         [](const ::testing::TestParamInfo<std::tuple<std::string, std::string>>& info) {
                             return std::get<0>(info.param) + "_" + std::get<1>(info.param);
                         });

// The driver's own lines appear from their verbosity on.
class Verbosity : public ::testing::TestWithParam<int> {};

TEST_P(Verbosity, PrintsTheDriversLinesAboveTheirThresholdsInOrder)
{
    // The lines of building and setting up one problem, in the order they
    // are printed, each with the level it needs (above -1: always). Lines
    // with node counts are matched by their labels.
    struct Line {
        // Start of the line as printed; the rest, such as a node count, is ignored.
        const char* text;
        // The line is printed when the verbosity is strictly greater than this value.
        int above;
    };
    const Line expected[] = {
        {"PROCESSING PARVEL conj", -1},
        {"* before  EVERYTHING: SPEC nodes = ", 2},
        {" INBITS = 5", 2},
        {" CBITS  = 5", 2},
        {" input_ints = 0 \t input_bits = 2", 2},
        {" optimization level = 5", 1},
        {" Inlining amount = 10", 3},
        {" Inlining functions in the parvel.", 3},
        {" Inlining functions in the spec.", 3},
        {"after Creating Miter: Problem nodes = ", 2},
        {"* after OPTIM: Problem nodes = ", 3},
        {"* Final Problem size: Problem nodes = ", 0},
        {"  # OF CONTROLS:    1", 2},
        {" control_ints = 0 \t control_bits = 1", 2},
        {"Random seeds = 1", -1},
        {" Printing Diagnostics ", 4},
        {"inputSize = 2\tctrlSize = 1", 1},
    };
    const int v = GetParam();
    ParvelSandbox box;
    ParvelRun run = solve(box, "bit_choice.pv", {"-verbosity", std::to_string(v)});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::vector<std::string> lines = run.outLines();
    std::vector<std::string> wanted;
    // At verbosity 2, for example, the entries with -1, 0 and 1 qualify. That leaves five:
    // PROCESSING, optimization level, Final Problem size, Random seeds and inputSize, in table
    // order.
    for (const Line& line : expected)
        if (v > line.above)
            wanted.push_back(line.text);
    // Collects the known lines in the order they were printed, under their table text so that both
    // lists can be compared directly. A line that comes too early, twice, out of order or below
    // its threshold makes the lists differ; unknown lines are ignored.
    std::vector<std::string> printed;
    for (const std::string& line : lines)
        for (const Line& known : expected)
            if (line.rfind(known.text, 0) == 0) {
                printed.push_back(known.text);
                // One output line counts for at most one entry of the table.
                break;
            }
    EXPECT_EQ(printed, wanted) << run.out;
    EXPECT_TRUE(endsWithStatistics(lines));
    EXPECT_TRUE(controlsAreCorrect(problemText("bit_choice.pv"), box.read("out.txt")));
}

// The highest threshold in the table is 4, so 5 is the first level at which every line appears.
INSTANTIATE_TEST_SUITE_P(Levels, Verbosity, ::testing::Values(0, 1, 2, 3, 4, 5));

TEST(Options, AlterArracsPrintsOnlyWhenTheSecondSimplificationRuns)
{
    ParvelSandbox box;
    ParvelRun low = solve(box, "operators.pv", {"-olevel", "2", "-alterARRACS"});
    ASSERT_EQ(low.exitCode, 0) << low.out << low.err;
    EXPECT_EQ(indexOf(low.outLines(), " alterARRACS"), -1);
    ParvelRun high = solve(box, "two_parvels.pv", {"-olevel", "4", "-alterARRACS"});
    ASSERT_EQ(high.exitCode, 0) << high.out << high.err;
    int printed = 0;
    for (const std::string& line : high.outLines())
        printed += line == " alterARRACS";
    // One line for each of the two Parvels: the second simplification runs once per problem, not
    // once per execution.
    EXPECT_EQ(printed, 2);
    EXPECT_TRUE(controlsAreCorrect(problemText("two_parvels.pv"), box.read("out.txt")));
}

TEST(Options, SeedDiagnosticsAndDotTextAreShown)
{
    ParvelSandbox box;
    ParvelRun run = solve(box, "bit_choice.pv", {"-seed", "7", "-printDiagnostics", "-showDAG"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::vector<std::string> lines = run.outLines();
    // The verbosity is not raised here, so this line comes from -printDiagnostics alone; the
    // Verbosity table shows it otherwise appearing above level 4.
    const int diagnostics = indexOf(lines, " Printing Diagnostics ");
    const int seed = indexOf(lines, "SOLVER RAND SEED = 7");
    ASSERT_NE(diagnostics, -1);
    // Holds only if the seed line exists, since diagnostics is known not to be -1.
    EXPECT_GT(seed, diagnostics);
    EXPECT_LT(indexOf(lines, "digraph G{"), diagnostics);
    EXPECT_NE(indexOf(lines, "# FIND DIAGNOSTICS"), -1);
    EXPECT_NE(indexOf(lines, "# CHECK DIAGNOSTICS"), -1);
}

TEST(Options, ExtraRandomInputsGoToTheFinderAndInputsAreShown)
{
    ParvelSandbox box;
    ParvelRun run = solve(box, "operators.pv", {"-seedsize", "3", "-showinputs"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::vector<std::string> lines = run.outLines();
    EXPECT_NE(indexOf(lines, "Random seeds = 3"), -1);
    int seeds = 0;
    int finds = 0;
    std::map<std::string, int> shown;
    for (const std::string& line : lines) {
        if (line.rfind("!%", 0) == 0) {
            ++seeds;
            // Two characters for the marker and two for each of the four bits of a and b: 2 + 4 *
            // 2 = 10.
            EXPECT_EQ(line.size(), 10u) << line;  // a tab and a digit for each bit of a and b
        }
        finds += line == "BEG FIND";
        for (const char* input : {"a", "b"}) {
            const std::string prefix = std::string(" input ") + input + "__S has value ";
            if (line.rfind(prefix, 0) == 0) {
                // A name not seen yet starts at 0 in the map, so an input that is never shown
                // fails the counts below.
                ++shown[input];
                EXPECT_TRUE(e2e::isDecimal(line.substr(prefix.size()))) << line;
            }
        }
    }
    // One fewer than the -seedsize of 3.
    EXPECT_EQ(seeds, 2);
    EXPECT_GE(finds, 1);
    // Every finder copy shows each input once: one copy per extra random
    // input and one per find.
    EXPECT_EQ(shown["a"], seeds + finds);
    EXPECT_EQ(shown["b"], seeds + finds);
    EXPECT_EQ(indexOf(lines, "BEG CHECK"), -1);
    EXPECT_TRUE(controlsAreCorrect(problemText("operators.pv"), box.read("out.txt")));
}

TEST(Options, ModelTextOfTheLastParvelGoesToBenchUcl)
{
    // Parvels without controls, since the model text cannot hold controls,
    // at a level that keeps the miter's assertions as built.
    const std::string text = "Filter F {\n"
                             "  conj(bit a, bit b, !bit o) { o = a & b; }\n"
                             "  conjAgain PARVELS conj(bit a, bit b, !bit o) { o = b & a; }\n"
                             "  disj(bit p, bit q, !bit o) { o = p | q; }\n"
                             "  disjAgain PARVELS disj(bit p, bit q, !bit o) { o = !((!p) & (!q)); }\n"
                             "}\n";
    // The two pairs use different input names, a and b against p and q, so the file's content
    // tells which Parvel it came from.
    ParvelSandbox box;
    ParvelRun run = solveText(box, text, {"-olevel", "2", "-outputEuclid"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    int announced = 0;
    for (const std::string& line : run.outLines())
        announced += line == "BEFORE OUTPUTING STATE";
    EXPECT_EQ(announced, 2);
    ASSERT_TRUE(box.exists("bench.ucl"));
    const std::string model = box.read("bench.ucl");
    // Both Parvels announce their output but share one file name, so the later text replaces the
    // earlier one: p must be present and a must be gone.
    EXPECT_NE(model.find("PROBLEM_p__S"), std::string::npos) << model;
    EXPECT_EQ(model.find("PROBLEM_a__S"), std::string::npos) << model;
    EXPECT_EQ(box.read("out.txt"), "");
}

TEST(Options, ModelTextOfAProblemWithControlsIsRefused)
{
    ParvelSandbox box;
    ParvelRun run = solve(box, "bit_choice.pv", {"-outputEuclid"});
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("There should  be no controls left !!"), std::string::npos) << run.err;
    // An unsolvable problem also ends with code 1 but still prints its statistics; a refusal stops
    // the run before them.
    EXPECT_FALSE(e2e::hasStatistics(run.out));
}

TEST(Options, TheTwoQbfFormIsWrittenThroughTheAbcChecker)
{
    ParvelSandbox box;
    ParvelRun run = solve(box, "bit_choice.pv", {"-output2QBF"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    // The file takes its name from the spec, conj, and not from conjSketch, just as the PROCESSING
    // line does.
    EXPECT_NE(indexOf(run.outLines(), " OUTPUTING 2QBF problem to file conj_2qbf.blif"), -1);
    EXPECT_TRUE(box.exists("conj_2qbf.blif"));
    // Writing the file does not replace the solve, so the controls must be found as usual.
    EXPECT_TRUE(controlsAreCorrect(problemText("bit_choice.pv"), box.read("out.txt")));
}

// Named as the checkpoint files are: the second Parvel of a spec does not
// overwrite the first one's file.
TEST(Options, EveryParvelHasATwoQbfFileOfItsOwn)
{
    const std::string problem = "checkpointed_parvels.pv";
    ParvelSandbox box;
    ParvelRun run = solve(box, problem, {"-output2QBF"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    for (const char* file : {"plusThree.1_2qbf.blif", "plusThree.2_2qbf.blif", "conj_2qbf.blif"}) {
        EXPECT_NE(indexOf(run.outLines(), std::string(" OUTPUTING 2QBF problem to file ") + file), -1) << file;
        EXPECT_TRUE(box.exists(file)) << file;
    }
    EXPECT_FALSE(box.exists("plusThree_2qbf.blif"));
    EXPECT_NE(box.read("plusThree.1_2qbf.blif"), box.read("plusThree.2_2qbf.blif"));
    EXPECT_TRUE(controlsAreCorrect(problemText(problem), box.read("out.txt")));
}

}  // namespace
