#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "CaptureStreams.h"
#include "DagFixtures.h"
#include "DagOptim.h"
#include "DagInterpreter.h"
#include "ErrorCapture.h"
#include "LoopTestSupport.h"
#include "MiniSATSolver.h"
#include "ProgramOptions.h"
#include "RecordingSolver.h"
#include "SolveFromInput.h"
#include "SolverException.h"
#include "TextExpect.h"
#include "InputParser/InputFixture.h"

namespace {

using looptest::contains;
using looptest::readFile;
using looptest::tempPath;

using Values = std::map<std::string, int>;
// Builds the spec (parvel false) or the Parvel of a problem into a DAG.
using Builder = std::function<void(BooleanDAG& dag, bool parvel)>;

// spec: out = a ^ b; Parvel: out = (k1 & a) ^ (k2 & b). Only k1 = k2 = 1 is
// right.
void xorProblem(BooleanDAG& d, bool parvel)
{
    bool_node* a = d.add_input(-1, "a");
    bool_node* b = d.add_input(-1, "b");
    if (parvel) {
        a = d.make_node(d.add_control(-1, "k1"), a, bool_node::AND);
        b = d.make_node(d.add_control(-1, "k2"), b, bool_node::AND);
    }
    d.add_output(-1, d.make_node(a, b, bool_node::XOR), "out");
}

// spec: out = x < 6; Parvel: out = x < c for the 5-bit control c. While x
// has 2 bits every c from 4 on is right: only the wider inputs pin c to 6.
void lessProblem(BooleanDAG& d, bool parvel)
{
    bool_node* x = d.add_input(2, "x");
    bool_node* bound = parvel ? d.add_control(5, "c") : dagfix::addConst(d, 6);
    d.add_output(-1, d.make_node(x, bound, bool_node::LT), "out");
}

// spec: out = a; Parvel: out = k. No control is right for both values of a.
void unsolvableProblem(BooleanDAG& d, bool parvel)
{
    bool_node* a = d.add_input(-1, "a");
    d.add_output(-1, parvel ? d.add_control(-1, "k") : a, "out");
}

// The control values of writeControls' text: "name\tv" or "name_i\tv" lines.
Values parseControls(const std::string& text)
{
    Values values;
    std::istringstream in(text);
    for (std::string name; std::getline(in, name, '\t');) {
        int v = 0;
        in >> v;
        in.ignore();
        const size_t bar = name.rfind('_');
        if (bar != std::string::npos && name.find_first_not_of("0123456789", bar + 1) == std::string::npos)
            values[name.substr(0, bar)] |= (v == 1) << std::stoi(name.substr(bar + 1));
        else
            values[name] = v == 1;
    }
    return values;
}

// Every assignment of the DAG's inputs, with its integer inputs widened to
// intBits bits.
std::vector<Values> allInputs(BooleanDAG& dag, int intBits)
{
    std::vector<Values> all(1);
    for (bool_node* input : dag.nodes_of_type(bool_node::SRC)) {
        int& bits = static_cast<INTER_node*>(NOT_NULL(input))->nbits;
        if (bits > 1)
            bits = intBits;
        std::vector<Values> next;
        for (const Values& v : all)
            for (int value = 0; value < (1 << bits); ++value) {
                Values w = v;
                w[input->name] = value;
                next.push_back(w);
            }
        all = next;
    }
    return all;
}

// Whether the Parvel with these controls agrees with its spec on every input
// of up to intBits bits, by evaluating fresh copies of both.
bool agreesWithSpec(const Builder& build, const Values& controls, int intBits)
{
    BooleanDAG spec, parvel;
    build(spec, false);
    build(parvel, true);
    bool agree = true;
    for (const Values& in : allInputs(parvel, intBits)) {
        Values specIn;
        for (bool_node* input : spec.nodes_of_type(bool_node::SRC)) {
            const INTER_node& twin = static_cast<INTER_node&>(dagfix::nodeNamed(parvel, NOT_NULL(input)->name));
            static_cast<INTER_node*>(input)->nbits = twin.nbits;
            specIn[input->name] = in.at(input->name);
        }
        agree = agree && evaluateDag(spec, specIn).output("out") == evaluateDag(parvel, in, controls).output("out");
    }
    spec.delete_all_nodes();
    parvel.delete_all_nodes();
    return agree;
}

class SolveFromInputTest : public dagfix::DagTest {
protected:
    void SetUp() override
    {
        DagTest::SetUp();
        options = looptest::defaultOptions();
        INBITS = 5;
    }
    void TearDown() override
    {
        gOptions = nullptr;
        // The miter took the Parvel's nodes; only the miter owns them now.
        DagTest::TearDown();
    }

