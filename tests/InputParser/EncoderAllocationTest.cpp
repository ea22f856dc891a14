// The encoder's allocations grow with the number of nodes, not with the
// number of gates: integer nodes of thousands of gates are encoded through
// scratch buffers that are reused across gates and nodes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "DagFixtures.h"
#include "NonNull.h"
#include "NodesToSolver.h"
#include "SATSolver.h"
#include "Tvalue.h"
#include "VarRegistry.h"

namespace {

bool gCounting = false;
long gAllocations = 0;

}  // namespace

// Every allocation of this test program goes through these replacements
// (all the forms without alignment, so that each pair of new and delete
// meets); only the ones made while gCounting is set are counted.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (gCounting)
        ++gAllocations;
    return std::malloc(size == 0 ? 1 : size);
}

void* operator new(std::size_t size)
{
    if (void* p = operator new(size, std::nothrow))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return operator new(size, std::nothrow);
}

// GCC takes the free of a replaced operator delete for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop

void operator delete(void* p, std::size_t) noexcept
{
    operator delete(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    operator delete(p);
}

void operator delete[](void* p) noexcept
{
    operator delete(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    operator delete(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    operator delete(p);
}

namespace {

// A back end that numbers variables, counts gates and keeps nothing, so
// that every allocation counted is the encoder's or the registry's.
class GateCounter : public SATSolver {
public:
    GateCounter() : SATSolver("counter", FIND) {}

    void labelVariables(const std::string&, int, int) override {}
    void defineMux(int, int, int, int) override { ++gates; }
    void defineXor(int, int, int) override { ++gates; }
    void defineOr(int, int, int) override { ++gates; }
    void defineBigOr(int*, int) override { ++gates; }
    void defineAnd(int, int, int) override { ++gates; }
    void defineCopy(int, int) override { ++gates; }
    void assertEqual(int, int) override {}
    void fixLiteral(int) override {}
    void assertLiteral(int) override {}
    int modelValue(int) override { return 0; }
    int freshVariable() override { return ++variables; }
    int freshInputVariable() override { return ++variables; }
    void excludeFromBranching(int) override {}
    bool needsReencoding() override { return false; }
    void retractClauseGroup(int) override {}
    SolverResult solve() override { return SATISFIABLE; }
    void reset() override {}
    void compactDatabase() override {}
    void discardProblem() override {}
    void printStats(char) override {}

    long gates = 0;
    int variables = 0;
};

class EncoderAllocationTest : public dagfix::DagTest {};

TEST_F(EncoderAllocationTest, IntegerNodesOfThousandsOfGatesAllocateOnlyPerNode)
{
    // Two free 8-bit inputs: 65536 pairs of values for every binary node.
    bool_node* x = dag.add_input(8, "x");
    bool_node* y = dag.add_input(8, "y");
    bool_node* b = dag.add_input(-1, "b");
    bool_node* sum = dag.make_node(x, y, bool_node::PLUS);
    bool_node* product = dag.make_node(x, y, bool_node::TIMES);
    bool_node* below = dag.make_node(sum, y, bool_node::LT);
    bool_node* choice = dagfix::addArracc(dag, b, {sum, product});
    dag.add_output(-1, below, "o");
    dag.add_output(-1, choice, "c");
    ASSERT_TRUE(noneNull(dag.nodes));
    ASSERT_TRUE(noneNull({x, y, b}));
    for (bool_node* node : dag.nodes)
        node->mark = 1;

    GateCounter solver;
    VarRegistry dir(solver);
    dir.trueLiteral = dir.freshVars(1);
    for (const bool_node* input : {x, y, b})
        dir.declareRange(input->get_name(), static_cast<const INTER_node*>(input)->nbits);
    std::map<bool_node*, int> given;
    std::vector<Tvalue> values(dag.nodes.size());

    gAllocations = 0;
    gCounting = true;
    {
        NodesToSolver encoder(dir, "PROBLEM", given, values);
        encoder.process(dag);
    }
    gCounting = false;

    ASSERT_GT(solver.gates, 200000);
    // The table entries, the scratch buffers growing by doubling and the
    // registry's lists: at most a score per node, none per gate.
    EXPECT_LT(gAllocations, 20 * long(dag.nodes.size())) << solver.gates << " gates";
}

}  // namespace
