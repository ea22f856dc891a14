// The encoding against the test DAG interpreter: every model of an encoded
// DAG gives every node the value the interpreter computes for the model's
// inputs and controls, and every sparse value has exactly one true guard.

#include <gtest/gtest.h>

#include <sstream>

#include "EncoderDags.h"
#include "EncoderHarness.h"
#include "MiniSATSolver.h"

namespace {

using Assignment = std::pair<std::map<std::string, int>, std::map<std::string, int>>;

std::string describe(const Assignment& a)
{
    std::ostringstream out;
    for (const auto& [name, v] : a.first)
        out << name << "=" << v << " ";
    for (const auto& [name, v] : a.second)
        out << name << "=" << v << " ";
    return out.str();
}

class EncoderSoundnessTest : public dagfix::DagTest {
protected:
    std::vector<bool_node*> inputsAndControls()
    {
        std::vector<bool_node*> io = dag.nodes_of_type(bool_node::SRC);
        const std::vector<bool_node*>& controls = dag.nodes_of_type(bool_node::CTRL);
        io.insert(io.end(), controls.begin(), controls.end());
        return io;
    }

    // Encodes once with free inputs and controls and walks through every
    // model, blocking each one's inputs and controls. There must be one model
    // per assignment under which the interpreter finds the assertions true.
    void checkEveryModel()
    {
        const auto assignments = encoderdags::allAssignments(dag);
        int satisfying = 0;
        for (const Assignment& a : assignments)
            satisfying += evaluateDag(dag, a.first, a.second).assertions_hold() ? 1 : 0;

        MiniSATSolver solver("sound", FIND);
        EncoderHarness enc(solver);
        const std::vector<bool_node*> io = inputsAndControls();
        for (bool_node* n : io)
            enc.declare(n);
        enc.newCopy();
        markAll(dag, 1);
        enc.encode(dag);

        int models = 0;
        CaptureStream out(std::cout);  // the solver's " NOT OKAY2 " at the end
        while (solver.solve() == SATISFIABLE && models <= int(assignments.size())) {
            ++models;
            Assignment a;
            for (bool_node* n : io)
                (n->type == bool_node::SRC ? a.first : a.second)[n->name] = enc.rangeValue(n);
            const DagEvaluation expected = evaluateDag(dag, a.first, a.second);
            EXPECT_TRUE(expected.assertions_hold()) << describe(a);
            const std::string wrong = enc.disagreements(dag, enc.values, expected);
            EXPECT_EQ(wrong, "") << describe(a);
            if (!wrong.empty())
                return;
            const std::vector<int> blocking = enc.blockingClause(io);
            solver.addIntClause(blocking.data(), int(blocking.size()));
        }
        EXPECT_EQ(models, satisfying);
    }

    // Encodes every assignment anew with the inputs and controls given as
    // constants. A violated assertion shows as an encoding that fails (the
    // assertion folded to FALSE) or as no model.
    void checkEveryGivenAssignment()
    {
        for (const Assignment& a : encoderdags::allAssignments(dag)) {
            const DagEvaluation expected = evaluateDag(dag, a.first, a.second);
            MiniSATSolver solver("given", FIND);
            EncoderHarness enc(solver);
            for (bool_node* n : inputsAndControls()) {
                enc.declare(n);
                const std::map<std::string, int>& values = n->type == bool_node::SRC ? a.first : a.second;
                const int v = values.at(n->name);
                enc.given[n] = static_cast<INTER_node*>(n)->nbits == 1 ? (v == 1 ? 1 : -1) : v;
            }
            enc.newCopy();
            markAll(dag, 1);
            bool encoded = true;
            {
                CaptureStream err(std::cerr);
                try {
                    enc.encode(dag);
                } catch (const BasicError&) {
                    encoded = false;
                }
            }
            const bool solved = encoded && solver.solve() == SATISFIABLE;
            ASSERT_EQ(solved, expected.assertions_hold()) << describe(a);
            if (solved) {
                const std::string wrong = enc.disagreements(dag, enc.values, expected);
                ASSERT_EQ(wrong, "") << describe(a);
            }
        }
    }
};

TEST_F(EncoderSoundnessTest, BitDag)
{
    encoderdags::buildBitDag(dag);
    checkEveryModel();
    checkEveryGivenAssignment();
}

TEST_F(EncoderSoundnessTest, IntegerDag)
{
    encoderdags::buildIntegerDag(dag);
    checkEveryModel();
    checkEveryGivenAssignment();
}

TEST_F(EncoderSoundnessTest, SynthesisDag)
{
    encoderdags::buildSynthesisDag(dag);
    checkEveryModel();
    checkEveryGivenAssignment();
}

}  // namespace
