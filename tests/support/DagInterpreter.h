#ifndef PARVEL_TEST_DAGINTERPRETER_H
#define PARVEL_TEST_DAGINTERPRETER_H

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "BooleanDAG.h"

// A reference evaluator of Boolean DAGs for tests: it computes what every
// node means, independently of the SAT encoding, so that tests can check
// that a rewrite, a pass or a solution keeps a DAG's meaning.
//
// Values are ints; a bit is 0 or 1. Integer inputs and controls are
// unsigned (0 .. 2^nbits - 1). Arithmetic wraps in 32 bits (Int32Arith.h),
// and division or remainder by 0 gives 0. An absent operand counts as 1
// (TRUE as a bit). A selection whose index is outside its choices yields 0.
// An ARRASS yields its new value where the index equals match_value, else
// its old value. An ACTRL is the unsigned number of its bits, bit 0 first.
// An ASSERT holds when its mother is 1. A UFUN call is evaluated by the
// caller's callback from the function name and the argument values.
//
// The interpreter follows parents, not the vector order, so the DAG need not
// be sorted; every parent must be a node of the DAG.

class DagInterpreterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using UfunCallback = std::function<int(const std::string& function, const std::vector<int>& args)>;

struct DagEvaluation {
    std::map<std::string, int> outputs;                 // DST name -> value
    std::vector<const ASSERT_node*> failed_assertions;  // in vector order

    bool assertions_hold() const { return failed_assertions.empty(); }
    // The value of a node of the evaluated DAG; throws DagInterpreterError
    // for any other node, null included.
    int value_of(const bool_node* node) const;
    int output(const std::string& name) const;

    // The DAG's nodes when it was evaluated and their values, by position.
    std::vector<const bool_node*> nodes;
    std::vector<int> values;
    // Positions by node, for DAGs whose ids are not their positions.
    std::unordered_map<const bool_node*, size_t> positions;
};

// inputs and controls map the names of SRC and CTRL nodes to their values;
// every SRC and CTRL node of the DAG needs one. Throws DagInterpreterError
// for a missing or out-of-range value, a bit operand that is not 0 or 1, a
// malformed node, a parent outside the DAG, or a call without a callback.
DagEvaluation evaluateDag(const BooleanDAG& dag, const std::map<std::string, int>& inputs,
                          const std::map<std::string, int>& controls = {}, const UfunCallback& ufun = nullptr);

#endif