    // dag := the miter of the problem.
    void buildMiter(const Builder& build)
    {
        build(dag, false);
        BooleanDAG* parvel = new BooleanDAG();
        build(*parvel, true);
        joinParvel(parvel);
    }

    // Solves the miter in dag with MiniSat; returns the controls written.
    struct Run {
        bool ok = false;
        std::string controls;
        std::string out;
    };
    Run solveWithMiniSat(int seedsize = 1, const std::string& checkpoint = "", const std::string& restore = "")
    {
        MiniSATSolver finder("p_find", FIND), checker("p_check", CHECK);
        Run run;
        CaptureStream out(std::cout);
        {
            SolveFromInput solver(std::cout, &dag, &finder, &checker, seedsize, INBITS);
            solver.seed = 11;
            if (!checkpoint.empty())
                solver.startCheckpointing(checkpoint);
            solver.initSolvers();
            if (restore.empty()) {
                run.ok = solver.solve();
            } else {
                std::ifstream in(restore);
                run.ok = solver.restoreAndSolve(in, restore);
            }
            std::ostringstream controls;
            solver.writeControls(controls);
            run.controls = controls.str();
        }
        run.out = out.text();
        return run;
    }

    // dag := the miter of dag and the Parvel, whose DAG is freed with the
    // nodes the miter does not take.
    void joinParvel(BooleanDAG* parvel)
    {
        std::unique_ptr<BooleanDAG> owner(parvel);
        std::vector<bool_node*> io = dagfix::ioNodesOf(*parvel);
        dag.build_miter(*parvel);
        dagfix::deleteIoNodesLeftOut(io, dag);
    }

