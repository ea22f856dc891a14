/*
 * Walks a DAG's node vector by index and dispatches each node through accept to the visit for its
 * class.
 */
#include "NodeVisitor.h"

#include <sstream>

#include "BasicError.h"
#include "BooleanDAG.h"

void NodeVisitor::process(BooleanDAG& dag)
{
    for (int i = 0; i < dag.size(); ++i) {
        bool_node* node = dag.nodes[i];
        if (node == nullptr) {
            std::ostringstream message;
            message << "Can't visit a DAG with a null node at position " << i;
            throw BasicError(message.str(), "Error");
        }
        try {
            node->accept(*this);
        } catch (BasicError&) {
            // The caught error is replaced, so callers receive the node's name.
            throw BasicError(node->get_name(), "ERROR WAS IN THE FOLLOWING NODE");
        }
    }
}
