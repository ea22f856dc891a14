#include "DagOptim.h"

void DagOptim::visit(ARRACC_node& node) { visit_result = &node; }
void DagOptim::visit(ARRASS_node& node) { visit_result = &node; }
void DagOptim::visit(UFUN_node& node) { visit_result = &node; }