    std::unique_ptr<ProgramOptions> options;
};

TEST(BitsToInt, SumsTheTrueBits)
{
    EXPECT_EQ(bitsToInt({-1, 1, 1}, 0, 3), 6);
    EXPECT_EQ(bitsToInt({9, -1, 1, 0, 1}, 1, 4), 10);
    EXPECT_EQ(bitsToInt({0, 2}, 0, 2), 2);
    EXPECT_EQ(bitsToInt(std::vector<int>(32, 1), 0, 32), -1);
}

TEST_F(SolveFromInputTest, DeclaresInputsAndControlsInListOrder)
{
    dag.add_input(2, "x");
    dag.add_input(-1, "b");
    bool_node* c = dag.add_control(3, "c");
    dag.add_control(-1, "k");
    dag.add_control(0, "z");
    dag.add_output(-1, dag.make_node(c, dag.nodes[1], bool_node::LT), "out");
    RecordingSolver finder(FIND), checker(CHECK);
    options->verbosity = 3;
    CaptureStream out(std::cout);
    SolveFromInput solver(std::cout, &dag, &finder, &checker, 4, INBITS);
    EXPECT_EQ(out.text(), "  # OF CONTROLS:    3\n control_ints = 2 \t control_bits = 1\nRandom seeds = 4\n");
    EXPECT_EQ(solver.inputOffset("x__S"), 0);
    EXPECT_EQ(solver.inputOffset("b__S"), 2);
    EXPECT_EQ(solver.controlOffset("c__CTRL"), 0);
    EXPECT_EQ(solver.controlOffset("k__CTRL"), 3);
    EXPECT_EQ(solver.totalControlBits(), 4);
    EXPECT_EQ(solver.randomInputs, 4);
    // Before any candidate every control bit reads 0; the 0-bit control
    // writes nothing.
    std::ostringstream controls;
    solver.writeControls(controls);
    EXPECT_EQ(controls.str(), "c_0\t0\nc_1\t0\nc_2\t0\nk\t0\n");
}

TEST_F(SolveFromInputTest, NodeValuesAndTheirErrors)
{
    bool_node* x = dag.add_input(3, "x");
    bool_node* c = dag.add_control(-1, "c");
    dag.add_output(-1, dag.make_node(x, c, bool_node::LT), "out");
    RecordingSolver finder(FIND), checker(CHECK);
    CaptureStream out(std::cout);
    SolveFromInput solver(std::cout, &dag, &finder, &checker, 1, INBITS);
    int nbits = 0;
    std::vector<int> bits = {-1, 1, 1};
    EXPECT_EQ(solver.nodeValue(x, bits, nbits), 6);
    EXPECT_EQ(nbits, 3);
    std::vector<int> one = {-1};
    EXPECT_EQ(solver.nodeValue(c, one, nbits), -1);
    options->showinputs = true;
    solver.nodeValue(x, bits, nbits);
    EXPECT_TRUE(contains(out.text(), " input x__S has value 6\n"));

    std::vector<int> shortBits = {1, 1};
    EXPECT_EQ(basicErrorLine([&] { solver.nodeValue(x, shortBits, nbits); }),
              "Error: There should be a control entry for each iid b insize=2  iid+nbits=3");
    std::vector<int> zero = {0, 1, 1};
    EXPECT_EQ(basicErrorLine([&] { solver.nodeValue(x, zero, nbits); }), "Error: This is bad, really bad");
    static_cast<INTER_node*>(NOT_NULL(x))->nbits = 2;
    EXPECT_EQ(basicErrorLine([&] { solver.nodeValue(x, bits, nbits); }), "Error: Size missmatch for input x__S");
}

TEST_F(SolveFromInputTest, SolvesBitControls)
{
    buildMiter(xorProblem);
    const Run run = solveWithMiniSat();
    ASSERT_TRUE(run.ok) << run.out;
    EXPECT_EQ(run.controls, "k1\t1\nk2\t1\n");
    EXPECT_TRUE(agreesWithSpec(xorProblem, parseControls(run.controls), 1));
    EXPECT_TRUE(contains(run.out, " *GOT THE CORRECT ANSWER IN "));
}

TEST_F(SolveFromInputTest, WideningPinsAnIntegerControl)
{
    buildMiter(lessProblem);
    const Run run = solveWithMiniSat();
    ASSERT_TRUE(run.ok) << run.out;
    const Values controls = parseControls(run.controls);
    EXPECT_EQ(controls.at("c"), 6);
    EXPECT_TRUE(agreesWithSpec(lessProblem, controls, INBITS));
    // x grew to the full width and stays there.
    const std::vector<bool_node*>& inputs = dag.nodes_of_type(bool_node::SRC);
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(static_cast<INTER_node*>(NOT_NULL(inputs[0]))->nbits, INBITS);
}

TEST_F(SolveFromInputTest, UnsolvableProblemFailsWithZeroControls)
{
    buildMiter(unsolvableProblem);
    const Run run = solveWithMiniSat();
    EXPECT_FALSE(run.ok);
    EXPECT_TRUE(contains(run.out, "******** FAILED ********"));
    // k's candidate of the first iteration is kept.
    EXPECT_TRUE(run.controls == "k\t1\n" || run.controls == "k\t-1\n") << run.controls;
}

TEST_F(SolveFromInputTest, SeveralRandomSeeds)
{
    buildMiter(lessProblem);
    const Run run = solveWithMiniSat(4);
    ASSERT_TRUE(run.ok) << run.out;
    EXPECT_EQ(parseControls(run.controls).at("c"), 6);
    EXPECT_TRUE(contains(run.out, "Random seeds = 4\n"));
}

TEST_F(SolveFromInputTest, SpecializedFinderCopies)
{
    options->olevel = 7;
    options->verbosity = 3;
    buildMiter(lessProblem);
    const Run run = solveWithMiniSat(2);
    ASSERT_TRUE(run.ok) << run.out;
    EXPECT_EQ(parseControls(run.controls).at("c"), 6);
    EXPECT_TRUE(contains(run.out, " * Specializing problem for inputs\n"));
    EXPECT_FALSE(contains(run.out, "* RECYCLED "));
}

TEST_F(SolveFromInputTest, CheckpointThenRestore)
{
    buildMiter(lessProblem);
    const std::string path = tempPath("miter_run");
    const Run first = solveWithMiniSat(1, path);
    ASSERT_TRUE(first.ok) << first.out;
    const std::string records = readFile(path);
    // The widening wrote resize records.
    EXPECT_TRUE(contains(records, "rx__S:3\n")) << records;
    EXPECT_TRUE(contains(records, "rx__S:5\n")) << records;

    // A new run on the same problem, restored from the file it also
    // checkpoints to: it checks the last candidate and is done.
    dag.delete_all_nodes();
    dag = BooleanDAG();
    reset_node_uids();
    buildMiter(lessProblem);
    const Run second = solveWithMiniSat(1, path, path);
    ASSERT_TRUE(second.ok) << second.out;
    EXPECT_TRUE(contains(second.out, " *GOT THE CORRECT ANSWER IN 0 iterations.\n")) << second.out;
    EXPECT_EQ(second.controls, first.controls);
    EXPECT_FALSE(contains(second.out, "Size missmatch"));
    EXPECT_EQ(readFile(path), records);
    std::remove(path.c_str());
}

TEST_F(SolveFromInputTest, RestoreOfARunCutOffAfterWidening)
{
    buildMiter(lessProblem);
    const std::string path = tempPath("miter_cut");
    // A first candidate c = 4, the inputs grown to 3 bits, and the next
    // input x = 5 with three digits.
    std::ofstream(path) << "f00\nc00100\nrx__S:3\nf101\n";
    const Run run = solveWithMiniSat(1, "", path);
    ASSERT_TRUE(run.ok) << run.out;
    EXPECT_EQ(parseControls(run.controls).at("c"), 6);
    std::remove(path.c_str());
}

TEST_F(SolveFromInputTest, GrowingStepsOverARecordingChecker)
{
    // The checker never finds a counterexample: x grows 2 -> 5, with the
    // controls specialised from the second widening pass on. The finder
    // answers c = 4, right on every 2-bit input (c's bits are variables 1
    // to 5).
    buildMiter(lessProblem);
    options->verbosity = 3;
    RecordingSolver finder(FIND), checker(CHECK);
    checker.defaultResult = UNSATISFIABLE;
    finder.setModelValue(3, 1);
    CaptureStream out(std::cout);
    SolveFromInput solver(std::cout, &dag, &finder, &checker, 1, INBITS);
    solver.initSolvers();
    EXPECT_TRUE(solver.solve());
    const std::string text = out.text();
    const char* steps[] = {"* growing the inputs\n",       " * iter = 0  gnbits = 3\n",
                           " * iter = 1  gnbits = 4\n",    " * Specializing problem for controls\n",
                           " * iter = 2  gnbits = 5\n",    "* growing the inputs\n",
                           "* Done growing inputs. All integer inputs have reached size 5\n",
                           " * Cleaning up alternative problem\n"};
    ASSERT_TRUE(containsInOrder(text, steps));
    EXPECT_EQ(solver.inputWidth("x__S"), 5);
    EXPECT_EQ(checker.solveCount(), 4);
}

TEST_F(SolveFromInputTest, RestoreBetweenTwoGrowingPassesGoesOnFromTheLastOne)
{
    // The first run checked c = 4 at 2 and 3 bits, grew x to 4 bits and was
    // cut off. The restored run adds x = 0 at 2 bits to the finder, then
    // checks at 4 bits on the problem specialised to the controls, as the
    // first run did, and goes on to 5 bits: two checks, not four.
    buildMiter(lessProblem);
    options->verbosity = 3;
    const std::string path = tempPath("miter_growing");
    std::ofstream(path) << "f00\nc00100\nrx__S:3\nrx__S:4\n";
    RecordingSolver finder(FIND), checker(CHECK);
    checker.defaultResult = UNSATISFIABLE;
    CaptureStream out(std::cout);
    SolveFromInput solver(std::cout, &dag, &finder, &checker, 1, INBITS);
    solver.initSolvers();
    std::ifstream in(path);
    EXPECT_TRUE(solver.restoreAndSolve(in, path));
    const std::string text = out.text();
    const char* steps[] = {"BEG CHECK\n",
                           " * iter = 1  gnbits = 4\n",
                           " * Specializing problem for controls\n",
                           "* growing the inputs\n",
                           " * iter = 2  gnbits = 5\n",
                           "* Done growing inputs. All integer inputs have reached size 5\n",
                           " * Cleaning up alternative problem\n",
                           " *GOT THE CORRECT ANSWER IN 0 iterations.\n"};
    ASSERT_TRUE(containsInOrder(text, steps));
    EXPECT_FALSE(contains(text, " * iter = 0")) << text;
    EXPECT_EQ(checker.solveCount(), 2);
    EXPECT_EQ(finder.solveCount(), 0);
    const std::vector<std::string> finderRanges = finder.logOf("labelVariables");
    ASSERT_EQ(finderRanges.size(), 2u);
    EXPECT_EQ(finderRanges[1].substr(0, 20), "labelVariables x__S ") << finderRanges[1];
    EXPECT_EQ(finderRanges[1].substr(finderRanges[1].size() - 2), " 2") << finderRanges[1];
    EXPECT_EQ(solver.inputWidth("x__S"), 5);
    EXPECT_EQ(parseControls([&] {
                  std::ostringstream controls;
                  solver.writeControls(controls);
                  return controls.str();
              }()).at("c"),
              4);
    std::remove(path.c_str());
}

TEST_F(SolveFromInputTest, CheckCopyIsDroppedWhenTheCheckerThrows)
{
    buildMiter(lessProblem);
    RecordingSolver finder(FIND), checker(CHECK);
    finder.setModelValue(3, 1);
    // Clean checks at 2, 3 and 4 bits; the check at 5 bits, on the copy
    // specialised for the controls, runs out of memory.
    for (int i = 0; i < 3; ++i)
        checker.queueSolve(UNSATISFIABLE);
    checker.queueSolve(MEM_OUT);
    CaptureStream out(std::cout);
    SolveFromInput solver(std::cout, &dag, &finder, &checker, 1, INBITS);
    solver.initSolvers();
    const int nodes = dag.size();
    try {
        solver.solve();
        ADD_FAILURE() << "no exception";
    } catch (SolverException* e) {
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->code, MEM_OUT);
        delete e;
    }
    // The solver is back on the problem it was given.
    std::ostringstream controls;
    solver.writeControls(controls);
    EXPECT_EQ(parseControls(controls.str()).at("c"), 4);
    EXPECT_EQ(dag.size(), nodes);
}

