// Walks over a chain far deeper than the call stack could follow node by
// node (under ASan a recursive walk overflows well before this depth).

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "BooleanDAG.h"
#include "DagFixtures.h"
#include "NonNull.h"

namespace {

const int kDepth = 200000;

class DeepDag : public dagfix::DagTest {
protected:
    // a, NOT a, NOT NOT a, ..., then the output o.
    void buildChain()
    {
        bool_node* last = dag.add_input(-1, "a");
        for (int i = 0; i < kDepth; ++i)
            last = dag.make_node(last, nullptr, bool_node::NOT);
        // Positions follow creation order: a is nodes[0], the i-th NOT is nodes[i], and the output
        // is nodes[kDepth + 1].
        output = dag.add_output(-1, last, "o");
    }

    bool_node* output = nullptr;
};

TEST_F(DeepDag, SortRemoveDeadAndRelabelOnADeepChain)
{
    buildChain();
    // Creation order already puts operands before their users, so sorting must reproduce it
    // exactly.
    std::vector<bool_node*> before = dag.nodes;
    dag.sort_topologically();
    EXPECT_EQ(dag.nodes, before);
    ASSERT_TRUE(noneNull({output, dag.nodes[0]}));
    EXPECT_EQ(output->id, kDepth + 1);
    EXPECT_EQ(dag.nodes[0]->id, 0);

    dag.remove_dead_nodes();
    EXPECT_EQ(dag.nodes, before);
    dag.relabel();
    ASSERT_NE(dag.nodes[kDepth], nullptr);
    EXPECT_EQ(dag.nodes[kDepth]->id, kDepth);
}

TEST_F(DeepDag, ConeDotAndDeepCopyOnADeepChain)
{
    buildChain();
    std::ostringstream out;
    std::set<bool_node*> visited;
    ASSERT_NE(output, nullptr);
    output->write_cone_dot(out, visited);
    EXPECT_EQ(visited.size(), size_t(kDepth + 2));
    std::string text = out.str();
    // One line per edge: kDepth + 2 nodes in a chain have kDepth + 1 edges. The first line is the
    // edge out of a, so the walk writes the far end of the chain before the output it started
    // from.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), kDepth + 1);
    EXPECT_EQ(text.substr(0, text.find('\n')), " a__S -> name_1__NOT ; ");

    std::unique_ptr<BooleanDAG> copy(dag.deep_copy());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->size(), kDepth + 2);
    ASSERT_NE(copy->nodes[kDepth + 1], nullptr);
    // The copied output must point at the copied NOT, not at the one in the source DAG.
    EXPECT_EQ(copy->nodes[kDepth + 1]->mother, copy->nodes[kDepth]);
    copy->sort_topologically();
    ASSERT_NE(copy->nodes[kDepth + 1], nullptr);
    EXPECT_EQ(copy->nodes[kDepth + 1]->name, "o");
    copy->delete_all_nodes();
}

TEST_F(DeepDag, KindOfADeeplyNestedSelection)
{
    CONST_node* one = dagfix::addConst(dag, 1);
    bool_node* last = one;
    for (int i = 0; i < kDepth; ++i)
        last = dagfix::addArracc(dag, nullptr, {last});
    ARRASS_node* top = dagfix::addArrass(dag, nullptr, 0, last, dagfix::addConst(dag, 7));
    // The kind is found through the choices: the chain leads down to the constant 1, which is
    // boolean, but 7 beside it makes the whole an integer. The walk also leaves the chain's own
    // kind cached in last.
    EXPECT_EQ(top->value_kind(), KIND_INTEGER);
    EXPECT_EQ(last->cached_kind, KIND_BOOLEAN);
}

}  // namespace
