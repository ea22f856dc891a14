#include "DagOptim.h"

void DagOptim::visit(EQ_node& node) { visit_result = &node; }
void DagOptim::visit(LE_node& node) { visit_result = &node; }
void DagOptim::visit(LT_node& node) { visit_result = &node; }
void DagOptim::visit(GE_node& node) { visit_result = &node; }
void DagOptim::visit(GT_node& node) { visit_result = &node; }
