/*
 * Joins two graphs, the spec and the Parvel, with build_miter and checks the single graph that
 * results. Inputs are matched by name, and a matched pair of outputs turns into an equality node
 * with an assertion on it, so the assertions hold when both sides agree. The tests look at the
 * structure through the node vector and the per-type lists, and at the meaning by evaluating the
 * graph for given inputs and controls. Further tests pin the error messages for graphs that cannot
 * be joined. build_miter changes the spec in place and takes over nodes of the Parvel, which
 * decides who frees what at the end.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "BasicError.h"
#include "BooleanDAG.h"
#include "CaptureStreams.h"
#include "DagFixtures.h"
#include "DagInterpreter.h"
#include "NonNull.h"

namespace {

// The spec is `dag` (freed by the fixture); the Parvel's nodes that the miter
// does not take (matched inputs, outputs) are freed here.
class Miter : public dagfix::DagTest {
protected:
    void TearDown() override
    {
        // Has to run before the base TearDown: it compares the Parvel's nodes with those now in
        // dag, and the base class then frees dag.
        dagfix::deleteIoNodesLeftOut(dagfix::ioNodesOf(parvel), dag);
        DagTest::TearDown();
    }

    // The miter's nodes of the type; a null slot ends the test.
    std::vector<bool_node*> ofType(NodeType type) const
    {
        // Scans the node vector itself, while nodes_of_type reads a separate list. The two can
        // differ after a miter, so tests check both.
        std::vector<bool_node*> found;
        for (bool_node* node : dag.nodes)
            if (NOT_NULL(node)->type == type)
                found.push_back(node);
        return found;
    }

    // Can be called more than once in a test, as long as the failing build leaves both graphs as
    // they were.
    void expectMiterError(const std::string& message)
    {
        dagfix::expectBasicError([this] { dag.build_miter(parvel); }, message);
    }

    // Another name for the fixture's graph, not a copy: a change through spec is a change to dag.
    BooleanDAG& spec = dag;
    BooleanDAG parvel;
};

TEST_F(Miter, JoinsByNameIntoOneEqualityAndAssertionPerOutput)
{
    bool_node* x = spec.add_input(-1, "x");
    bool_node* y = spec.add_input(-1, "y");
    bool_node* both = spec.make_node(x, y, bool_node::AND);
    spec.add_output(-1, both, "out");
    bool_node* px = parvel.add_input(-1, "x");
    parvel.add_input(-1, "y");
    bool_node* c = parvel.add_control(-1, "c");
    bool_node* either = parvel.make_node(px, c, bool_node::OR);
    ASSERT_NE(either, nullptr);
    parvel.add_output(-1, either, "out");

    spec.build_miter(parvel);

    // The seven are x, y, c, the OR, the AND, one equality and one assertion. The Parvel's own x
    // and y and both outputs are gone.
    ASSERT_EQ(spec.size(), 7);
    for (int i = 0; i < spec.size(); ++i) {
        ASSERT_NE(spec.nodes[i], nullptr) << i;
        EXPECT_EQ(spec.nodes[i]->id, i);
    }
    std::vector<bool_node*> eqs = ofType(bool_node::EQ);
    std::vector<bool_node*> asserts = ofType(bool_node::ASSERT);
    ASSERT_EQ(eqs.size(), 1u);
    ASSERT_EQ(asserts.size(), 1u);
    // The spec's value is the father and the Parvel's is the mother.
    EXPECT_EQ(eqs[0]->father, both);
    EXPECT_EQ(eqs[0]->mother, either);
    EXPECT_EQ(asserts[0]->mother, eqs[0]);
    EXPECT_EQ(static_cast<ASSERT_node*>(asserts[0])->get_assert_text(),
              "The spec and parvel can not be made to be equal.");
    EXPECT_EQ(either->mother, x);  // the Parvel reads the spec's input
    EXPECT_TRUE(ofType(bool_node::DST).empty());
    EXPECT_TRUE(spec.nodes_of_type(bool_node::DST).empty());
    EXPECT_EQ(spec.nodes_of_type(bool_node::SRC), (std::vector<bool_node*>{x, y}));
    EXPECT_EQ(spec.nodes_of_type(bool_node::CTRL), std::vector<bool_node*>{c});
    EXPECT_FALSE(spec.contains_name("out"));
    // A control taken from the Parvel joins the CTRL list but is not registered by name; a surplus
    // input is registered, as the next test shows for z.
    EXPECT_FALSE(spec.contains_name("c"));
    EXPECT_EQ(spec.input_bits, 2);
    // The bit counters keep the spec's own values: c is listed as a control and adds nothing here,
    // and output_bits stays 1 with no output left.
    EXPECT_EQ(spec.control_bits, 0);
    EXPECT_EQ(spec.output_bits, 1);

    std::ostringstream dot;
    spec.write_dot(dot);
    EXPECT_EQ(dot.str(),
              "digraph G{\n"
              " c__CTRL -> name_3__OR ; \n"
              " x__S -> name_3__OR ; \n"
              " y__S -> name_4__AND ; \n"
              " x__S -> name_4__AND ; \n"
              " name_4__AND -> name_5__EQ ; \n"
              " name_3__OR -> name_5__EQ ; \n"
              " name_5__EQ -> name_6__ASSERT ; \n"
              "}\n");

    // The assertion compares x AND y with x OR c.
    EXPECT_FALSE(evaluateDag(spec, {{"x", 0}, {"y", 0}}, {{"c", 1}}).assertions_hold());
    // With c = 1 the Parvel's side is 1 whatever x is. It matches 1 AND 1 here, while x = y = 0
    // above gives 0 against 1.
    EXPECT_TRUE(evaluateDag(spec, {{"x", 1}, {"y", 1}}, {{"c", 1}}).assertions_hold());
}

TEST_F(Miter, SurplusInputsDirectOutputsAndControlOrder)
{
    bool_node* x = spec.add_input(-1, "x");
    bool_node* y = spec.add_input(-1, "y");
    bool_node* k = spec.add_control(-1, "k");
    spec.add_output(-1, y, "same");
    spec.add_output(-1, spec.make_node(x, k, bool_node::AND), "other");
    spec.add_output(-1, x, "unmatched");
    bool_node* px = parvel.add_input(-1, "x");
    bool_node* z = parvel.add_input(-1, "z");
    bool_node* c1 = parvel.add_control(-1, "c1");
    bool_node* c2 = parvel.add_control(-1, "c2");
    // This output reads an input with no node in between, so the equality itself must be given the
    // spec's x; px does not become part of the joined graph.
    parvel.add_output(-1, px, "same");
    parvel.add_output(-1, parvel.make_node(z, parvel.make_node(c1, c2, bool_node::XOR), bool_node::OR), "other");

    spec.build_miter(parvel);

    EXPECT_EQ(spec.nodes_of_type(bool_node::SRC), (std::vector<bool_node*>{x, y, z}));
    EXPECT_EQ(spec.find_named_node("z"), z);
    // The spec's control stays first and the Parvel's follow in their creation order.
    EXPECT_EQ(spec.nodes_of_type(bool_node::CTRL), (std::vector<bool_node*>{k, c1, c2}));
    std::vector<bool_node*> eqs = ofType(bool_node::EQ);
    ASSERT_EQ(eqs.size(), 2u);
    // Picks the equality by its father, so the test does not depend on which output pair is
    // handled first.
    bool_node* direct = eqs[0]->father == y ? eqs[0] : eqs[1];
    EXPECT_EQ(direct->father, y);
    EXPECT_EQ(direct->mother, x);  // the Parvel's x, rebound to the spec's
    EXPECT_EQ(ofType(bool_node::ASSERT).size(), 2u);
    for (bool_node* check : ofType(bool_node::ASSERT))
        EXPECT_EQ(static_cast<ASSERT_node*>(check)->get_assert_text(),
                  "The spec and parvel can not be made to be equal.");
    // An output no Parvel output names stays in the vector, off the list.
    ASSERT_EQ(ofType(bool_node::DST).size(), 1u);
    EXPECT_EQ(ofType(bool_node::DST)[0]->name, "unmatched");
    EXPECT_TRUE(spec.nodes_of_type(bool_node::DST).empty());
}

TEST_F(Miter, OutputsReadAsOperandsKeepTheirMeaningOnBothSides)
{
    // spec:   out1 = x AND y;        out2 = NOT out1
    // parvel: out1 = x AND (y XOR c); out2 = NOT out1   (equal for c = 0 only)
    bool_node* x = spec.add_input(-1, "x");
    bool_node* y = spec.add_input(-1, "y");
    bool_node* spec_and = spec.make_node(x, y, bool_node::AND);
    bool_node* spec_out1 = spec.add_output(-1, spec_and, "out1");
    // Reads the output node out1, not the AND behind it. Outputs disappear in the miter, so this
    // link has to be moved to the AND.
    bool_node* spec_not = spec.make_node(spec_out1, nullptr, bool_node::NOT);
    spec.add_output(-1, spec_not, "out2");

    bool_node* px = parvel.add_input(-1, "x");
    bool_node* py = parvel.add_input(-1, "y");
    bool_node* c = parvel.add_control(-1, "c");
    bool_node* mix = parvel.make_node(py, c, bool_node::XOR);
    bool_node* parvel_and = parvel.make_node(px, mix, bool_node::AND);
    bool_node* parvel_out1 = parvel.add_output(-1, parvel_and, "out1");
    bool_node* parvel_not = parvel.make_node(parvel_out1, nullptr, bool_node::NOT);
    parvel.add_output(-1, parvel_not, "out2");
    ASSERT_TRUE(noneNull({spec_and, spec_not, parvel_and, parvel_not}));

    spec.build_miter(parvel);

    EXPECT_EQ(spec_not->mother, spec_and);
    EXPECT_EQ(parvel_not->mother, parvel_and);
    EXPECT_TRUE(spec_and->child_set.find(spec_not) != spec_and->child_set.end());
    EXPECT_TRUE(parvel_and->child_set.find(parvel_not) != parvel_and->child_set.end());
    // If a NOT had been moved to the equality that replaces out1, it would negate the comparison
    // instead of the value, and the equality would have a second child.
    for (bool_node* eq : ofType(bool_node::EQ))
        EXPECT_EQ(eq->child_set.count(), 1);  // only its assertion
    for (int xv = 0; xv < 2; ++xv) {
        for (int yv = 0; yv < 2; ++yv) {
            EXPECT_TRUE(evaluateDag(spec, {{"x", xv}, {"y", yv}}, {{"c", 0}}).assertions_hold());
            // With c = 1 the Parvel's out1 is x AND NOT y. For x = 0 both sides give 0. For x = 1,
            // y = 1 the spec has 1 and the Parvel 0, so out1 differs, its negation out2 differs
            // too, and two assertions fail.
            bool differs = xv == 1;
            EXPECT_EQ(evaluateDag(spec, {{"x", xv}, {"y", yv}}, {{"c", 1}}).failed_assertions.size(),
                      differs ? 2u : 0u);
        }
    }
}

TEST_F(Miter, AnOutputAssignedOnOneSideOnlyIsReported)
{
    bool_node* x = spec.add_input(-1, "x");
    bool_node* spec_out = spec.add_output(-1, x, "out");
    bool_node* px = parvel.add_input(-1, "x");
    bool_node* parvel_out = parvel.add_output(-1, "out");
    ASSERT_TRUE(noneNull({spec_out, parvel_out}));
    expectMiterError("The output out of the parvel is never assigned");
    // Turns the case round on the same two graphs: now the spec's output has no mother and the
    // Parvel's has one.
    spec_out->mother = nullptr;
    parvel_out->mother = px;
    expectMiterError("The output out of the spec is never assigned");
}

// Two outputs without a mother count as agreeing in that respect, so no error is raised and the
// pair still gets its equality and assertion.
TEST_F(Miter, AnOutputThatNeitherSideAssignsIsCompared)
{
    spec.add_input(-1, "x");
    spec.add_output(-1, "out");
    parvel.add_input(-1, "x");
    parvel.add_output(-1, "out");
    dag.build_miter(parvel);
    EXPECT_EQ(ofType(bool_node::EQ).size(), 1u);
    EXPECT_EQ(ofType(bool_node::ASSERT).size(), 1u);
}

TEST_F(Miter, AControlOfBothSidesIsOneControl)
{
    bool_node* x = spec.add_input(-1, "x");
    bool_node* h = spec.add_control(-1, "h");
    spec.add_output(-1, spec.make_node(x, h, bool_node::AND), "out");
    bool_node* px = parvel.add_input(-1, "x");
    bool_node* ph = parvel.add_control(-1, "h");
    bool_node* pg = parvel.add_control(-1, "g");
    bool_node* both = parvel.make_node(ph, pg, bool_node::AND);
    ASSERT_TRUE(noneNull({h, ph, both}));
    parvel.add_output(-1, parvel.make_node(px, both, bool_node::AND), "out");

    dag.build_miter(parvel);

    EXPECT_EQ(ofType(bool_node::CTRL).size(), 2u);
    EXPECT_EQ(spec.nodes_of_type(bool_node::CTRL), (std::vector<bool_node*>{h, pg}));
    // The reader of the Parvel's h moves to the spec's h, and the child sets on both ends follow:
    // h gains the AND and ph is left with no children.
    EXPECT_EQ(both->mother, h);
    EXPECT_TRUE(h->child_set.find(both) != h->child_set.end());
    EXPECT_EQ(ph->child_set.count(), 0);
}

TEST_F(Miter, MatchingErrors)
{
    bool_node* x = spec.add_input(-1, "x");
    spec.add_output(-1, x, "out");
    bool_node* px = parvel.add_input(-1, "x");
    // The lookup goes from the Parvel's outputs to the spec's names. An output that just the spec
    // has is accepted, but q, which the spec lacks, is an error.
    parvel.add_output(-1, px, "q");
    expectMiterError("AAARGH: Node is not registered q\n");
}

TEST_F(Miter, NullSlotsInTheParvelAreRefused)
{
    bool_node* x = spec.add_input(-1, "x");
    spec.add_output(-1, x, "out");
    bool_node* px = parvel.add_input(-1, "x");
    parvel.nodes.push_back(nullptr);
    parvel.add_output(-1, px, "out");
    expectMiterError("Can't make a miter when you have null nodes.");
}

TEST_F(Miter, SpecOutputMustSitAtItsId)
{
    bool_node* x = spec.add_input(-1, "x");
    DST_node* stray = new DST_node();
    stray->mother = x;
    stray->id = 0;
    // Registers an output by name without putting it in the node vector. Its id 0 points at the
    // slot that holds x, so replacing by id would overwrite the wrong node.
    spec.nodes_by_name["out"] = stray;
    bool_node* px = parvel.add_input(-1, "x");
    parvel.add_output(-1, px, "out");
    expectMiterError("The replace won't work, because the id's are wrong");
    // stray never entered the node vector, so the test owns it and frees it here.
    delete stray;
}

}  // namespace
