#include "DagFunctionToAssertion.h"

DagFunctionToAssertion::DagFunctionToAssertion(BooleanDAG& dag, const FunctionMap& functions, int inputBits)
    : DagOptim(dag, inputBits), functionMap(&functions)
{
}

// Calls are not shared here: a call without a body is kept as it is.
void DagFunctionToAssertion::visit(UFUN_node& node)
{
    if (functionMap->count(node.function_name) == 0) {
        visit_result = &node;
        return;
    }
    NOT_node* unreached = new NOT_node();
    unreached->mother = node.mother;
    registerNew(unreached);

    ASSERT_node* assertion = new ASSERT_node();
    assertion->mother = unreached;
    assertion->set_assert_text("function was not inlined enough " + node.get_name());
    registerNew(assertion);

    visit_result = cachedConst(0);
}
