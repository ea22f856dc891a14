#include "NodeVisitor.h"

#include "BasicError.h"
#include "BooleanDAG.h"

void NodeVisitor::process(BooleanDAG& dag)
{
    for (int i = 0; i < dag.size(); ++i) {
        bool_node* node = dag.nodes[i];
        if (node == nullptr)
            fail("Can't visit a DAG with a null node at position ", i);
        try {
            node->accept(*this);
        } catch (BasicError&) {
            throw BasicError(node->get_name(), "ERROR WAS IN THE FOLLOWING NODE");
        }
    }
}
