#ifndef PARVEL_NODEVISITOR_H
#define PARVEL_NODEVISITOR_H

#include "bool_node.h"

class BooleanDAG;

// Base of every pass over a DAG: one visit per node class, reached through
// the node's accept. Each visit sets visit_result to the node that stands for
// the visited one (the node itself when nothing changes). By default the
// four arith classes fall through to visit(arith_node&) and all others to
// visit(bool_node&). A subclass that overrides some visits brings the others
// back into scope with `using NodeVisitor::visit;`.
class NodeVisitor {
public:
    bool_node* visit_result = nullptr;

    virtual ~NodeVisitor() = default;

    virtual void visit(arith_node& node) { visit_result = &node; }
    virtual void visit(bool_node& node) { visit_result = &node; }
    virtual void visit(ASSERT_node& node) { visit(static_cast<bool_node&>(node)); }
    virtual void visit(ACTRL_node& node) { visit(static_cast<arith_node&>(node)); }
    virtual void visit(ARRASS_node& node) { visit(static_cast<arith_node&>(node)); }
    virtual void visit(EQ_node& node) { visit(static_cast<bool_node&>(node)); }
    virtual void visit(LE_node& node) { visit(static_cast<bool_node&>(node)); }
    virtual void visit(LT_node& node) { visit(static_cast<bool_node&>(node)); }
    virtual void visit(GE_node& node) { visit(static_cast<bool_node&>(node)); }
    virtual void visit(GT_node& node) { visit(static_cast<bool_node&>(node)); }
    virtual void visit(CONST_node& node) { visit(static_cast<bool_node&>(node)); }
    virtual void visit(NEG_node& node) { visit(static_cast<bool_node&>(node)); }
    virtual void visit(MOD_node& node) { visit(static_cast<bool_node&>(node)); }
    virtual void visit(DIV_node& node) { visit(static_cast<bool_node&>(node)); }
    virtual void visit(ARRACC_node& node) { visit(static_cast<arith_node&>(node)); }
    virtual void visit(UFUN_node& node) { visit(static_cast<arith_node&>(node)); }
    virtual void visit(TIMES_node& node) { visit(static_cast<bool_node&>(node)); }
    virtual void visit(PLUS_node& node) { visit(static_cast<bool_node&>(node)); }
    virtual void visit(CTRL_node& node) { visit(static_cast<bool_node&>(node)); }
    virtual void visit(NOT_node& node) { visit(static_cast<bool_node&>(node)); }
    virtual void visit(DST_node& node) { visit(static_cast<bool_node&>(node)); }
    virtual void visit(SRC_node& node) { visit(static_cast<bool_node&>(node)); }
    virtual void visit(XOR_node& node) { visit(static_cast<bool_node&>(node)); }
    virtual void visit(OR_node& node) { visit(static_cast<bool_node&>(node)); }
    virtual void visit(AND_node& node) { visit(static_cast<bool_node&>(node)); }

    // The node that stands for `node`: the answer of its visit.
    bool_node* answerFor(bool_node* node)
    {
        node->accept(*this);
        return visit_result;
    }

    // Accepts every node of the DAG in vector order. A BasicError raised by
    // a visit is followed by a second one naming the node.
    virtual void process(BooleanDAG& dag);
};

#endif