TEST_F(SolveFromInputTest, SpecializedCopiesAreEncodedAfresh)
{
    // Copies for x = 1 and x = 3 differ only in a constant; each must get
    // literals and an assertion of its own, never the values encoded for
    // the other copy.
    options->olevel = 7;
    buildMiter(lessProblem);
    RecordingSolver finder(FIND), checker(CHECK);
    CaptureStream out(std::cout);
    SolveFromInput solver(std::cout, &dag, &finder, &checker, 1, INBITS);
    solver.initSolvers();
    std::vector<int> one = {1, -1};
    solver.addFinderInput(one);
    std::vector<int> three = {1, 1};
    solver.addFinderInput(three);
    const std::vector<std::string> asserted = finder.logOf("assertLiteral");
    ASSERT_EQ(asserted.size(), 2u);
    EXPECT_NE(asserted[0], asserted[1]);
}

TEST_F(SolveFromInputTest, RecyclingReportsUnchangedInputs)
{
    buildMiter(xorProblem);
    options->verbosity = 3;
    RecordingSolver finder(FIND), checker(CHECK);
    CaptureStream out(std::cout);
    SolveFromInput solver(std::cout, &dag, &finder, &checker, 1, INBITS);
    solver.initSolvers();
    std::vector<int> input = {1, -1};
    solver.addFinderInput(input);
    solver.addFinderInput(input);
    input[1] = 1;
    solver.addFinderInput(input);
    const std::string text = out.text();
    const size_t first = text.find("* RECYCLED 0 values out of 2\n");
    ASSERT_NE(first, std::string::npos) << text;
    const size_t second = text.find("* RECYCLED 2 values out of 2\n", first);
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_NE(text.find("* RECYCLED 1 values out of 2\n", second), std::string::npos) << text;
}

