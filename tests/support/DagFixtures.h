#ifndef PARVEL_TEST_DAGFIXTURES_H
#define PARVEL_TEST_DAGFIXTURES_H

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BasicError.h"
#include "BooleanDAG.h"
#include "CaptureStreams.h"
#include "NonNull.h"

// Small builders for hand-made DAGs in tests. Each makes one node, sets its
// parents, attaches it to them and appends it to the DAG (so it gets the
// next id and, when named, a name entry).
namespace dagfix {

// The width the checker widens integer inputs up to without -overrideInputs,
// handed to the simplifiers the tests build.
constexpr int kInputBits = 5;

inline CONST_node* addConst(BooleanDAG& dag, int value)
{
    CONST_node* node = new CONST_node(value);
    dag.append_node(node);
    return node;
}

inline ASSERT_node* addAssert(BooleanDAG& dag, bool_node* mother, const std::string& text = "")
{
    ASSERT_node* node = new ASSERT_node();
    node->mother = mother;
    node->set_assert_text(text);
    node->attach_to_parents();
    dag.append_node(node);
    return node;
}

inline ARRACC_node* addArracc(BooleanDAG& dag, bool_node* index, const std::vector<bool_node*>& choices)
{
    ARRACC_node* node = new ARRACC_node();
    node->mother = index;
    node->extra_parents = choices;
    node->attach_to_parents();
    dag.append_node(node);
    return node;
}

inline ARRASS_node* addArrass(BooleanDAG& dag, bool_node* index, int match, bool_node* old_value, bool_node* new_value)
{
    ARRASS_node* node = new ARRASS_node();
    node->mother = index;
    node->match_value = match;
    node->extra_parents = {old_value, new_value};
    node->attach_to_parents();
    dag.append_node(node);
    return node;
}

inline ACTRL_node* addActrl(BooleanDAG& dag, const std::vector<bool_node*>& bits)
{
    ACTRL_node* node = new ACTRL_node();
    node->extra_parents = bits;
    node->attach_to_parents();
    dag.append_node(node);
    return node;
}

inline UFUN_node* addUfun(BooleanDAG& dag, const std::string& function, int nbits, bool_node* guard,
                          const std::vector<bool_node*>& args)
{
    UFUN_node* node = new UFUN_node(function);
    node->nbits = nbits;
    node->mother = guard;
    node->extra_parents = args;
    node->attach_to_parents();
    dag.append_node(node);
    return node;
}

// The DAG's node of that name; a name the DAG does not know ends the test.
inline bool_node& nodeNamed(const BooleanDAG& dag, const std::string& name)
{
    return *nonNullAt(dag.find_named_node(name), "the node named " + name, __FILE__, __LINE__);
}

// The children of a node in child-set order.
inline std::vector<bool_node*> childrenOf(const bool_node* node)
{
    const ChildHashSet& children = NOT_NULL(node)->child_set;
    return std::vector<bool_node*>(children.begin(), children.end());
}

// The Parvel's inputs, outputs and controls. Once build_miter has joined
// the Parvel, the miter holds only the inputs and controls it did not have
// yet; the others belong to no DAG (inputs stay in the miter through every
// pass).
inline std::vector<bool_node*> ioNodesOf(const BooleanDAG& parvel)
{
    std::vector<bool_node*> io;
    for (bool_node* node : parvel.nodes)
        if (node != nullptr &&
            (node->type == bool_node::SRC || node->type == bool_node::DST || node->type == bool_node::CTRL))
            io.push_back(node);
    return io;
}

// Deletes those of the Parvel's inputs, outputs and controls (ioNodesOf,
// taken before the miter was built) that the miter does not hold.
inline void deleteIoNodesLeftOut(const std::vector<bool_node*>& io, const BooleanDAG& miter)
{
    for (bool_node* node : io)
        if (std::find(miter.nodes.begin(), miter.nodes.end(), node) == miter.nodes.end())
            delete node;
}

// The two lines a BasicError of kind "Error" writes to standard error.
inline std::string errorReport(const std::string& message)
{
    return "Error: " + message + "\n" + std::string(26, ' ') + gSourceContext + "\n";
}

// Runs the operation, expecting a BasicError whose report is exactly this one.
template <class Operation>
void expectBasicError(Operation operation, const std::string& message)
{
    CaptureStream err(std::cerr);
    EXPECT_THROW(operation(), BasicError);
    EXPECT_EQ(err.text(), errorReport(message));
}

// Resets the uid counter before each test and frees the DAG's nodes after it.
class DagTest : public ::testing::Test {
protected:
    void SetUp() override { reset_node_uids(); }
    void TearDown() override { dag.delete_all_nodes(); }

    BooleanDAG dag;
};

}  // namespace dagfix

#endif
