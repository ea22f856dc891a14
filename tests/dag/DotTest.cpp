/*
 * Builds small graphs and compares the Graphviz text they write, character for character. Three
 * levels are covered: the whole graph with its digraph wrapper, the edge lines of one node, and
 * the cone of ancestors above a node. Node ids come from creation order and show up in the
 * expected strings as name_N, so adding or moving a node in a test changes the text.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "BooleanDAG.h"
#include "DagFixtures.h"
#include "NonNull.h"

namespace {

class Dot : public dagfix::DagTest {
protected:
    std::string edgesOf(bool_node* node)
    {
        std::ostringstream out;
        NOT_NULL(node)->write_dot_edges(out);
        return out.str();
    }
};

TEST_F(Dot, OneInputOneOutput)
{
    bool_node* x = dag.add_input(-1, "x");
    dag.add_output(-1, x, "o");
    std::ostringstream out;
    dag.write_dot(out);
    EXPECT_EQ(out.str(), "digraph G{\n x__S -> o__D ; \n}\n");
}

TEST_F(Dot, EdgeLinesPerClass)
{
    bool_node* a = dag.add_input(-1, "a");
    bool_node* b = dag.add_input(-1, "b");
    bool_node* i = dag.add_input(2, "i");
    // Takes position 3, which puts k at 4 and the AND at 5; the name_5 to name_12 strings below
    // rest on this.
    dag.add_input(-1, "pad");
    bool_node* k = dagfix::addConst(dag, -3);
    bool_node* both = dag.make_node(a, b, bool_node::AND);  // position 5
    ASSERT_NE(both, nullptr);
    ASSERT_EQ(both->id, 5);
    bool_node* negation = dag.make_node(i, nullptr, bool_node::NEG);
    ARRACC_node* select = dagfix::addArracc(dag, i, {a, nullptr, b});
    UFUN_node* call = dagfix::addUfun(dag, "f", 1, a, {nullptr, i, k});
    ARRASS_node* assign = dagfix::addArrass(dag, i, 2, a, b);
    // With no mother and no old value, the "=" and "O" lines drop out and the "N" line alone
    // remains.
    ARRASS_node* half = dagfix::addArrass(dag, nullptr, -1, nullptr, b);
    ACTRL_node* control = dagfix::addActrl(dag, {a, nullptr, b});
    ASSERT_node* check = dagfix::addAssert(dag, both, "t");
    // For two-operand nodes the father's line comes before the mother's, so AND(a, b) lists b
    // first. Choice and argument labels are slot indexes that still count null slots: {a, nullptr,
    // b} gives 0 and 2.
    struct Case { bool_node* node; std::string edges; } cases[] = {
        {a, ""},
        {k, ""},
        {both, " b__S -> name_5__AND ; \n a__S -> name_5__AND ; \n"},
        {negation, " i__S -> name_6__NEG ; \n"},
        {select, " i__S -> name_7__ARRACC[label=\"idx\"] ; \n"
                 " a__S -> name_7__ARRACC[label=\"0\"] ; \n"
                 " b__S -> name_7__ARRACC[label=\"2\"] ; \n"},
        {call, " i__S -> name_8__UFUN[label=\"1\"] ; \n _Cm3 -> name_8__UFUN[label=\"2\"] ; \n"},
        {assign, " i__S -> name_9__ARRASS[label=\"=2\"] ; \n"
                 " a__S -> name_9__ARRASS[label=\"O\"] ; \n"
                 " b__S -> name_9__ARRASS[label=\"N\"] ; \n"},
        {half, " b__S -> name_10__ARRASS[label=\"N\"] ; \n"},
        {control, " a__S -> name_11__ACTRL ; \n b__S -> name_11__ACTRL ; \n"},
        {check, " name_5__AND -> name_12__ASSERT ; \n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(edgesOf(c.node), c.edges) << c.node->get_name();
}

TEST_F(Dot, ConeWritesEveryAncestorOnceBeforeItsChildren)
{
    bool_node* a = dag.add_input(-1, "a");
    bool_node* b = dag.add_input(-1, "b");
    bool_node* n = dag.make_node(a, nullptr, bool_node::NOT);
    bool_node* x = dag.make_node(n, b, bool_node::AND);
    ARRACC_node* select = dagfix::addArracc(dag, x, {n, b});
    std::ostringstream out;
    std::set<bool_node*> visited;
    select->write_cone_dot(out, visited);
    // Choices first, then father and mother; n's edges are written once.
    EXPECT_EQ(out.str(),
              " a__S -> name_2__NOT ; \n"
              " b__S -> name_3__AND ; \n"
              " name_2__NOT -> name_3__AND ; \n"
              " name_3__AND -> name_4__ARRACC[label=\"idx\"] ; \n"
              " name_2__NOT -> name_4__ARRACC[label=\"0\"] ; \n"
              " b__S -> name_4__ARRACC[label=\"1\"] ; \n");
    EXPECT_EQ(visited, (std::set<bool_node*>{a, b, n, x, select}));
    // Nodes already visited are not written again.
    std::ostringstream again;
    ASSERT_NE(x, nullptr);
    // x is itself in visited, yet its own two lines are written: the set holds back ancestors, not
    // the node the call starts from.
    x->write_cone_dot(again, visited);
    EXPECT_EQ(again.str(), " b__S -> name_3__AND ; \n name_2__NOT -> name_3__AND ; \n");
}

}  // namespace
