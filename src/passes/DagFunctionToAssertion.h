#ifndef PARVEL_DAGFUNCTIONTOASSERTION_H
#define PARVEL_DAGFUNCTIONTOASSERTION_H

#include <map>
#include <string>

#include "DagOptim.h"

class BooleanDAG;

// Function name to the function's DAG: the parser's gFunctionDags.
using FunctionMap = std::map<std::string, BooleanDAG*>;

// Removes the calls that inlining left: a call of a function with a body
// becomes the constant 0 together with an assertion that its guard is false,
// so any input reaching the call violates that assertion. Calls of functions
// without a body stay for DagElimUFUN. Every other node is simplified as by
// DagOptim. Run it with DagOptim::process.
class DagFunctionToAssertion : public DagOptim {
public:
    DagFunctionToAssertion(BooleanDAG& dag, const FunctionMap& functions, int inputBits);
    ~DagFunctionToAssertion() override = default;

    using DagOptim::visit;
    void visit(UFUN_node& node) override;

private:
    const FunctionMap* functionMap;  // not owned
};

#endif
