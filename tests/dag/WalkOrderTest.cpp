// The walks over children and parents use explicit stacks. On random DAGs
// with shared nodes, absent parents and selections, they must number, mark
// and write exactly as the plain recursive walks would.

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "BasicError.h"
#include "BooleanDAG.h"
#include "CaptureStreams.h"
#include "DagFixtures.h"
#include "NonNull.h"

namespace {

// Lists the father before the mother and the extra parents last. Numbers are handed out in
// visiting order, so another order here would change the ids that recursiveBackDfs gives. Absent
// parents stay in the list as null, and the caller skips them.
std::vector<bool_node*> parentsInBackDfsOrder(const bool_node* node)
{
    std::vector<bool_node*> parents{node->father, node->mother};
    if (node->type == bool_node::ARITH_NODE)
        for (bool_node* extra : static_cast<const arith_node*>(node)->extra_parents)
            parents.push_back(extra);
    return parents;
}

// Numbers a node after its children, counting down, and returns the next free number. For a node p
// with one child c and counter 1, c gets 1, p gets 0 and -1 comes back. So -1 is a normal result
// once the last number is used; it is a failure only where a node above still waits for its own.
int recursiveDfs(bool_node* node, int counter)
{
    if (node->mark)
        return counter;
    // Marked before the descent, so a node reached again through another parent keeps its number
    // and hands the counter back unchanged.
    node->mark = 1;
    for (bool_node* child : node->child_set) {
        counter = recursiveDfs(NOT_NULL(child), counter);
        if (counter < 0)
            throw std::runtime_error("no number left");
    }
    node->id = counter;
    return counter - 1;
}

// The counterpart of recursiveDfs over parents: a node gets a lower number than its parents. It
// has no check for a used-up counter, so the caller has to start with enough numbers for all
// nodes.
int recursiveBackDfs(bool_node* node, int counter)
{
    if (node->mark)
        return counter;
    node->mark = 1;
    for (bool_node* parent : parentsInBackDfsOrder(node))
        if (parent != nullptr)
            counter = recursiveBackDfs(parent, counter);
    node->id = counter;
    return counter - 1;
}

// Writes a node's edges after the cones of its parents, taking the extra parents first, then
// father and mother. That is not the order of parentsInBackDfsOrder, and the text compared in the
// test depends on it.
void recursiveCone(bool_node* node, std::ostream& out, std::set<bool_node*>& visited)
{
    visited.insert(node);
    std::vector<bool_node*> parents;
    if (node->type == bool_node::ARITH_NODE)
        parents = static_cast<arith_node*>(node)->extra_parents;
    parents.push_back(node->father);
    parents.push_back(node->mother);
    // Membership is looked up as the loop reaches each parent, because the cone of an earlier one
    // may have written it meanwhile.
    for (bool_node* parent : parents)
        if (parent != nullptr && visited.count(parent) == 0)
            recursiveCone(parent, out, visited);
    node->write_dot_edges(out);
}

bool isSelection(const bool_node* node)
{
    if (node->type != bool_node::ARITH_NODE)
        return false;
    ArithKind kind = static_cast<const arith_node*>(node)->subtype;
    return kind == arith_node::ARRACC || kind == arith_node::ARRASS;
}

// Works out the kind of nested selections by recursion and stores it in cached_kind. Other nodes,
// and selections with a stored kind, are answered by value_kind(). An absent operand counts as
// KIND_UNSET.
ValueKind recursiveKind(bool_node* node)
{
    if (!isSelection(node) || node->cached_kind != KIND_UNSET)
        return node->value_kind();
    auto* selection = static_cast<arith_node*>(node);
    auto kindOf = [](bool_node* operand) { return operand == nullptr ? KIND_UNSET : recursiveKind(operand); };
    if (selection->subtype == arith_node::ARRASS) {
        // Entry 1 is the new value and entry 0 the old one. An unset side gives way to the other,
        // and two set kinds that differ make KIND_INTEGER.
        ValueKind n = kindOf(selection->extra_parents[1]);
        ValueKind o = kindOf(selection->extra_parents[0]);
        node->cached_kind = o == KIND_UNSET ? n : (n == KIND_UNSET || n == o) ? o : KIND_INTEGER;
        return node->cached_kind;
    }
    ValueKind combined = KIND_UNSET;
    for (bool_node* choice : selection->extra_parents) {
        if (choice == nullptr)
            continue;
        ValueKind kind = kindOf(choice);
        // Once combined is KIND_INTEGER it stays so: a later kind either equals it or differs and
        // gives KIND_INTEGER again.
        if (kind != KIND_UNSET)
            combined = combined == KIND_UNSET ? kind : kind != combined ? KIND_INTEGER : combined;
        node->cached_kind = combined;
    }
    return combined;
}

class WalkOrder : public dagfix::DagTest {
protected:
    // Inputs, constants and a mix of operators and selections over random
    // earlier nodes, some parents absent.
    void buildRandom(unsigned seed)
    {
        std::mt19937 random(seed);
        auto pick = [&](size_t limit) { return dag.nodes[random() % limit]; };
        for (int i = 0; i < 4; ++i)
            dag.add_input(-1, "i" + std::to_string(i));
        dagfix::addConst(dag, 3);
        for (int i = 0; i < 60; ++i) {
            // Taken before the new node exists, so its parents come from earlier positions and no
            // cycle can arise. One node may be drawn more than once, which gives shared and
            // repeated parents.
            size_t limit = dag.nodes.size();
            switch (random() % 5) {
            case 0: dag.make_node(pick(limit), pick(limit), bool_node::AND); break;
            case 1: dag.make_node(pick(limit), nullptr, bool_node::NOT); break;
            case 2: dagfix::addArracc(dag, pick(limit), {pick(limit), nullptr, pick(limit)}); break;
            case 3: dagfix::addArrass(dag, pick(limit), 1, pick(limit), pick(limit)); break;
            default: dagfix::addActrl(dag, {pick(limit), pick(limit)}); break;
            }
        }
        for (int i = 0; i < 3; ++i)
            dagfix::addAssert(dag, pick(dag.nodes.size()));
    }

