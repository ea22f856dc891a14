// Copy after copy of a problem in one finder, with the value table and the
// marks carried from copy to copy as the problem definition does: every
// copy's values, reused or not, must still mean what the interpreter says.

#include <gtest/gtest.h>

#include "EncoderDags.h"
#include "EncoderHarness.h"
#include "MiniSATSolver.h"

namespace {

using Inputs = std::map<std::string, int>;

// The finder side of the problem definition: controls declared once, every
// copy with input ranges and a TRUE literal of its own, the inputs given as
// constants, and the values and marks of the previous copy put back before
// the next one, inputs marked when their value changed and controls only in
// the first copy.
class FinderCopies {
public:
    explicit FinderCopies(BooleanDAG& dag_) : dag(dag_), enc(solver)
    {
        for (bool_node* c : dag.nodes_of_type(bool_node::CTRL))
            enc.declare(c);
        savedValues.assign(dag.nodes.size(), Tvalue());
        savedChanged.assign(dag.nodes.size(), true);
        markAll(dag, 1);
        enc.values.assign(dag.nodes.size(), Tvalue());
    }

    void add(const Inputs& inputs)
    {
        enc.given.clear();
        for (size_t k = 0; k < dag.nodes.size(); ++k) {
            bool_node* node = NOT_NULL(dag.nodes[k]);
            enc.values[size_t(node->id)] = savedValues[k];
            node->mark = savedChanged[k] ? 1 : 0;
            if (node->type == bool_node::SRC) {
                const int v = inputs.at(node->name);
                enc.given[node] = static_cast<INTER_node*>(node)->nbits == 1 ? (v == 1 ? 1 : -1) : v;
                auto previous = previousInputs.find(node->name);
                node->mark = previous == previousInputs.end() || previous->second != v ? 1 : 0;
            } else if (node->type == bool_node::CTRL) {
                node->mark = firstCopy ? 1 : 0;
            }
        }
        firstCopy = false;
        previousInputs = inputs;
        for (bool_node* src : dag.nodes_of_type(bool_node::SRC))
            enc.declare(src);
        enc.newCopy();
        enc.encode(dag);
        for (size_t k = 0; k < dag.nodes.size(); ++k) {
            savedValues[k] = enc.values[size_t(NOT_NULL(dag.nodes[k])->id)];
            savedChanged[k] = dag.nodes[k]->mark == 1;
        }
        copies.push_back({inputs, enc.values});
    }

    // Walks through every model that differs in the controls and checks each
    // copy's values under it; returns the number of models.
    int checkEveryModel()
    {
        CaptureStream out(std::cout);  // the solver's " NOT OKAY2 " at the end
        const std::vector<bool_node*>& controls = dag.nodes_of_type(bool_node::CTRL);
        int models = 0;
        while (solver.solve() == SATISFIABLE && models < 1024) {
            ++models;
            Inputs controlValues;
            for (bool_node* c : controls)
                controlValues[NOT_NULL(c)->name] = enc.rangeValue(c);
            for (size_t k = 0; k < copies.size(); ++k) {
                const DagEvaluation expected = evaluateDag(dag, copies[k].inputs, controlValues);
                EXPECT_TRUE(expected.assertions_hold()) << "copy " << k;
                const std::string wrong = enc.disagreements(dag, copies[k].values, expected);
                EXPECT_EQ(wrong, "") << "copy " << k;
                if (!wrong.empty())
                    return models;
            }
            const std::vector<int> blocking = enc.blockingClause(controls);
            if (blocking.empty())
                break;
            solver.addIntClause(blocking.data(), int(blocking.size()));
        }
        return models;
    }

    MiniSATSolver solver{"finder", FIND};

private:
    struct Copy {
        Inputs inputs;
        std::vector<Tvalue> values;
    };

