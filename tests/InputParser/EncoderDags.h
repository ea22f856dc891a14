#ifndef PARVEL_TEST_ENCODERDAGS_H
#define PARVEL_TEST_ENCODERDAGS_H

#include <climits>
#include <map>
#include <string>
#include <vector>

#include "BooleanDAG.h"
#include "DagFixtures.h"
#include "NonNull.h"

// Small DAGs over bit and 2-bit inputs and controls that use every node class
// the encoder handles, built in topological order.
namespace encoderdags {

inline bool_node* node(BooleanDAG& dag, NodeType type, bool_node* mother, bool_node* father = nullptr)
{
    return dag.make_node(mother, father, type);
}

inline bool_node* k(BooleanDAG& dag, int value)
{
    return dagfix::addConst(dag, value);
}

// Bits a, b, c and the control bit s: the logic gates, constants, bit
// selections and bit array assignments, and one assertion.
inline void buildBitDag(BooleanDAG& dag)
{
    bool_node* a = dag.add_input(-1, "a");
    bool_node* b = dag.add_input(-1, "b");
    bool_node* c = dag.add_input(-1, "c");
    bool_node* s = dag.add_control(-1, "s");
    bool_node* both = node(dag, bool_node::AND, a, b);
    bool_node* either = node(dag, bool_node::OR, b, c);
    bool_node* differ = node(dag, bool_node::XOR, a, c);
    bool_node* notBoth = node(dag, bool_node::NOT, both);
    node(dag, bool_node::AND, a);
    node(dag, bool_node::AND, a, k(dag, 1));
    node(dag, bool_node::OR, b, k(dag, 0));
    node(dag, bool_node::XOR, c, k(dag, 0));
    bool_node* pick = dagfix::addArracc(dag, a, {b, c});
    dagfix::addArracc(dag, s, {c});
    dagfix::addArracc(dag, b, {});
    dagfix::addArracc(dag, k(dag, 1), {a, s});
    bool_node* put = dagfix::addArrass(dag, a, 1, b, c);
    dagfix::addArrass(dag, s, 0, b, c);
    dagfix::addArrass(dag, c, 2, a, s);
    node(dag, bool_node::XOR, pick, put);
    node(dag, bool_node::AND, either, differ);
    dagfix::addAssert(dag, node(dag, bool_node::OR, notBoth, c), "not a and b unless c");
    dag.add_output(-1, pick, "out");
}

// 2-bit integers x and y, bits b and unused (which nothing reads), the 2-bit
// control c and the control bit s: arithmetic with negative values and
// division by 0, comparisons, integer and bit selections with indices out
// of range, integer array assignments and an integer control built from bits.
inline void buildIntegerDag(BooleanDAG& dag)
{
    bool_node* x = dag.add_input(2, "x");
    bool_node* y = dag.add_input(2, "y");
    bool_node* b = dag.add_input(-1, "b");
    dag.add_input(-1, "unused");
    bool_node* c = dag.add_control(2, "c");
    bool_node* s = dag.add_control(-1, "s");
    bool_node* nx = node(dag, bool_node::NEG, x);
    bool_node* sum = node(dag, bool_node::PLUS, x, y);
    bool_node* product = node(dag, bool_node::TIMES, x, y);
    bool_node* quotient = node(dag, bool_node::DIV, nx, y);
    bool_node* remainder = node(dag, bool_node::MOD, nx, y);
    node(dag, bool_node::DIV, x, y);
    node(dag, bool_node::MOD, y, x);
    node(dag, bool_node::PLUS, x);
    node(dag, bool_node::PLUS, nx, k(dag, -3));
    bool_node* scaled = node(dag, bool_node::TIMES, c, y);
    bool_node* eq = node(dag, bool_node::EQ, sum, c);
    bool_node* lt = node(dag, bool_node::LT, nx, y);
    node(dag, bool_node::LE, quotient, remainder);
    bool_node* gt = node(dag, bool_node::GT, product, k(dag, 4));
    node(dag, bool_node::GE, x, nx);
    bool_node* pick = dagfix::addArracc(dag, x, {k(dag, 5), y, nx});
    dagfix::addArracc(dag, b, {x, scaled});
    dagfix::addArracc(dag, y, {b, s});
    dagfix::addArracc(dag, nx, {k(dag, 7), y});
    dagfix::addArracc(dag, k(dag, 1), {x, y});
    dagfix::addArracc(dag, k(dag, 2), {x, y, c});
    dagfix::addArracc(dag, k(dag, 5), {x});
    dagfix::addArracc(dag, c, {b, lt, y});
    dagfix::addArrass(dag, x, 2, y, k(dag, 7));
    dagfix::addArrass(dag, s, 1, x, nx);
    dagfix::addArrass(dag, y, 3, b, s);
    dagfix::addArrass(dag, nx, -1, c, b);
    // {INT_MIN, 0, 5} negated is {INT_MIN, 0, -5}, in neither order; the
    // array assignment merges it with -5, and the sum needs distinct values.
    bool_node* spread = dagfix::addArracc(dag, y, {k(dag, INT_MIN), k(dag, 0), k(dag, 5)});
    bool_node* merged = dagfix::addArrass(dag, b, 1, node(dag, bool_node::NEG, spread), k(dag, -5));
    node(dag, bool_node::PLUS, x, merged);
    bool_node* number = dagfix::addActrl(dag, {b, s, eq});
    bool_node* same = node(dag, bool_node::EQ, number, sum);
    node(dag, bool_node::OR, node(dag, bool_node::NOT, lt), node(dag, bool_node::XOR, gt, same));
    dag.add_output(-1, same, "o1");
    dag.add_output(2, pick, "o2");
}

// Assertions that hold for every input exactly when c is 2 and s is 1.
inline void buildSynthesisDag(BooleanDAG& dag)
{
    bool_node* x = dag.add_input(2, "x");
    bool_node* a = dag.add_input(-1, "a");
    bool_node* c = dag.add_control(2, "c");
    bool_node* s = dag.add_control(-1, "s");
    bool_node* lhs = node(dag, bool_node::PLUS, x, c);
    bool_node* rhs = node(dag, bool_node::PLUS, x, k(dag, 2));
    dagfix::addAssert(dag, node(dag, bool_node::EQ, lhs, rhs), "x + c == x + 2");
    bool_node* choice = dagfix::addArracc(dag, s, {node(dag, bool_node::NOT, a), a});
    dagfix::addAssert(dag, node(dag, bool_node::NOT, node(dag, bool_node::XOR, choice, a)), "s ? a : !a == a");
}

// Every combination of values of the DAG's inputs (first map) and controls
// (second map), by plain name.
inline std::vector<std::pair<std::map<std::string, int>, std::map<std::string, int>>> allAssignments(BooleanDAG& dag)
{
    std::vector<bool_node*> io = dag.nodes_of_type(bool_node::SRC);
    const std::vector<bool_node*>& controls = dag.nodes_of_type(bool_node::CTRL);
    io.insert(io.end(), controls.begin(), controls.end());
    int bits = 0;
    for (bool_node* n : io)
        bits += static_cast<INTER_node*>(NOT_NULL(n))->nbits;
    std::vector<std::pair<std::map<std::string, int>, std::map<std::string, int>>> result;
    for (int code = 0; code < (1 << bits); ++code) {
        std::pair<std::map<std::string, int>, std::map<std::string, int>> assignment;
        int shift = 0;
        for (bool_node* n : io) {
            const int width = static_cast<INTER_node*>(n)->nbits;
            const int v = (code >> shift) & ((1 << width) - 1);
            shift += width;
            (n->type == bool_node::SRC ? assignment.first : assignment.second)[n->name] = v;
        }
        result.push_back(assignment);
    }
    return result;
}

}  // namespace encoderdags

#endif