TEST_F(SolveFromInputTest, QbfPreparationEncodesWithVariables)
{
    buildMiter(xorProblem);
    RecordingSolver finder(FIND), checker(CHECK);
    CaptureStream out(std::cout);
    SolveFromInput solver(std::cout, &dag, &finder, &checker, 1, INBITS);
    solver.prepareQbfOutput();
    EXPECT_TRUE(contains(out.text(), " Outputing a map of size 4\n"));
    EXPECT_TRUE(contains(out.text(), "* declare k1__CTRL[1] "));
    EXPECT_FALSE(checker.logOf("assertLiteral").empty());
}

TEST_F(SolveFromInputTest, ModelTextOfAProblem)
{
    // No controls: the spec's output against a copy of itself.
    BooleanDAG* copy = new BooleanDAG();
    xorProblem(dag, false);
    xorProblem(*copy, false);
    joinParvel(copy);
    RecordingSolver finder(FIND), checker(CHECK);
    CaptureStream out(std::cout);
    SolveFromInput solver(std::cout, &dag, &finder, &checker, 1, INBITS);
    std::ostringstream text;
    solver.writeEuclid(text);
    EXPECT_TRUE(contains(out.text(), "BEFORE OUTPUTING STATE\n"));
    EXPECT_EQ(text.str(), "MODEL PROBLEM_\nCONTROL \nEXTVAR\nSTOREVAR\nVAR\n\nCONST\n"
                          "PROBLEM_a__S_1 : TRUTH ; \n"
                          "PROBLEM_b__S_0 : TRUTH ; \n"
                          "DEFINE\n"
                          "PROBLEM_name_2__XOR_2 := PROBLEM_a__S_1 ^ PROBLEM_b__S_0; \n"
                          "PROBLEM_name_3__XOR_3 := PROBLEM_a__S_1 ^ PROBLEM_b__S_0; \n"
                          "PROBLEM_name_4__EQ_4 := ( case PROBLEM_name_2__XOR_2: 1; default : 0; esac ) = "
                          "( case PROBLEM_name_3__XOR_3: 1; default : 0; esac ); \n"
                          "PROBLEM_root := PROBLEM_name_4__EQ_4;\n"
                          " EXEC \n"
                          "decide(PROBLEM_root);\n");
}