    BooleanDAG& dag;
    EncoderHarness enc;
    std::vector<Tvalue> savedValues;
    std::vector<bool> savedChanged;
    Inputs previousInputs;
    bool firstCopy = true;
    std::vector<Copy> copies;
};

class EncoderReuseTest : public dagfix::DagTest {};

// Inputs that change one or several values at a time, and repeat.
TEST_F(EncoderReuseTest, EveryCopyKeepsItsMeaningWhileItsValuesAreReused)
{
    encoderdags::buildIntegerDag(dag);
    FinderCopies finder(dag);
    const Inputs sequence[] = {
        {{"x", 1}, {"y", 2}, {"b", 0}, {"unused", 0}}, {{"x", 1}, {"y", 2}, {"b", 1}, {"unused", 0}},
        {{"x", 3}, {"y", 2}, {"b", 1}, {"unused", 1}}, {{"x", 3}, {"y", 2}, {"b", 1}, {"unused", 1}},
        {{"x", 0}, {"y", 0}, {"b", 1}, {"unused", 1}}, {{"x", 0}, {"y", 3}, {"b", 0}, {"unused", 0}},
        {{"x", 2}, {"y", 3}, {"b", 0}, {"unused", 0}}, {{"x", 2}, {"y", 1}, {"b", 1}, {"unused", 0}},
        {{"x", 1}, {"y", 2}, {"b", 0}, {"unused", 0}},
    };
    for (const Inputs& inputs : sequence)
        finder.add(inputs);
    EXPECT_EQ(finder.checkEveryModel(), 8);  // nothing is asserted: every c and s
}

TEST_F(EncoderReuseTest, CopiesNarrowTheControlsDownToTheSolution)
{
    encoderdags::buildSynthesisDag(dag);
    FinderCopies finder(dag);
    finder.add({{"x", 0}, {"a", 1}});
    finder.add({{"x", 0}, {"a", 0}});
    finder.add({{"x", 3}, {"a", 0}});
    EXPECT_EQ(finder.checkEveryModel(), 1);
}

// A constant index that leaves the choices yields FALSE: when the index
// changed, the node must count as changed, or its children keep the
// literals of the choice the previous copy selected.
TEST_F(EncoderReuseTest, AnIndexThatLeavesTheChoicesMarksTheSelectionChanged)
{
    bool_node* i = dag.add_input(2, "i");
    bool_node* b0 = dag.add_input(-1, "b0");
    bool_node* b1 = dag.add_input(-1, "b1");
    bool_node* pick = dagfix::addArracc(dag, i, {b0, b1});
    dag.make_node(pick, nullptr, bool_node::NOT);
    FinderCopies finder(dag);
    finder.add({{"i", 1}, {"b0", 0}, {"b1", 1}});
    finder.add({{"i", 1}, {"b0", 1}, {"b1", 1}});  // the selection is reused, unmarked
    EXPECT_EQ(pick->mark, 0);
    finder.add({{"i", 3}, {"b0", 1}, {"b1", 1}});
    EXPECT_EQ(pick->mark, 1);
    EXPECT_EQ(finder.checkEveryModel(), 1);
}

// An array assignment whose selector folds copies one side; when the side
// it copies is the value the entry already holds, it says so.
TEST_F(EncoderReuseTest, AConstantSelectorThatKeepsTheValueSavesTheClauses)
{
    bool_node* i = dag.add_input(2, "i");
    bool_node* z = dag.add_input(-1, "z");
    bool_node* c1 = dag.add_control(-1, "c1");
    bool_node* c2 = dag.add_control(-1, "c2");
    bool_node* oldValue = dag.make_node(c1, z, bool_node::PLUS);
    bool_node* newValue = dag.make_node(c2, nullptr, bool_node::PLUS);
    dagfix::addArrass(dag, i, 2, oldValue, newValue);
    FinderCopies finder(dag);
    const std::string hurray = "HURRAY, I JUST SAVED A BUNCH OF CLAUSES ";
    struct Step {
        int i, z;
        std::string printed;
    } steps[] = {
        {0, 0, ""},                       // first copy: everything is new
        {1, 0, hurray + "paoiu\n"},       // the index changed, still the old value
        {2, 0, ""},                       // now the new value
        {2, 1, hurray + "asdf\n"},        // the old value changed, still the new value
        {2, 1, ""},                       // nothing changed: reused without a visit
        {3, 1, ""},                       // back to the old value
    };
    for (const Step& step : steps) {
        CaptureStream out(std::cout);
        finder.add({{"i", step.i}, {"z", step.z}});
        EXPECT_EQ(out.text(), step.printed) << "i=" << step.i << " z=" << step.z;
    }
    EXPECT_EQ(finder.checkEveryModel(), 4);
}

}  // namespace
