/*
 * Runs the same problems through several back ends and checks that they agree. The small problems
 * compare the answer with a fixed one and test the model with a predicate, since solvers may
 * choose different models. The synthesis loop pairs a finder with a checker: the finder proposes
 * controls that fit the inputs seen so far, the checker looks for an input where they fail, and
 * that input goes back to the finder. The finder keeps its constraints between rounds through
 * reset, while the checker starts anew through discardProblem.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AbcTestEnvironment.h"
#include "CaptureStreams.h"
#include "NonNull.h"
#include "VarRegistry.h"
#include "createSolver.h"

namespace {

const SolverKind kKinds[] = {ABC, ABCLIGHT, ZCHAFF, MINI};

class BackEndAgreement : public AbcTest {};

// A back end made quietly: the factory's line is not what these tests
// look at. No back end ends the test.
std::unique_ptr<SATSolver> makeQuietly(SolverKind kind, SolverMode mode)
{
    // The capture ends on return, so a caller that wants the solver's later output hidden needs
    // its own.
    CaptureStream out(std::cout);
    return NOT_NULL(createSolver(kind, mode, mode == FIND ? "p_find" : "p_check"));
}

// One small problem over input variables: the expected answer and, for a
// satisfiable one, what every model must meet (values read with ==1).
struct Problem {
    const char* what;
    SolverMode mode;
    int inputs;
    // Adds gates and constraints over the inputs, which are already declared and passed in order.
    std::function<void(SATSolver&, const std::vector<int>&)> build;
    SolverResult answer;
    // Null for the unsatisfiable problems, where it is not called.
    std::function<bool(const std::vector<bool>&)> model;
};

TEST_F(BackEndAgreement, SameAnswersAndSoundModelsOnSmallProblems)
{
    const Problem problems[] = {
        {"find and", FIND, 2,
         [](SATSolver& s, const std::vector<int>& in) {
             int x = s.freshVariable();
             s.defineAnd(x, in[0], -in[1]);
             s.assertLiteral(x);
         },
         SATISFIABLE, [](const std::vector<bool>& m) { return m[0] && !m[1]; }},
        {"find contradiction", FIND, 1,
         [](SATSolver& s, const std::vector<int>& in) {
             s.assertLiteral(in[0]);
             s.fixLiteral(-in[0]);
         },
         UNSATISFIABLE, nullptr},
        {"find nothing asserted", FIND, 1, [](SATSolver&, const std::vector<int>&) {}, SATISFIABLE,
         [](const std::vector<bool>&) { return true; }},
        {"find mux and wide or", FIND, 4,
         [](SATSolver& s, const std::vector<int>& in) {
             int m = s.freshVariable(), o = s.freshVariable();
             s.defineMux(m, in[0], in[1], -in[2]);
             int lits[] = {o, -in[0], in[2], in[3]};
             s.defineBigOr(lits, 3);
             s.assertLiteral(m);
             // Denying o makes all its terms false: in[0] = 1, in[2] = 0 and in[3] = 0. The mux
             // then selects in[1], which has to be 1.
             s.assertLiteral(-o);
         },
         SATISFIABLE, [](const std::vector<bool>& m) { return m[0] && m[1] && !m[2] && !m[3]; }},
        {"check breaks one", CHECK, 2,
         [](SATSolver& s, const std::vector<int>& in) {
             int x = s.freshVariable();
             s.defineOr(x, in[0], in[1]);
             s.assertLiteral(x);
             // With in[0] false, x equals in[1], so breaking the assertion takes in[1] = 0.
             s.fixLiteral(-in[0]);
         },
         SATISFIABLE, [](const std::vector<bool>& m) { return !m[1]; }},
        {"check definitions forbid breaking", CHECK, 2,
         [](SATSolver& s, const std::vector<int>& in) {
             int x = s.freshVariable(), y = s.freshVariable();
             s.defineXor(x, in[0], in[1]);
             s.defineCopy(y, in[1]);
             s.assertLiteral(x);
             s.assertLiteral(y);
             // Inputs fixed to 0 and 1 give x = 1 and y = 1, so neither assertion can be broken.
             s.fixLiteral(-in[0]);
             s.fixLiteral(in[1]);
         },
         UNSATISFIABLE, nullptr},
        {"check nothing asserted", CHECK, 1, [](SATSolver&, const std::vector<int>&) {}, UNSATISFIABLE, nullptr},
    };
    for (const Problem& p : problems) {
        for (SolverKind kind : kKinds) {
            std::unique_ptr<SATSolver> s = makeQuietly(kind, p.mode);
            CaptureStream out(std::cout);
            std::vector<int> in;
            for (int i = 0; i < p.inputs; ++i)
                in.push_back(s->freshInputVariable());
            p.build(*s, in);
            ASSERT_EQ(s->solve(), p.answer) << p.what << " kind " << kind;
            // Without a model there is nothing to read, and p.model is null here.
            if (p.answer != SATISFIABLE)
                continue;
            std::vector<bool> model;
            for (int v : in)
                model.push_back(s->modelValue(v) == 1);
            EXPECT_TRUE(p.model(model)) << p.what << " kind " << kind;
        }
    }
}

// A find/check loop over the registry, the way the synthesis loop drives
// the back ends. The spec is x0 ^ x1; the Parvel (x0 ^ c0) ^ (x1 & c1)
// matches it only with c = (0, 1). The impossible Parvel x0 ^ c0 cannot
// match the spec x0 & x1.
class SynthesisLoop {
public:
    SynthesisLoop(SATSolver& finder, SATSolver& checker, bool impossible)
        : finder(finder), checker(checker), finderVars(finder), checkerVars(checker), impossible(impossible)
    {
        // The controls are declared once, because each round has to constrain the same two
        // variables.
        finderVars.declareRange("c", 2);
    }

    // The control values found, or nothing when the finder gives up.
    bool run(std::vector<bool>& controls)
    {
        // Any first input would do. With (0, 0) the possible Parvel reduces to c0 and the spec to
        // 0, so the first round settles c0 = 0 and leaves c1 open.
        std::vector<bool> input = {false, false};
        // If c1 comes out as 0, the checker returns an input with x1 = 1, and the second round
        // forces c1 = 1. The limit of 8 only stops a back end that makes no progress.
        for (int iteration = 0; iteration < 8; ++iteration) {
            if (!find(input, controls))
                return false;
            if (!check(controls, input))
                return true;
        }
        // The false returned here would look like a finder that gave up, so the failure is
        // recorded separately.
        ADD_FAILURE() << "no answer after 8 iterations";
        return false;
    }

    static bool spec(bool impossible, bool x0, bool x1) { return impossible ? x0 && x1 : x0 != x1; }
    static bool parvel(bool impossible, bool x0, bool x1, bool c0, bool c1)
    {
        return impossible ? x0 != c0 : (x0 != c0) != (x1 && c1);
    }

private:
    // Asserts that the Parvel's output equals the spec's for x and c.
    void assertMiter(VarRegistry& r, const int* x, const int* c)
    {
        int s = impossible ? r.andGate(x[0], x[1]) : r.xorGate(x[0], x[1]);
        int p = impossible ? r.xorGate(x[0], c[0]) : r.xorGate(r.xorGate(x[0], c[0]), r.andGate(x[1], c[1]));
        // The xor is false exactly when both outputs agree. The finder has to meet this, whereas a
        // checker's model breaks it and so is an input where they differ.
        r.assertLiteral(-r.xorGate(s, p));
    }

    static void fix(SATSolver& s, int var, bool value) { s.fixLiteral(value ? var : -var); }

    bool find(const std::vector<bool>& input, std::vector<bool>& controls)
    {
        VarRegistry& r = finderVars;
        // Each round needs its own x, since the earlier ones stay fixed to earlier inputs.
        r.declareRange("x", 2);
        // Gate variables may be renumbered after a reset, so the registry gets a new constant for
        // each round before any gate is built.
        r.trueLiteral = r.freshVars(1);
        finder.fixLiteral(r.trueLiteral);
        int x[] = {r.varId("x", 0), r.varId("x", 1)};
        int c[] = {r.varId("c", 0), r.varId("c", 1)};
        for (int i = 0; i < 2; ++i) {
            fix(finder, x[i], input[i]);
            // The value is already fixed, so the search has nothing to decide here.
            finder.excludeFromBranching(x[i]);
        }
        assertMiter(r, x, c);
        SolverResult result = finder.solve();
        EXPECT_TRUE(result == SATISFIABLE || result == UNSATISFIABLE) << result;
        // No controls fit all inputs seen so far. The finder is not reset, as the loop ends here.
        if (result != SATISFIABLE)
            return false;
        // The values are copied out before the reset that opens the next round.
        controls = {finder.modelValue(c[0]) == 1, finder.modelValue(c[1]) == 1};
        finder.reset();
        return true;
    }

    bool check(const std::vector<bool>& controls, std::vector<bool>& counterexample)
    {
        VarRegistry& r = checkerVars;
        // The previous controls were fixed in the old problem and would clash with new ones, so
        // solver and registry are both emptied before anything is declared.
        checker.discardProblem();
        r.clear();
        r.declareRange("c", 2);
        r.declareRange("x", 2);
        r.trueLiteral = r.freshVars(1);
        checker.fixLiteral(r.trueLiteral);
        int x[] = {r.varId("x", 0), r.varId("x", 1)};
        int c[] = {r.varId("c", 0), r.varId("c", 1)};
        // With the controls fixed, only x is left for the checker to choose.
        fix(checker, c[0], controls[0]);
        fix(checker, c[1], controls[1]);
        assertMiter(r, x, c);
        SolverResult result = checker.solve();
        EXPECT_TRUE(result == SATISFIABLE || result == UNSATISFIABLE) << result;
        bool found = result == SATISFIABLE;
        // Without a counterexample the caller's input stays as it was.
        if (found)
            counterexample = {checker.modelValue(x[0]) == 1, checker.modelValue(x[1]) == 1};
        checker.reset();
        return found;
    }

    // Both solvers are borrowed and must outlive the loop.
    SATSolver& finder;
    SATSolver& checker;
    VarRegistry finderVars;
    VarRegistry checkerVars;
    bool impossible;
};

// Runs the loop for every pair of kinds; check sees the pair's outcome.
void forEveryPair(bool impossible, const std::function<void(const std::string&, bool, const std::vector<bool>&)>& check)
{
    for (SolverKind synth : kKinds) {
        for (SolverKind verif : kKinds) {
            // Each pair gets new solvers, so no constraints pass from one pair to the next.
            std::unique_ptr<SATSolver> finder = makeQuietly(synth, FIND);
            std::unique_ptr<SATSolver> checker = makeQuietly(verif, CHECK);
            std::vector<bool> controls;
            bool solved;
            {
                CaptureStream out(std::cout);
                solved = SynthesisLoop(*finder, *checker, impossible).run(controls);
            }
            // When solved is false, controls may still hold the last rejected candidate.
            check("synth " + std::to_string(synth) + " verif " + std::to_string(verif), solved, controls);
        }
    }
}

TEST_F(BackEndAgreement, EveryPairOfKindsSynthesisesTheSameControls)
{
    forEveryPair(false, [](const std::string& pair, bool solved, const std::vector<bool>& c) {
        // A failure leaves only this lambda: the controls are not indexed and the remaining pairs
        // still run.
        ASSERT_TRUE(solved) << pair;
        // Bit 0 is x0 and bit 1 is x1. For x = 2 the spec gives 0 != 1, true, and controls (0, 1)
        // give (0 != 0) != (1 && 1), also true.
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(SynthesisLoop::parvel(false, x & 1, x & 2, c[0], c[1]), SynthesisLoop::spec(false, x & 1, x & 2))
                << pair << " input " << x;
    });
}

TEST_F(BackEndAgreement, EveryPairOfKindsGivesUpOnAnImpossibleParvel)
{
    // Input (0, 0) forces c0 = 0, which fails at (1, 0); that input demands c0 = 1, so the finder
    // has nothing left.
    forEveryPair(true, [](const std::string& pair, bool solved, const std::vector<bool>&) { EXPECT_FALSE(solved) << pair; });
}

}  // namespace