TEST_F(SolveFromInputTest, ModelTextStopsAtAControl)
{
    buildMiter(xorProblem);
    RecordingSolver finder(FIND), checker(CHECK);
    CaptureStream out(std::cout), err(std::cerr);
    SolveFromInput solver(std::cout, &dag, &finder, &checker, 1, INBITS);
    std::ostringstream text;
    EXPECT_THROW(solver.writeEuclid(text), BasicError);
    EXPECT_TRUE(contains(err.text(), "Error: There should  be no controls left !!\n"));
}

}  // namespace

namespace {

// A problem read from the input language: one bit control s and the
// integer controls k, m and t, each with a unique right value; t = 6 is
// pinned only once x is wider than 2 bits.
const char* kLoopProgram = R"(// loop.pv
Filter Loop {
  spec(int x, bit b, !int y, !bit z) {
    y = b ? (x + 6) : (x * 3);
    z = x < 6;
  }

  impl PARVELS spec (int x, bit b, !int y, !bit z) {
    y = (b ^ <s>) ? (x + <k 3>) : (x * <m 2>);
    z = x < <t 3>;
  }
}
)";

class ParsedProblemTest : public inputfix::InputTest {
protected:
    // The miter of the file's only Parvel, simplified as at -olevel 3 and
    // above. The Parvel's DAG leaves the parser's tables: its nodes now
    // belong to the miter.
    BooleanDAG* parseMiter()
    {
        parse(kLoopProgram);
        EXPECT_EQ(gParvelToSpec.size(), 1u);
        BooleanDAG* parvel = NOT_NULL(gParvelToSpec.empty() ? nullptr : gParvelToSpec.begin()->first);
        BooleanDAG* miter = &function("spec");
        miter->build_miter(*parvel);
        gParvelToSpec.clear();
        gParvelDags.clear();
        DagOptim(*miter, INBITS).process(*miter);
        return miter;
    }