    // The walks leave their marks set, and a marked node is skipped, so each walk that is compared
    // needs this first.
    void clearMarks()
    {
        for (bool_node* node : dag.nodes)
            node->mark = 0;
    }

    std::vector<int> ids() const
    {
        std::vector<int> result;
        for (bool_node* node : dag.nodes)
            result.push_back(node->id);
        return result;
    }
};

TEST_F(WalkOrder, StackWalksNumberAndWriteAsTheRecursiveOnes)
{
    for (unsigned seed = 1; seed <= 30; ++seed) {
        buildRandom(seed);
        ASSERT_TRUE(noneNull(dag.nodes)) << "seed " << seed;
        // Children first, from every node in vector order; a start counter
        // too small for the DAG fails at the same node in both.
        for (int start : {dag.size() - 1, dag.size() / 2}) {
            clearMarks();
            // With size - 1 there is one number for each node, down to 0; with size / 2 the
            // numbers can run out on the way.
            int counter = start;
            bool failed = false;
            {
                // The block confines the capture to the stack walk, whose BasicError writes to
                // std::cerr.
                CaptureStream err(std::cerr);
                try {
                    for (bool_node* node : dag.nodes)
                        counter = node->dfs(counter);
                } catch (const BasicError&) {
                    failed = true;
                }
            }
            std::vector<int> stacked = ids();
            clearMarks();
            int expected = start;
            bool expected_failed = false;
            try {
                for (bool_node* node : dag.nodes)
                    expected = recursiveDfs(node, expected);
            } catch (const std::runtime_error&) {
                expected_failed = true;
            }
            EXPECT_EQ(failed, expected_failed) << "seed " << seed;
            EXPECT_EQ(stacked, ids()) << "seed " << seed;
            // A throw skips the assignment, so after a failure the counters hold only the result
            // of the last call that finished.
            if (!failed) {
                EXPECT_EQ(counter, expected) << "seed " << seed;
            }
        }

        // Parents first, from every node in reverse vector order.
        clearMarks();
        // Each node takes one number, so the full walk ends at -1.
        int counter = dag.size() - 1;
        for (auto it = dag.nodes.rbegin(); it != dag.nodes.rend(); ++it)
            counter = (*it)->back_dfs(counter);
        std::vector<int> stacked = ids();
        clearMarks();
        int expected = dag.size() - 1;
        for (auto it = dag.nodes.rbegin(); it != dag.nodes.rend(); ++it)
            expected = recursiveBackDfs(*it, expected);
        EXPECT_EQ(stacked, ids()) << "seed " << seed;
        EXPECT_EQ(counter, expected) << "seed " << seed;

        dag.relabel();
        ASSERT_FALSE(dag.nodes.empty());
        ASSERT_TRUE(noneNull(dag.nodes)) << "seed " << seed;
        std::ostringstream cone, expected_cone;
        std::set<bool_node*> visited, expected_visited;
        dag.nodes.back()->write_cone_dot(cone, visited);
        recursiveCone(dag.nodes.back(), expected_cone, expected_visited);
        EXPECT_EQ(cone.str(), expected_cone.str()) << "seed " << seed;
        EXPECT_EQ(visited, expected_visited) << "seed " << seed;

        // Kinds of selections over selections, asked from the last node on.
        std::vector<ValueKind> kinds, expected_kinds;
        for (int pass = 0; pass < 2; ++pass) {
            // Without clearing, the second pass would read the kinds stored by the first instead
            // of working them out.
            for (bool_node* node : dag.nodes)
                if (isSelection(node))
                    node->cached_kind = KIND_UNSET;
            // Going backwards asks an outer selection before the ones it selects from, while their
            // kinds are still unset, so the walk has to go down through them.
            for (auto it = dag.nodes.rbegin(); it != dag.nodes.rend(); ++it)
                if ((*it)->type != bool_node::ASSERT)
                    (pass == 0 ? kinds : expected_kinds).push_back(pass == 0 ? (*it)->value_kind() : recursiveKind(*it));
        }
        EXPECT_EQ(kinds, expected_kinds) << "seed " << seed;

        // The next seed builds into the same dag, and its picks must not reach nodes of this one.
        dag.delete_all_nodes();
    }
}

}  // namespace
