// The simplifier's framework: caches, the per-node and per-DAG operations,
// the constant helpers and the visit of constants. The rewrites of the other
// classes are in DagOptimLogic.cpp, DagOptimCompare.cpp and
// DagOptimSelect.cpp.

#include "DagOptim.h"

#include "BasicError.h"
#include "BooleanDAG.h"

DagOptim::DagOptim(BooleanDAG& dag, int inputBits_) : inputBits(inputBits_), cse(dag)
{
    resetForDag(dag);
}

void DagOptim::resetForDag(BooleanDAG& dag)
{
    id_offset = dag.size();
    fresh_nodes.clear();
    constantCache.clear();
    cse.reset();
    callSignatures.clear();
    lastRewrite = nullptr;
}

bool_node* DagOptim::simplifyNode(bool_node* node)
{
    lastRewrite = nullptr;
    node->accept(*this);
    bool_node* result = visit_result;
    bool_node* common = cse.findOrInsert(result);
    // A node this visit made that an equal earlier node answers is dropped
    // again, as long as nothing was registered after it.
    if (common != result && !fresh_nodes.empty() && result == lastRewrite && result == fresh_nodes.back()) {
        result->unlink_from_parents();
        fresh_nodes.pop_back();
        delete result;
        lastRewrite = nullptr;
    }
    return common;
}

bool_node* DagOptim::lookupCommon(bool_node* node)
{
    return cse.findOrInsert(node);
}

// Nodes are visited in vector order, which every pass leaves topological,
// so a node's parents are final when it is visited. Nodes the rewrites make
// are not visited by this loop.
void DagOptim::process(BooleanDAG& dag)
{
    dag.replace_answered([this](bool_node* node) { return simplifyInPlace(node); });
    finishPass(dag);
}

bool_node* DagOptim::simplifyInPlace(bool_node* node)
{
    bool_node* result = simplifyNode(node);
    if (result != node)
        restamp_children(node);
    return result;
}

void DagOptim::registerNew(bool_node* node)
{
    node->attach_to_parents();
    node->revision = ++revision_counter;
    register_node(node);
}

void DagOptim::answerNew(bool_node* node)
{
    registerNew(node);
    lastRewrite = node;
    visit_result = node;
}

void DagOptim::answerVisited(bool_node* node)
{
    registerNew(node);
    node->accept(*this);
}

void DagOptim::answerNewVisited(bool_node* node)
{
    lastRewrite = node;
    answerVisited(node);
}

CONST_node* DagOptim::cachedConst(bool value)
{
    return cachedConst(value ? 1 : 0);
}

CONST_node* DagOptim::cachedConst(int value)
{
    return constantCache.get(value);
}

bool DagOptim::areNegations(const bool_node* a, const bool_node* b)
{
    if (a == nullptr || b == nullptr)
        return false;
    auto negates = [](const bool_node* x, const bool_node* y) {
        return dynamic_cast<const NEG_node*>(x) != nullptr && x->mother == y;
    };
    return negates(a, b) || negates(b, a);
}

bool DagOptim::areComplements(const bool_node* a, const bool_node* b)
{
    if (a == nullptr || b == nullptr)
        return false;
    auto complements = [](const bool_node* x, const bool_node* y) {
        return x->type == bool_node::NOT && x->mother == y;
    };
    return complements(a, b) || complements(b, a);
}

bool DagOptim::testConstant(const bool_node* node)
{
    if (node == nullptr)
        return false;
    if (node->type == bool_node::CONST)
        return true;
    if (dynamic_cast<const CONST_node*>(node) != nullptr)
        fail("What is this?");
    return false;
}

int DagOptim::intValue(const bool_node* node)
{
    if (!testConstant(node))
        fail("This node is not a constant !!");
    return static_cast<const CONST_node*>(node)->get_constant();
}

bool DagOptim::boolValue(const bool_node* node)
{
    return intValue(node) != 0;
}

void DagOptim::visit(CONST_node& node)
{
    visit_result = constantCache.offer(&node);
}