    // Whether impl with these controls agrees with spec on every input of up
    // to INBITS bits, by evaluating freshly parsed DAGs.
    bool agreesOnEveryInput(const Values& controls)
    {
        inputfix::clearParserTables();
        parse(kLoopProgram);
        BooleanDAG& spec = function("spec");
        BooleanDAG& impl = *NOT_NULL(gParvelToSpec.empty() ? nullptr : gParvelToSpec.begin()->first);
        for (BooleanDAG* dag : {&spec, &impl})
            for (bool_node* input : dag->nodes_of_type(bool_node::SRC))
                if (NOT_NULL(input)->name == "x")
                    static_cast<INTER_node*>(input)->nbits = INBITS;
        for (int x = 0; x < (1 << INBITS); ++x)
            for (int b = 0; b < 2; ++b) {
                const Values in = {{"x", x}, {"b", b}};
                const DagEvaluation want = evaluateDag(spec, in);
                const DagEvaluation got = evaluateDag(impl, in, controls);
                if (want.outputs != got.outputs || !got.assertions_hold())
                    return false;
            }
        return true;
    }
};

TEST_F(ParsedProblemTest, MiniSatFindsTheControlsOfAParsedProblem)
{
    for (int olevel : {5, 7}) {
        options->olevel = olevel;
        BooleanDAG* miter = parseMiter();
        MiniSATSolver finder("spec_find", FIND), checker("spec_check", CHECK);
        std::ostringstream written;
        bool ok = false;
        {
            CaptureStream out(std::cout);
            SolveFromInput solver(written, miter, &finder, &checker, 2, INBITS);
            solver.seed = 5;
            solver.initSolvers();
            ok = solver.solve();
            solver.writeControls(written);
        }
        ASSERT_TRUE(ok) << olevel;
        const Values controls = parseControls(written.str());
        EXPECT_EQ(controls, (Values{{"k", 6}, {"m", 3}, {"s", 0}, {"t", 6}})) << written.str();
        EXPECT_TRUE(agreesOnEveryInput(controls)) << olevel;
        inputfix::clearParserTables();
    }
}

}  // namespace
