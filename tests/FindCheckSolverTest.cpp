/*
 * Tests the loop that alternates between a finder, which proposes control values, and a checker,
 * which looks for an input on which they are wrong. Both back ends are recording fakes, answered
 * either by brute force over a small specification or by queued results. A problem declares its
 * inputs and controls, sets up the solvers and then solves or restores; each input goes to the
 * finder, each candidate to the checker, and both are kept for the tests to inspect. The restore
 * tests feed checkpoint records (f for an input, c for a candidate, r for a new width) and compare
 * the replay, the continued search and the file left behind.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>

#include "CaptureStreams.h"
#include "ErrorCapture.h"
#include "FailingStream.h"
#include "LoopTestSupport.h"
#include "FindCheckSolver.h"
#include "ProgramOptions.h"
#include "RecordingSolver.h"
#include "SolverException.h"

namespace {

using looptest::contains;
using looptest::readFile;
using looptest::tempPath;

using Values = std::map<std::string, int>;
// Whether the controls are correct on one input.
using Spec = std::function<bool(const Values& ctrl, const Values& in)>;

// A problem solved by brute force behind two recording back ends: the
// finder answers the smallest control vector that is correct on every input
// added so far, the checker the first input on which the controls under
// check are wrong. Both answer through the registries, as a real back end
// would, so the loop's placing and reading of bits is exercised.
class FakeProblem : public FindCheckSolver {
public:
    // Installs solve handlers that capture this object, so the back ends must not be asked to
    // solve once it is gone, unless a newer problem has replaced the handlers. The constant seed
    // makes the random first input the same on each run.
    FakeProblem(RecordingSolver& f, RecordingSolver& c, Spec spec_)
        : FindCheckSolver(&f, &c), spec(std::move(spec_))
    {
        seed = 7;
        f.setSolveHandler([this](RecordingSolver& s) { return findCandidate(s); });
        c.setSolveHandler([this](RecordingSolver& s) { return findCounterexample(s); });
    }

    // Adds no clauses and only counts how often each back end is given a copy of the problem; the
    // specification is applied in the solve handlers.
    void defineProblem(SATSolver& solver, VarRegistry&) override { ++(&solver == finder ? finderCopies : checkerCopies); }

    // The input is noted before it is passed on because findCandidate judges candidates against
    // tried. The widths are copied along with it since an input may grow between two calls.
    void addFinderInput(std::vector<int>& input) override
    {
        if (onFinderInput)
            onFinderInput();
        tried.push_back(valuesOf(input, inputWidths, inputOffsets));
        triedWidths.push_back(inputWidths);
        FindCheckSolver::addFinderInput(input);
    }

    // findCounterexample reads checked.back(), so a candidate has to pass through here before the
    // checker is asked to solve.
    void setCheckerControls(std::vector<int>& ctrl) override
    {
        checked.push_back(valuesOf(ctrl, controlWidths, controlOffsets));
        FindCheckSolver::setCheckerControls(ctrl);
    }

    // Turns a flat bit vector into one number per name, lowest bit first: with x at offset 0 and
    // width 2, {-1, 1} gives x = 2. Any entry other than 1 counts as a 0 bit, and a vector that is
    // too short throws from at().
    static Values valuesOf(const std::vector<int>& bits, const std::map<std::string, int>& widths,
                           const std::map<std::string, int>& offsets)
    {
        Values values;
        for (const auto& w : widths)
            for (int j = 0; j < w.second; ++j)
                values[w.first] |= (bits.at(offsets.at(w.first) + j) == 1) << j;
        return values;
    }

    // A reference to the loop's own vector, not a copy. The same goes for inputBits, through which
    // one test writes distinguishable entries.
    std::vector<int>& controlBits() { return controls; }
    // Sets the widest an input may become in this run; a replayed resize beyond it ends the
    // replay.
    void limitInputs(int bits) { maxInputBits = bits; }
    std::vector<int>& inputBits() { return inputs; }
    int limit() const { return maxIterations; }

    Spec spec;
    std::function<void()> onFinderInput;  // called before each input is added
    std::vector<Values> tried;    // every input added to the finder
    std::vector<Values> triedWidths;  // and the input widths it was added at
    std::vector<Values> checked;  // every candidate handed to the checker
    int finderCopies = 0;
    int checkerCopies = 0;

private:
    // Every vector of n bits as +1/-1 entries, in counting order.
    static std::vector<std::vector<int>> allVectors(size_t n)
    {
        std::vector<std::vector<int>> all;
        for (unsigned v = 0; v < (1u << n); ++v) {
            std::vector<int> bits(n);
            for (size_t i = 0; i < n; ++i)
                bits[i] = (v >> i) & 1 ? 1 : -1;
            all.push_back(bits);
        }
        return all;
    }

    static void setModel(RecordingSolver& s, const VarRegistry& vars, const std::vector<int>& bits,
                         const std::map<std::string, int>& widths, const std::map<std::string, int>& offsets)
    {
        // Drops the previous answer first, so that no old value is left for a variable this one
        // does not set. Values are placed by the registry's variable number, since that need not
        // match the position in the vector.
        s.clearModel();
        for (const auto& w : widths)
            for (int j = 0; j < w.second; ++j)
                s.setModelValue(vars.varId(w.first, j), bits[offsets.at(w.first) + j]);
    }

    // Takes the first control vector that satisfies the specification on every input tried. For
    // the mask problem, x = 2 alone lets c = 0 through; once x = 1 is added, c = 0 fails and c = 1
    // is the answer.
    SolverResult findCandidate(RecordingSolver& s)
    {
        for (const std::vector<int>& bits : allVectors(controls.size())) {
            const Values ctrl = valuesOf(bits, controlWidths, controlOffsets);
            bool good = true;
            for (const Values& in : tried)
                good = good && spec(ctrl, in);
            if (good) {
                setModel(s, finderVars, bits, controlWidths, controlOffsets);
                return SATISFIABLE;
            }
        }
        return UNSATISFIABLE;
    }

    // Goes through the inputs in the same order at their current widths. For the mask problem c =
    // 0 is refuted by x = 1, and c = 3 by x = 2, where 2 & 3 is 2 but 2 & 1 is 0.
    SolverResult findCounterexample(RecordingSolver& s)
    {
        for (const std::vector<int>& bits : allVectors(inputs.size()))
            if (!spec(checked.back(), valuesOf(bits, inputWidths, inputOffsets))) {
                setModel(s, checkerVars, bits, inputWidths, inputOffsets);
                return SATISFIABLE;
            }
        return UNSATISFIABLE;
    }
};

// x & c == x & 1 for every 2-bit x holds for c = 1 only.
bool maskSpec(const Values& ctrl, const Values& in)
{
    // x = 1 rules out c = 0 and c = 2, and x = 2 rules out c = 3, so two well chosen inputs are
    // enough to reach the answer.
    return (in.at("x") & ctrl.at("c")) == (in.at("x") & 1);
}

// Declares the 2-bit input x and the 2-bit control c and sets up the back
// ends.
void declareMask(FakeProblem& p)
{
    // The names and widths are declared before initSolvers, which already builds the checker's
    // copy of the problem from them.
    p.setInputWidth("x", 2);
    p.addControl("c", 2);
    p.initSolvers();
}

class FindCheckSolverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        options = looptest::defaultOptions();
    }
    // Clears the global before the fixture's options object is destroyed, so no pointer is left
    // behind for the next test.
    void TearDown() override { gOptions = nullptr; }

    // The mask problem over the fixture's back ends; a new one replaces the
    // last.
    FakeProblem& maskProblem(Spec spec = maskSpec)
    {
        // emplace destroys the old problem before it builds the new one, whose constructor then
        // puts its own handlers on the shared back ends. A handler that a test had removed is
        // thereby restored. References to the old problem are no longer valid after this.
        problem.emplace(finder, checker, std::move(spec));
        declareMask(*problem);
        return *problem;
    }

    std::unique_ptr<ProgramOptions> options;
    RecordingSolver finder{FIND, "f"};
    RecordingSolver checker{CHECK, "c"};
    // Declared after the back ends, so it is destroyed before them; it keeps pointers to both.
    std::optional<FakeProblem> problem;
};

// How many rounds are needed depends on the random first input. An odd x rules out c = 0 at once
// and the first candidate is c = 1; an even x lets c = 0 through, and the counterexample x = 1
// leads to c = 1 in the second round. The expected count is therefore taken from checked.
TEST_F(FindCheckSolverTest, LoopFindsTheUniqueAnswer)
{
    FakeProblem& p = maskProblem();
    CaptureStream out(std::cout);
    EXPECT_TRUE(p.solve());
    EXPECT_EQ(p.controlBits(), (std::vector<int>{1, -1}));
    EXPECT_EQ(p.checked.back(), (Values{{"c", 1}}));
    // Every input tried after the first is a counterexample of a candidate.
    for (size_t i = 1; i < p.tried.size(); ++i)
        EXPECT_FALSE(maskSpec(p.checked[i - 1], p.tried[i]));
    const std::string text = out.text();
    EXPECT_TRUE(contains(text, " *GOT THE CORRECT ANSWER IN " + std::to_string(p.checked.size()) + " iterations.\n"));
    EXPECT_TRUE(contains(text, " *FIND TIME "));
    EXPECT_TRUE(contains(text, " CHECK TIME "));
    EXPECT_TRUE(contains(text, " TOTAL TIME "));
    // Quiet at verbosity 0.
    EXPECT_FALSE(contains(text, "BEG FIND"));
    EXPECT_FALSE(contains(text, "********  "));
}

// No control vector passes the specification, so the very first find is unsatisfiable. The
// controls keep their initial 0 entries, which differ from the +1 and -1 of an answer.
TEST_F(FindCheckSolverTest, FirstFindWithoutCandidateFails)
{
    FakeProblem& p = maskProblem([](const Values&, const Values&) { return false; });
    CaptureStream out(std::cout);
    EXPECT_FALSE(p.solve());
    EXPECT_EQ(p.controlBits(), (std::vector<int>{0, 0}));
    EXPECT_TRUE(p.checked.empty());
    const std::string text = out.text();
    const size_t failed = text.find("******** FAILED ********\n* FIND TIME:  ");
    // The second search starts at the failure banner, so it also checks that the time and
    // iteration lines follow it.
    ASSERT_NE(failed, std::string::npos) << text;
    EXPECT_TRUE(contains(text.substr(failed), "\n* CHECK TIME:  0 ms \n *FAILED IN 0 iterations.\n *FIND TIME "));
    // The finder is not reset after an unsatisfiable solve.
    EXPECT_TRUE(finder.logOf("reset").empty());
}

TEST_F(FindCheckSolverTest, IterationLimitWinsOverACleanCheck)
{
    // Every control is right: the first check finds no counterexample.
    FakeProblem& p = maskProblem([](const Values&, const Values&) { return true; });
    CaptureStream out(std::cout);
    // The limit is announced as soon as it is set, which is why the capture is opened before this
    // call.
    p.terminateAfter(1);
    EXPECT_TRUE(contains(out.text(), " terminate after 1 iterations no matter what. This option is mainly for debugging\n"));
    EXPECT_FALSE(p.solve());
    EXPECT_EQ(p.checked.size(), 1u);
    EXPECT_TRUE(contains(out.text(), " * bailing out due to iter limit\n *FAILED IN 1 iterations.\n"));
}

// The brute force finder would give up at once under this specification, so its handler is removed
// and the back end's own answer is used. The loop stops after the third check, before a fourth
// input is added.
TEST_F(FindCheckSolverTest, IterationLimitStopsAfterCounterexamples)
{
    // The finder always answers, the checker always finds a counterexample.
    FakeProblem& p = maskProblem([](const Values&, const Values&) { return false; });
    finder.setSolveHandler(nullptr);
    p.terminateAfter(3);
    CaptureStream out(std::cout);
    EXPECT_FALSE(p.solve());
    EXPECT_EQ(p.checked.size(), 3u);
    EXPECT_EQ(p.tried.size(), 3u);
    EXPECT_TRUE(contains(out.text(), " * bailing out due to iter limit\n *FAILED IN 3 iterations.\n"));
}

// Declaration order and name order differ on purpose. Offsets follow the declarations (b at 0 and
// 1, a at 2), while the finder's variables are made in name order, a before b. A mix-up of the two
// would move the counterexample's bits to the wrong variables.
TEST_F(FindCheckSolverTest, CounterexampleBitsGoToTheNextFinderCopy)
{
    // Inputs a (1 bit) and b (2 bits) in declaration order b, a; control k.
    FakeProblem p(finder, checker, [](const Values&, const Values&) { return true; });
    p.setInputWidth("b", 2);
    p.setInputWidth("a", 1);
    p.addControl("k", 1);
    p.initSolvers();
    // Drops the calls made during set-up, so that the log holds nothing but the two iterations.
    finder.clearLog();
    finder.setSolveHandler(nullptr);
    checker.setSolveHandler(nullptr);
    // Finder variables: k = 1; copy 1: a = 2, b = 3, 4; copy 2: a = 5, b = 6, 7.
    finder.queueSolve(SATISFIABLE, {{1, 1}});
    // The second answer has the opposite sign of the first, so controlBits below shows that the
    // last model was read and not the first.
    finder.queueSolve(SATISFIABLE, {{1, -1}});
    // Checker variables: k = 1, a = 2, b = 3, 4. Counterexample a = 1, b = 2.
    checker.queueSolve(SATISFIABLE, {{2, 1}, {3, -1}, {4, 1}});
    checker.queueSolve(UNSATISFIABLE);
    CaptureStream out(std::cout);
    EXPECT_TRUE(p.solve());
    EXPECT_EQ(p.tried.at(1), (Values{{"a", 1}, {"b", 2}}));
    // In declaration order: b = 2 is {-1, 1}, followed by a = 1.
    EXPECT_EQ(p.inputBits(), (std::vector<int>{-1, 1, 1}));
    EXPECT_EQ(p.controlBits(), (std::vector<int>{-1}));
    // Both iterations log the same number of calls, so the second half of the log is the second
    // iteration. Its variables start at 5 because copy 1 used 2 to 4, and k keeps variable 1 in
    // both copies.
    std::vector<std::string> second(finder.log().begin() + finder.log().size() / 2, finder.log().end());
    EXPECT_EQ(second, (std::vector<std::string>{
                          "freshInputVariable -> 5", "labelVariables a 5 1", "freshInputVariable -> 6",
                          "freshInputVariable -> 7", "labelVariables b 6 2", "excludeFromBranching 5",
                          "fixLiteral 5", "excludeFromBranching 6", "excludeFromBranching 7", "fixLiteral -6",
                          "fixLiteral 7", "solve -> SATISFIABLE", "modelValue 1 -> -1", "reset"}));
}

// Each undecided result is tried once in the finder and once in the checker. Results share
// messages but not codes: a time limit reads UNDETERMINED with code 3, and a value below the known
// ones is reported with code 0.
TEST_F(FindCheckSolverTest, UndecidedResultsThrowTheirCode)
{
    struct Case { SolverResult result; int code; const char* message; } cases[] = {
        {UNDETERMINED, 0, "UNDETERMINED"}, {TIME_LIMIT, 3, "UNDETERMINED"},
        {MEM_OUT, 4, "MEM_OUT"},           {ABORTED, 5, "ABORTED"},
        {SolverResult(-1), 0, "UNDETERMINED"}};
    for (bool inCheck : {false, true}) {
        for (const Case& c : cases) {
            // New back ends for each case, since the reset counts below are taken over the whole
            // log. Only the one under test gets a queued result; the other keeps its brute force
            // handler, so the checker is reached with a real candidate.
            RecordingSolver f(FIND), k(CHECK);
            FakeProblem p(f, k, maskSpec);
            declareMask(p);
            (inCheck ? k : f).setSolveHandler(nullptr);
            (inCheck ? k : f).queueSolve(c.result);
            CaptureStream out(std::cout);
            try {
                p.solve();
                ADD_FAILURE() << "no exception for " << c.result;
            } catch (SolverException* e) {
                // The exception is thrown as a pointer, so whoever catches it has to delete it.
                std::unique_ptr<SolverException> owned(e);
                ASSERT_NE(e, nullptr);
                EXPECT_EQ(e->code, c.code);
                EXPECT_EQ(e->message, c.message);
            }
            // The checker is reset before it throws; the finder is not.
            EXPECT_EQ(k.logOf("reset").size(), inCheck ? 1u : 0u) << c.result;
            // Before a failing check the finder has already solved successfully and been reset, so
            // its log must be empty only when the finder itself failed.
            EXPECT_TRUE(f.logOf("reset").empty() || inCheck);
        }
    }
}

// Unsatisfiable means opposite things for the two back ends: from the finder the run fails, from
// the checker the candidate is accepted, whatever its value.
TEST_F(FindCheckSolverTest, ResultsAboveAbortedCountAsUnsatisfiable)
{
    {
        FakeProblem& p = maskProblem();
        finder.setSolveHandler(nullptr);
        finder.queueSolve(SolverResult(6));
        CaptureStream out(std::cout);
        EXPECT_FALSE(p.solve());
        EXPECT_TRUE(contains(out.text(), "******** FAILED ********"));
    }
    {
        FakeProblem& p = maskProblem();
        checker.setSolveHandler(nullptr);
        checker.queueSolve(SolverResult(9));
        CaptureStream out(std::cout);
        EXPECT_TRUE(p.solve());
        EXPECT_TRUE(contains(out.text(), " *GOT THE CORRECT ANSWER IN 1 iterations."));
    }
}

// randomInputs counts the first input too, so 3 means two extra ones, while 1, 0 and -1 mean none.
// For 3 the finder gets three copies and the file reads f, f, f, c.
TEST_F(FindCheckSolverTest, ExtraRandomInputsArePrintedCheckpointedAndAdded)
{
    const std::string path = tempPath("seeds");
    for (int seeds : {-1, 0, 1, 3}) {
        RecordingSolver f(FIND), k(CHECK);
        FakeProblem p(f, k, [](const Values&, const Values&) { return true; });
        p.setInputWidth("x", 2);
        p.addControl("c", 1);
        p.randomInputs = seeds;
        p.initSolvers();
        CaptureStream out(std::cout);
        // All rounds share one path. Each problem ends with its round and gives up its lock, and
        // the next one's first record empties the file.
        p.startCheckpointing(path);
        EXPECT_TRUE(p.solve());
        const int extra = seeds > 1 ? seeds - 1 : 0;
        EXPECT_EQ(p.finderCopies, extra + 1) << seeds;
        std::istringstream lines(out.text());
        int printed = 0;
        std::vector<std::string> records;
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("!%", 0) == 0) {
                ++printed;
                // The two-character mark and the tab leave three characters for the two bits of x.
                ASSERT_EQ(line.size(), 6u) << line;
                EXPECT_EQ(line[2], '\t');
            }
        EXPECT_EQ(printed, extra) << seeds;
        std::istringstream file(readFile(path));
        // Only the tag of each record is kept, as the digits depend on the random inputs.
        for (std::string r; file >> r;)
            records.push_back(r.substr(0, 1));
        std::vector<std::string> expected(extra + 1, "f");
        expected.push_back("c");
        EXPECT_EQ(records, expected) << seeds;
    }
    std::remove(path.c_str());
}

// Two runs with new back ends and the same seed must try the same inputs in the same order, both
// the random ones and the counterexamples that follow from them.
TEST_F(FindCheckSolverTest, SameSeedSameRun)
{
    std::vector<Values> first;
    for (int run = 0; run < 2; ++run) {
        RecordingSolver f(FIND), k(CHECK);
        FakeProblem p(f, k, maskSpec);
        declareMask(p);
        p.randomInputs = 3;
        CaptureStream out(std::cout);
        EXPECT_TRUE(p.solve());
        if (run == 0)
            first = p.tried;
        else
            EXPECT_EQ(p.tried, first);
    }
}

// Each row adds output: the iteration lines come with verbosity 1, the find and check markers with
// 2 and the candidate's bits with 5. showinputs turns on the find markers by itself, but not the
// check markers.
TEST_F(FindCheckSolverTest, ProgressLinesByVerbosity)
{
    struct Case { int verbosity; bool showinputs; bool find, check, iter, bits; } cases[] = {
        {0, false, false, false, false, false}, {0, true, true, false, false, false},
        {1, false, false, false, true, false},  {2, false, true, true, true, false},
        {5, false, true, true, true, true}};
    for (const Case& c : cases) {
        ASSERT_NE(options, nullptr);
        options->verbosity = c.verbosity;
        options->showinputs = c.showinputs;
        RecordingSolver f(FIND), k(CHECK);
        FakeProblem p(f, k, [](const Values&, const Values&) { return true; });
        p.setInputWidth("x", 1);
        p.addControl("c", 2);
        p.initSolvers();
        f.setSolveHandler(nullptr);
        // A queued model gives a candidate with one set and one clear bit, which the line "!+ 1 0"
        // can show. By brute force it would be c = 0, as any control is right here.
        f.queueSolve(SATISFIABLE, {{1, 1}, {2, -1}});
        CaptureStream out(std::cout);
        EXPECT_TRUE(p.solve());
        const std::string text = out.text();
        EXPECT_EQ(contains(text, "BEG FIND\n"), c.find) << c.verbosity;
        EXPECT_EQ(contains(text, "END FIND\n"), c.find) << c.verbosity;
        EXPECT_EQ(contains(text, "BEG CHECK\n"), c.check) << c.verbosity;
        EXPECT_EQ(contains(text, "END CHECK\n"), c.check) << c.verbosity;
        EXPECT_EQ(contains(text, "********  0\tftime= "), c.iter) << c.verbosity;
        EXPECT_EQ(contains(text, "\tctime= "), c.iter) << c.verbosity;
        EXPECT_EQ(contains(text, "!+ 1 0\n"), c.bits) << c.verbosity;
        EXPECT_EQ(contains(text, "inputSize = 1\tctrlSize = 2\n"), c.verbosity > 1) << c.verbosity;
        EXPECT_EQ(contains(text, "* TIME TO ADD INPUT :  "), c.verbosity > 2) << c.verbosity;
    }
}

TEST_F(FindCheckSolverTest, DiagnosticsPrintBackEndStatistics)
{
    FakeProblem& p = maskProblem([](const Values&, const Values&) { return true; });
    p.diagnostics = true;
    CaptureStream out(std::cout);
    EXPECT_TRUE(p.solve());
    EXPECT_TRUE(contains(out.text(), "# FIND DIAGNOSTICS\n"));
    EXPECT_TRUE(contains(out.text(), "# CHECK DIAGNOSTICS\n"));
    EXPECT_EQ(finder.logOf("printStats"), (std::vector<std::string>{"printStats f"}));
    EXPECT_EQ(checker.logOf("printStats"), (std::vector<std::string>{"printStats c"}));
    // Prints the statistics of both back ends once more, on top of the one printout that solving
    // with diagnostics gave.
    p.printFinderCheckerStats();
    EXPECT_TRUE(contains(out.text(), "# STATS FOR FINDER\n# STATS FOR CHECKER\n"));
    EXPECT_EQ(checker.logOf("printStats").size(), 2u);
}

TEST_F(FindCheckSolverTest, CheckerSetUpFixesControls)
{
    FakeProblem& p = maskProblem();
    // initChecker: rebuilt once, controls fixed false.
    EXPECT_EQ(p.checkerCopies, 1);
    // Controls are variables 1 and 2. They start out false, so the checker has a definite value
    // for each before the first candidate arrives.
    EXPECT_EQ(checker.logOf("fixLiteral"), (std::vector<std::string>{"fixLiteral -1", "fixLiteral -2"}));
    checker.clearLog();
    std::vector<int> ctrl = {1, -1};
    p.setCheckerControls(ctrl);
    // The earlier values are retracted before the new ones are set. Without that, literal 1 would
    // contradict the -1 from set-up and every check would be unsatisfiable, which the loop reads
    // as a correct answer.
    EXPECT_EQ(checker.logExcept({}),
              (std::vector<std::string>{"retractClauseGroup 2", "fixLiteral 1", "fixLiteral -2"}));
    std::vector<int> shortCtrl = {1};
    // Calls the base method directly: the override would first turn the vector into numbers and
    // throw from at() on the missing second bit, so the base's own length check would not be
    // reached.
    EXPECT_EQ(basicErrorLine([&] { p.FindCheckSolver::setCheckerControls(shortCtrl); }), "Error: BAD stuff");
}

TEST_F(FindCheckSolverTest, DeclarationsAndTheirErrors)
{
    FakeProblem& p = maskProblem();
    // A control may be declared only once, even with another width, whereas an input may be given
    // a new width later.
    EXPECT_EQ(basicErrorLine([&] { p.addControl("c", 1); }), "Error: This control had already been declared!!");
    EXPECT_EQ(basicErrorLine([&] { p.inputWidth("y"); }), "Error: This input has not been declared!!y");
    EXPECT_EQ(basicErrorLine([&] { p.inputOffset("y"); }), "Error: This input has not been declared!!y");
    EXPECT_EQ(basicErrorLine([&] { p.controlWidth("x"); }), "Error: This control has not been declared!!x");
    EXPECT_EQ(basicErrorLine([&] { p.controlOffset("x"); }), "Error: This control has not been declared!!x");
    std::vector<int> shortInput = {1};
    // The base method again, as the override would fail on the short vector before reaching this
    // check.
    EXPECT_EQ(basicErrorLine([&] { p.FindCheckSolver::addFinderInput(shortInput); }), "Error: OUT OF BOUNDS");
}

TEST_F(FindCheckSolverTest, WidthsBeyondAnIntegerAreRefusedBeforeAnythingIsSized)
{
    // Sizing the vectors for two billion bits first would take all memory.
    FakeProblem& p = maskProblem();
    // 33 is the first width refused and 32 the last accepted. INT_MAX also shows that the check
    // comes before any sum that could overflow.
    for (int bits : {33, 10000000, INT_MAX}) {
        EXPECT_EQ(basicErrorLine([&] { p.addControl("k", bits); }), "Error: This is out of range") << bits;
        EXPECT_EQ(basicErrorLine([&] { p.setInputWidth("y", bits); }), "Error: This is out of range") << bits;
        // x already exists, so this covers the path that changes a width besides the one that
        // declares a new input.
        EXPECT_EQ(basicErrorLine([&] { p.setInputWidth("x", bits); }), "Error: This is out of range") << bits;
    }
    // The refusals left nothing behind: the totals still count only c and x at 2 bits each.
    EXPECT_EQ(p.totalControlBits(), 2);
    EXPECT_EQ(p.totalInputBits(), 2);
    EXPECT_EQ(p.inputWidth("x"), 2);
    p.addControl("k", 32);
    p.setInputWidth("x", 32);
    EXPECT_EQ(p.totalControlBits(), 34);
    // x went from 2 to 32 bits and its old share was taken out, so the total is 32 and not 34; the
    // controls, where k was added to c, do come to 34.
    EXPECT_EQ(p.totalInputBits(), 32);
}

TEST_F(FindCheckSolverTest, InputWidthChangesKeepTheOtherInputs)
{
    FakeProblem p(finder, checker, maskSpec);
    // Offsets: a 0 (3 bits), b 3 (2 bits), c 5 (2 bits).
    p.setInputWidth("a", 3);
    p.setInputWidth("b", 2);
    p.setInputWidth("c", 2);
    // The entries are numbered instead of +1 and -1, so that each can be followed when the vector
    // is rearranged.
    p.inputBits() = {1, 2, 3, 4, 5, 6, 7};
    p.setInputWidth("b", 3);
    // b grows at its own end: its entries 4 and 5 stay, a new -1 follows them, and c's 6 and 7
    // move up by one.
    EXPECT_EQ(p.inputBits(), (std::vector<int>{1, 2, 3, 4, 5, -1, 6, 7}));
    EXPECT_EQ(p.inputOffset("a"), 0);
    EXPECT_EQ(p.inputOffset("b"), 3);
    EXPECT_EQ(p.inputOffset("c"), 6);
    EXPECT_EQ(p.inputWidth("b"), 3);
    p.setInputWidth("a", 1);
    // Narrowing a from 3 bits to 1 cuts its upper entries 2 and 3, and both later offsets drop by
    // two.
    EXPECT_EQ(p.inputBits(), (std::vector<int>{1, 4, 5, -1, 6, 7}));
    EXPECT_EQ(p.inputOffset("b"), 1);
    EXPECT_EQ(p.inputOffset("c"), 4);
    EXPECT_EQ(p.totalInputBits(), 6);
}

TEST_F(FindCheckSolverTest, CheckpointOfARun)
{
    const std::string path = tempPath("run");
    FakeProblem& p = maskProblem();
    CaptureStream out(std::cout);
    p.startCheckpointing(path);
    EXPECT_TRUE(p.solve());
    // Per iteration an input and a candidate, as the loop saw them.
    std::istringstream file(readFile(path));
    size_t i = 0;
    for (std::string r; file >> r; ++i) {
        // Records alternate, so records 2k and 2k + 1 are the input and the candidate of iteration
        // k.
        const Values& in = p.tried.at(i / 2);
        const Values& c = p.checked.at(i / 2);
        // Digits are written lowest bit first, so x = 2 is f01. Indexing the string "01" with a
        // bit picks its digit, and the shift by one is enough for two-bit values.
        const std::string expected = i % 2 == 0 ? std::string("f") + "01"[in.at("x") & 1] + "01"[in.at("x") >> 1]
                                                : std::string("c") + "01"[c.at("c") & 1] + "01"[c.at("c") >> 1];
        EXPECT_EQ(r, expected) << i;
    }
    // The count is even, so the run ends with a candidate: the accepted answer itself is on file.
    EXPECT_EQ(i, 2 * p.checked.size());
    std::remove(path.c_str());
}

class RestoreTest : public FindCheckSolverTest {
protected:
    // The name given here is not the checkpoint's path, so a restore through this helper is never
    // taken for a resume of the file being written.
    bool restore(FakeProblem& p, const std::string& text)
    {
        std::istringstream in(text);
        return p.restoreAndSolve(in, "in-memory records");
    }

    // Checkpoints to the file at path and resumes the run it holds.
    static bool resumeInto(FakeProblem& p, const std::string& path)
    {
        // Checkpointing has to start first, since the loop recognises a resume by the path it is
        // already writing to. The file can still be read afterwards because it is not emptied
        // before the first record.
        p.startCheckpointing(path);
        std::ifstream in(path);
        return p.restoreAndSolve(in, path);
    }
};

TEST_F(RestoreTest, EmptyOrMissingFileStartsAfresh)
{
    for (const char* text : {"", "  \n"}) {
        RecordingSolver f(FIND), k(CHECK);
        FakeProblem p(f, k, maskSpec);
        declareMask(p);
        CaptureStream out(std::cout);
        EXPECT_TRUE(restore(p, text));
        // Comparing at position 0 makes this a prefix check: the output begins with the sizes,
        // with no line about a record read before them.
        EXPECT_EQ(out.text().rfind("inputSize = 2\tctrlSize = 2\n", 0), 0u);
        EXPECT_TRUE(contains(out.text(), " *GOT THE CORRECT ANSWER IN "));
    }
    FakeProblem& p = maskProblem();
    std::ifstream missing("/nonexistent-dir/ckpt");
    CaptureStream out(std::cout);
    EXPECT_TRUE(p.restoreAndSolve(missing, "/nonexistent-dir/ckpt"));
    EXPECT_EQ(p.controlBits(), (std::vector<int>{1, -1}));
}

// The digits are lowest bit first, so the records are x = 0, x = 1 and c = 1. A replay that ends
// in a candidate goes on at its check, and as c = 1 is right the loop is never entered, hence 0
// iterations.
TEST_F(RestoreTest, FinalCandidateIsCheckedOnce)
{
    FakeProblem& p = maskProblem();
    CaptureStream out(std::cout);
    EXPECT_TRUE(restore(p, "f00\nf10\nc10\n"));
    // Both inputs go to the finder; no find is run.
    EXPECT_EQ(p.tried, (std::vector<Values>{{{"x", 0}}, {{"x", 1}}}));
    EXPECT_EQ(finder.solveCount(), 0);
    EXPECT_EQ(p.checked, (std::vector<Values>{{{"c", 1}}}));
    const std::string text = out.text();
    EXPECT_TRUE(contains(text, " Read f00\n Read f10\n Read c10\n!+\t1\t0\nBEG CHECK\nEND CHECK\n* CHECK TIME:  "));
    EXPECT_TRUE(contains(text, " *GOT THE CORRECT ANSWER IN 0 iterations.\n"));
}

// c = 0 is already wrong on the recorded x = 3, but the replay takes candidates as they stand. The
// check then answers x = 1, and the finder, given both inputs, moves on to c = 1.
TEST_F(RestoreTest, WrongFinalCandidateContinuesTheLoop)
{
    FakeProblem& p = maskProblem();
    CaptureStream out(std::cout);
    EXPECT_TRUE(restore(p, "f11 c00"));
    EXPECT_EQ(p.checked.front(), (Values{{"c", 0}}));
    EXPECT_EQ(p.checked.back(), (Values{{"c", 1}}));
    EXPECT_EQ(p.controlBits(), (std::vector<int>{1, -1}));
}

// The records are x = 2, c = 3 and x = 1. As the last one is an input, the run goes on with a
// find, which sees both inputs and can only answer c = 1.
TEST_F(RestoreTest, FinalInputStartsTheLoop)
{
    FakeProblem& p = maskProblem();
    CaptureStream out(std::cout);
    EXPECT_TRUE(restore(p, "f01 c11 f10"));
    // f01 is added while replaying, f10 by the loop's first find.
    ASSERT_GE(p.tried.size(), 2u);
    EXPECT_EQ(p.tried[0], (Values{{"x", 2}}));
    EXPECT_EQ(p.tried[1], (Values{{"x", 1}}));
    EXPECT_EQ(p.controlBits(), (std::vector<int>{1, -1}));
}

// The error names the tag, the position and the length: f1x fails at position 1 of 2 on the
// character x. Only as many digits are read as the vector has, so the x in f10x is not looked at.
// Resizes need a declared input, a width of at most 32 and growth over the width last recorded, so
// rx:4 followed by rx:3 is refused although 3 is more than 2.
TEST_F(RestoreTest, CorruptedRecords)
{
    struct Case { const char* text; std::string error; } cases[] = {
        {"f1x", "Error: CORRUPTED FILE f 1 of 2  x"},
        {"f10x", ""},
        // A record cut short: nothing follows the two blanks.
        {"f1", "Error: CORRUPTED FILE f 1 of 2  "},
        {"f11 c1", "Error: CORRUPTED FILE c 1 of 2  "},
        {"f11 q1", "Error: CORRUPTED FILE c q"},
        {"f11 c11 rx", "Error: CORRUPTED FILE rx"},
        {"f11 c11 rx:", "Error: CORRUPTED FILE rx:"},
        {"f11 c11 rx:0", "Error: CORRUPTED FILE rx:0"},
        {"f11 c11 rx:33", "Error: CORRUPTED FILE rx:33"},
        {"f11 c11 ry:3", "Error: CORRUPTED FILE ry:3"},
        // Inputs only grow: x (2 bits) narrowed, kept, or grown and then
        // narrowed again before the next input.
        {"f11 c11 rx:1", "Error: CORRUPTED FILE rx:1"},
        {"f11 c11 rx:2", "Error: CORRUPTED FILE rx:2"},
        {"f11 c11 rx:4 rx:3", "Error: CORRUPTED FILE rx:3"},
    };
    for (const Case& c : cases) {
        // A replay that fails midway leaves its back ends partly filled, so each case gets its
        // own.
        RecordingSolver f(FIND), k(CHECK);
        FakeProblem p(f, k, maskSpec);
        declareMask(p);
        CaptureStream out(std::cout);
        if (c.error.empty())
            EXPECT_TRUE(restore(p, c.text)) << "digits beyond the vector are ignored";
        else
            EXPECT_EQ(basicErrorLine([&] { restore(p, c.text); }), c.error) << c.text;
    }
    // A bit input never grows.
    RecordingSolver f(FIND), k(CHECK);
    FakeProblem bits(f, k, [](const Values&, const Values&) { return true; });
    bits.setInputWidth("b", 1);
    bits.addControl("c", 1);
    bits.initSolvers();
    CaptureStream out(std::cout);
    EXPECT_EQ(basicErrorLine([&] { restore(bits, "f1 c1 rb:2"); }), "Error: CORRUPTED FILE rb:2");
}

// f11 is read at width 2 as x = 3, and f011 at width 3 as 0 + 2 + 4 = 6. If the resize came later
// than the next input, the third digit would be ignored and x would be 2.
TEST_F(RestoreTest, ResizeRecordsApplyBeforeTheNextInput)
{
    // x grew from 2 to 3 bits during the first check; the next input has
    // three digits for x.
    FakeProblem& p = maskProblem();
    CaptureStream out(std::cout);
    EXPECT_TRUE(restore(p, "f11 c00 rx:3 f011"));
    EXPECT_EQ(p.inputWidth("x"), 3);
    ASSERT_GE(p.tried.size(), 2u);
    EXPECT_EQ(p.tried[0], (Values{{"x", 3}}));
    EXPECT_EQ(p.tried[1], (Values{{"x", 6}}));
    // Each input goes to the finder at the widths it was tried with.
    EXPECT_EQ(p.triedWidths[0], (Values{{"x", 2}}));
    EXPECT_EQ(p.triedWidths[1], (Values{{"x", 3}}));
}

TEST_F(RestoreTest, ReplayIsWrittenToTheCheckpointItReadsFrom)
{
    const std::string path = tempPath("same");
    std::ofstream(path) << "f11\nc00\nrx:3\nf010\nc10\n";
    {
        // The scope ends the first run and with it its lock; otherwise the second resume of the
        // same path would be refused as a second writer.
        FakeProblem p(finder, checker, maskSpec);
        declareMask(p);
        CaptureStream out(std::cout);
        // c = 1 is right on every 3-bit input too.
        EXPECT_TRUE(resumeInto(p, path));
        // The records end in c = 1, which the check accepts, so the file has to come out exactly
        // as it went in, with nothing added.
        EXPECT_EQ(finder.solveCount(), 0);
    }
    EXPECT_EQ(readFile(path), "f11\nc00\nrx:3\nf010\nc10\n");

    // Resuming the resumed run replays the same records.
    RecordingSolver f(FIND), k(CHECK);
    FakeProblem again(f, k, maskSpec);
    declareMask(again);
    CaptureStream out(std::cout);
    EXPECT_TRUE(resumeInto(again, path));
    // f010 is x = 2 at three bits. The second resume sees the same inputs, so the width record
    // survived the rewriting in its place before f010.
    EXPECT_EQ(again.tried, (std::vector<Values>{{{"x", 3}}, {{"x", 2}}}));
    EXPECT_EQ(readFile(path), "f11\nc00\nrx:3\nf010\nc10\n");
    std::remove(path.c_str());
}

TEST_F(RestoreTest, AResumeKeepsTheOldRecordsOnDiskUntilItHasWrittenThemAgain)
{
    const std::string path = tempPath("kept");
    const std::string records = "f11\nc00\nrx:3\nf010\nc00\nf110\nc10\n";
    std::ofstream(path) << records;
    {
        FakeProblem p(finder, checker, maskSpec);
        declareMask(p);
        // A kill at any of these moments leaves the old records in place.
        int seen = 0;
        // Runs before each input reaches the finder. Even at the third and last input the name
        // still leads to the complete old file, because the replayed records go to the file beside
        // it.
        p.onFinderInput = [&] {
            ++seen;
            EXPECT_EQ(readFile(path), records);
        };
        CaptureStream out(std::cout);
        EXPECT_TRUE(resumeInto(p, path));
        // Exactly the three recorded inputs: the last candidate c = 1 passes its check, so the
        // loop adds none of its own.
        EXPECT_EQ(seen, 3);
        EXPECT_FALSE(std::ifstream(path + ".resume").is_open());
    }
    EXPECT_EQ(readFile(path), records);

    // A replay that stops at a corrupted record leaves the file as it was.
    const std::string corrupted = records + "x1\n";
    std::ofstream(path) << corrupted;
    {
        FakeProblem p(finder, checker, maskSpec);
        declareMask(p);
        CaptureStream out(std::cout), err(std::cerr);
        // Standard error is captured as well, to keep the expected error out of the test output.
        EXPECT_THROW(resumeInto(p, path), BasicError);
    }
    EXPECT_EQ(readFile(path), corrupted);
    EXPECT_FALSE(std::ifstream(path + ".resume").is_open());
    std::remove(path.c_str());
}

// The records come from a stream with another name, so the checkpoint's old content is not needed
// by the replay and may go at the first record. No second file is used.
TEST_F(RestoreTest, ARestoreFromAnotherFileEmptiesTheCheckpointAtOnce)
{
    const std::string path = tempPath("other");
    std::ofstream(path) << "f11\n";
    FakeProblem& p = maskProblem();
    CaptureStream out(std::cout);
    p.startCheckpointing(path);
    EXPECT_TRUE(restore(p, "f11\nc00\nf01\n"));
    // A prefix check, since the loop goes on writing after the replayed records. The last of them,
    // f01, is an input and so comes from the loop.
    EXPECT_EQ(readFile(path).rfind("f11\nc00\nf01\n", 0), 0u);
    EXPECT_FALSE(std::ifstream(path + ".resume").is_open());
    std::remove(path.c_str());
}

// The replay leaves the last input to the loop, which also writes it. Writing it in both places
// would put a second f01 where c10 is expected; that candidate follows because x = 3 already rules
// out c = 0 and both inputs allow c = 1.
TEST_F(RestoreTest, FinalInputIsWrittenOnceByTheLoop)
{
    const std::string path = tempPath("final");
    std::ofstream(path) << "f11\nc00\nf01\n";
    FakeProblem& p = maskProblem();
    CaptureStream out(std::cout);
    EXPECT_TRUE(resumeInto(p, path));
    std::istringstream file(readFile(path));
    std::vector<std::string> records;
    for (std::string r; file >> r;)
        records.push_back(r);
    ASSERT_GE(records.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(records.begin(), records.begin() + 4),
              (std::vector<std::string>{"f11", "c00", "f01", "c10"}));
    std::remove(path.c_str());
}

TEST_F(RestoreTest, AWidthBeyondTheRunsLimitEndsTheReplayAtItsRecord)
{
    // x grew to 4 bits in a run that let it; this one stops at 3. The
    // records before rx:4 are replayed, c = 0 is checked, and the run goes
    // on from its counterexample. A width no input can have is still a
    // corrupted record.
    struct Case { const char* text; std::string warning; std::string error; } cases[] = {
        {"f11 c00 rx:4 f0110 c10",
         "Warning: the checkpoint file in-memory records widens x to 4 bits, beyond -overrideInputs 3; "
         "the replay ends at that record\n", ""},
        {"rx:9 f11", "Warning: the checkpoint file in-memory records widens x to 9 bits, beyond -overrideInputs 3; "
                     "the replay ends at that record\n", ""},
        {"f11 c00 rx:33", "", "Error: CORRUPTED FILE rx:33"},
    };
    for (const Case& c : cases) {
        RecordingSolver f(FIND), k(CHECK);
        FakeProblem p(f, k, maskSpec);
        declareMask(p);
        // Lower than the 4 and 9 bits in the records, but higher than the current 2, so x could
        // still grow in this run.
        p.limitInputs(3);
        CaptureStream out(std::cout);
        if (!c.error.empty()) {
            EXPECT_EQ(basicErrorLine([&] { restore(p, c.text); }), c.error) << c.text;
            continue;
        }
        CaptureStream err(std::cerr);
        EXPECT_TRUE(restore(p, c.text)) << c.text;
        EXPECT_EQ(err.text(), c.warning);
        // The record that ends the replay is not reported as read, and the width it asked for is
        // not applied.
        EXPECT_FALSE(contains(out.text(), " Read rx:")) << out.text();
        EXPECT_EQ(p.inputWidth("x"), 2);
        // The first case checks the recorded c = 0 and gets a second input from it. In the second
        // nothing was replayed, so the run starts from a random input: an odd x gives c = 1 with
        // no further input, an even one gives c = 0 and then a counterexample.
        EXPECT_EQ(p.checked.front(), (Values{{"c", p.tried.size() > 1 ? 0 : 1}})) << c.text;
        EXPECT_EQ(p.controlBits(), (std::vector<int>{1, -1}));
    }
}

// Only the whole records f11 and c00 are replayed; the cut f0 is dropped, although padding it
// could look like a valid input. The run then checks c = 0 and solves on to the answer.
TEST_F(RestoreTest, AResumeWhoseReadFailsSolvesOnWithoutCheckpointsAndLeavesTheFile)
{
    const std::string path = tempPath("unread");
    const std::string records = "f11\nc00\nf01\nc11\nf10\n";
    std::ofstream(path) << records;
    FakeProblem& p = maskProblem();
    CaptureStream out(std::cout), err(std::cerr);
    p.startCheckpointing(path);
    FailingAfter failing("f11\nc00\nf0");
    std::istream in(&failing);
    EXPECT_TRUE(p.restoreAndSolve(in, path));
    EXPECT_EQ(p.tried.front(), (Values{{"x", 3}}));
    EXPECT_EQ(p.checked.front(), (Values{{"c", 0}}));
    EXPECT_EQ(p.controlBits(), (std::vector<int>{1, -1}));
    EXPECT_EQ(err.text(), "Warning: cannot read the checkpoint file " + path +
                              " after 2 records; the run goes on from them without checkpoints, leaving the file as "
                              "it is\n");
    // The file still has f01, c11 and f10, which this run never read, so neither the replay nor
    // the loop's own records may replace it.
    EXPECT_EQ(readFile(path), records);
    EXPECT_FALSE(std::ifstream(path + ".resume").is_open());
    std::remove(path.c_str());
}

}  // namespace
