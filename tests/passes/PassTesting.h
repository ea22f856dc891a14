#ifndef PARVEL_TEST_PASSTESTING_H
#define PARVEL_TEST_PASSTESTING_H

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BooleanDAG.h"
#include "DagFixtures.h"
#include "DagInterpreter.h"
#include "NonNull.h"

// Helpers for checking that a pass keeps the meaning of a DAG: every
// assignment of the inputs is enumerated and the outputs (by name) and
// assertions (by text) are compared before and after.
namespace passtest {

using Assignment = std::map<std::string, int>;

// What a DAG computes on one assignment of its inputs and controls: every
// output, and for each assertion text whether all assertions with that text
// hold.
inline std::map<std::string, int> meaning(const BooleanDAG& dag, const Assignment& values,
                                          const UfunCallback& ufun = nullptr)
{
    Assignment inputs;
    Assignment controls;
    for (const bool_node* node : dag.nodes) {
        auto given = node == nullptr ? values.end() : values.find(node->name);
        if (given == values.end())
            continue;
        if (node->type == bool_node::SRC)
            inputs.insert(*given);
        else if (node->type == bool_node::CTRL)
            controls.insert(*given);
    }
    DagEvaluation evaluation = evaluateDag(dag, inputs, controls, ufun);
    std::map<std::string, int> result;
    for (const auto& [name, value] : evaluation.outputs)
        result["out " + name] = value;
    for (const bool_node* node : dag.nodes) {
        if (node == nullptr || node->type != bool_node::ASSERT)
            continue;
        std::string key = "assert " + static_cast<const ASSERT_node*>(node)->get_assert_text();
        int holds = evaluation.value_of(node);
        auto known = result.find(key);
        result[key] = known == result.end() ? holds : (known->second & holds);
    }
    return result;
}

// Every assignment of the named inputs, each of the given width in bits.
inline std::vector<Assignment> allAssignments(const std::vector<std::pair<std::string, int>>& inputs)
{
    std::vector<Assignment> all{Assignment{}};
    for (const auto& [name, bits] : inputs) {
        std::vector<Assignment> extended;
        for (const Assignment& partial : all) {
            for (int value = 0; value < (1 << bits); ++value) {
                Assignment next = partial;
                next[name] = value;
                extended.push_back(next);
            }
        }
        all.swap(extended);
    }
    return all;
}

// The DAG's inputs and then its controls, with their widths.
inline std::vector<std::pair<std::string, int>> inputsOf(BooleanDAG& dag)
{
    std::vector<std::pair<std::string, int>> inputs;
    for (NodeType type : {bool_node::SRC, bool_node::CTRL})
        for (bool_node* input : dag.nodes_of_type(type))
            inputs.emplace_back(NOT_NULL(input)->name, static_cast<INTER_node*>(input)->nbits);
    return inputs;
}

inline bool hasChild(const bool_node* parent, bool_node* child)
{
    const ChildHashSet& children = NOT_NULL(parent)->child_set;
    return children.find(child) != children.end();
}

// Runs the pass on the DAG and expects the same meaning on every input.
template <class RunPass>
void expectPassKeepsMeaning(BooleanDAG& dag, RunPass runPass)
{
    std::unique_ptr<BooleanDAG> reference(dag.deep_copy());
    ASSERT_NE(reference, nullptr);
    runPass(dag);
    for (const Assignment& inputs : allAssignments(inputsOf(*reference)))
        ASSERT_EQ(meaning(dag, inputs), meaning(*reference, inputs)) << "on input " << ::testing::PrintToString(inputs);
    reference->delete_all_nodes();
}

// A random DAG over the bit inputs b0..b3 and the 2-bit integer input i:
// logic, two-way selections on a bit, four-way selections and array
// assignments on i, comparisons of i with constants; three outputs and two
// assertions. Operands are mostly taken among the latest nodes, so that
// trees grow deep and nodes are shared. The DAG is sorted and relabelled.
inline void buildRandomDag(BooleanDAG& dag, unsigned seed, int operators, bool logicOnly = false)
{
    std::mt19937 rng(seed);
    auto below = [&rng](int n) { return int(rng() % unsigned(n)); };
    std::vector<bool_node*> bits;
    for (int i = 0; i < 4; ++i)
        bits.push_back(dag.add_input(-1, "b" + std::to_string(i)));
    bool_node* index = dag.add_input(2, "i");
    auto pick = [&]() {
        int n = int(bits.size());
        return below(3) != 0 ? bits[n - 1 - below(std::min(n, 5))] : bits[below(n)];
    };
    for (int k = 0; k < operators; ++k) {
        int kind = below(logicOnly ? 4 : 9);
        bool_node* made;
        switch (kind) {
        case 0: made = dag.make_node(pick(), pick(), bool_node::AND); break;
        case 1: made = dag.make_node(pick(), pick(), bool_node::OR); break;
        case 2: made = dag.make_node(pick(), nullptr, bool_node::NOT); break;
        case 3: made = dag.make_node(pick(), pick(), bool_node::XOR); break;
        case 4:
        case 5: made = dagfix::addArracc(dag, pick(), {pick(), pick()}); break;
        case 6: made = dagfix::addArracc(dag, index, {pick(), pick(), pick(), pick()}); break;
        case 7: made = dagfix::addArrass(dag, index, below(4), pick(), pick()); break;
        default: made = dag.make_node(index, dagfix::addConst(dag, below(4)), bool_node::EQ); break;
        }
        bits.push_back(made);
    }
    for (int o = 0; o < 3; ++o)
        dag.add_output(-1, pick(), "out" + std::to_string(o));
    for (int a = 0; a < 2; ++a)
        dagfix::addAssert(dag, dag.make_node(pick(), pick(), bool_node::OR), "a" + std::to_string(a));
    dag.sort_topologically();
    dag.relabel();
}

// The DAG has no null slot, is sorted, ids equal positions, and every node
// is in its parents' child sets.
inline void expectClosedDag(const BooleanDAG& dag)
{
    for (int i = 0; i < dag.size(); ++i) {
        ASSERT_NE(dag.nodes[i], nullptr);
        EXPECT_EQ(dag.nodes[i]->id, i);
        std::vector<bool_node*> parents{dag.nodes[i]->mother, dag.nodes[i]->father};
        if (dag.nodes[i]->type == bool_node::ARITH_NODE)
            for (bool_node* extra : static_cast<arith_node*>(dag.nodes[i])->extra_parents)
                parents.push_back(extra);
        for (bool_node* parent : parents) {
            if (parent == nullptr)
                continue;
            EXPECT_LT(parent->id, i) << dag.nodes[i]->get_name();
            EXPECT_TRUE(hasChild(parent, dag.nodes[i])) << dag.nodes[i]->get_name() << " is not a child of "
                                                         << parent->get_name();
        }
    }
}

}  // namespace passtest

#endif
