#ifndef PARVEL_DAGOPTIM_H
#define PARVEL_DAGOPTIM_H

#include <map>
#include <string>

#include "ConstantCache.h"
#include "DagCSE.h"
#include "NodeStore.h"
#include "NodeVisitor.h"
#include "ValueSet.h"

class BooleanDAG;

// The simplifier of Boolean DAGs. For one node at a time it computes the
// node that stands for it (the node itself, an ancestor, the one CONST node
// of a value, or a new node) and merges that with an equal earlier node
// through its DagCSE.
//
// Each visit sets visit_result and changes nothing else, except where a
// rewrite says so: new nodes are registered (attached to their parents,
// stamped with a new revision and kept in fresh_nodes until finishPass
// appends them to the DAG), and a few selection rewrites change the
// visited node in place. Nodes a rewrite makes but that end up unused stay
// in fresh_nodes and go with remove_dead_nodes in finishPass.
//
// Uids decide child-set and so topological order. Where a rewrite builds a
// node over a constant, the node is constructed before the constant is
// fetched from the cache, so a constant made on the way takes the later uid.
//
// constantCache, cse and callSignatures hold nodes of one DAG and are
// emptied by resetForDag; valueSets outlives resets and trusts an entry only
// while its node's revision is unchanged.
class DagOptim : public NodeVisitor, public virtual NodeStore {
public:
    bool alterARRACS = false;          // the extra two-way selection rewrites into AND and OR
    // The width the checker widens integer inputs up to (-overrideInputs):
    // an input of nbits bits takes values below 2^max(nbits, inputBits).
    // Decides which sums cannot wrap when comparisons drop common summands.
    const int inputBits;
    DagCSE cse;
    // The newest node a rewrite made to stand for the visited node; when an
    // equal earlier node answers it, simplifyNode frees it again.
    bool_node* lastRewrite = nullptr;
    std::map<int, ValueSet> valueSets;  // by node uid
    ConstantCache constantCache{*this};
    std::map<std::string, UFUN_node*> callSignatures;  // the first call of each signature

    DagOptim(BooleanDAG& dag, int inputBits);
    ~DagOptim() override = default;

    // Starts on a DAG: new nodes are numbered from its size; the constant
    // cache, the key table and the call signatures are emptied.
    void resetForDag(BooleanDAG& dag);
    // The node that stands for the node, merged with an equal earlier one.
    // The node's parents must be set; it need not be in the DAG yet.
    bool_node* simplifyNode(bool_node* node);
    // simplifyNode for a node of the DAG being processed: when another node
    // stands for it, its children get new revision stamps.
    bool_node* simplifyInPlace(bool_node* node);
    // Merging without rewriting.
    bool_node* lookupCommon(bool_node* node);
    // Simplifies every node in vector order, replaces the ones that change,
    // and finishes the pass.
    void process(BooleanDAG& dag) override;

    // The one CONST node of a value (true is 1, false 0), made on first use.
    virtual CONST_node* cachedConst(bool value);
    virtual CONST_node* cachedConst(int value);
    // One is a NEG_node of the other.
    virtual bool areNegations(const bool_node* a, const bool_node* b);
    // One is a NOT node of the other.
    virtual bool areComplements(const bool_node* a, const bool_node* b);
    virtual bool testConstant(const bool_node* node);
    // A binary node misses neither operand; only then is it rewritten.
    static bool hasBothParents(const bool_node& node) { return node.mother != nullptr && node.father != nullptr; }
    virtual bool boolValue(const bool_node* node);
    virtual int intValue(const bool_node* node);

    // Whether c OP node (constant first) or node OP c holds for every value
    // the node can take (+1), for none (-1), or is undecided (0). Leaves the
    // node's value set in valueSets.
    int decideGT(bool_node* node, int c, bool constantFirst);
    int decideGE(bool_node* node, int c, bool constantFirst);
    int decideLT(bool_node* node, int c, bool constantFirst);
    int decideLE(bool_node* node, int c, bool constantFirst);
    int decideEQ(bool_node* node, int c, bool constantFirst);
    // The node's value set: the cached one while the node's revision is
    // unchanged, else computed (with those of the nodes it depends on) and
    // cached.
    const ValueSet& valueSetOf(bool_node* node);

    // Cancelling common summands and deciding comparisons with a constant;
    // true when visit_result was set.
    bool rewriteGT(GT_node& node);
    bool rewriteGE(GE_node& node);
    bool rewriteLT(LT_node& node);
    bool rewriteLE(LE_node& node);
    bool rewriteEQ(EQ_node& node);

    using NodeVisitor::visit;
    void visit(ASSERT_node& node) override;
    void visit(ARRASS_node& node) override;
    void visit(EQ_node& node) override;
    void visit(LE_node& node) override;
    void visit(LT_node& node) override;
    void visit(GE_node& node) override;
    void visit(GT_node& node) override;
    void visit(CONST_node& node) override;
    void visit(NEG_node& node) override;
    void visit(MOD_node& node) override;
    void visit(DIV_node& node) override;
    void visit(ARRACC_node& node) override;
    void visit(UFUN_node& node) override;
    void visit(TIMES_node& node) override;
    void visit(PLUS_node& node) override;
    void visit(NOT_node& node) override;
    void visit(XOR_node& node) override;
    void visit(OR_node& node) override;
    void visit(AND_node& node) override;

protected:
    // A new node with its parents set: attached, stamped, kept in fresh_nodes.
    void registerNew(bool_node* node);
    // registerNew, and the node is the result without a visit.
    void answerNew(bool_node* node);
    // registerNew, then the node is visited; that visit gives the result.
    void answerVisited(bool_node* node);
    // answerVisited, with the node recorded as lastRewrite before its visit.
    void answerNewVisited(bool_node* node);
    // A new node over parents that exist already (a constant parent is
    // fetched after the node is constructed, so such nodes are built by hand).
    template <class Node>
    static Node* newNode(bool_node* mother, bool_node* father = nullptr)
    {
        Node* node = new Node();
        node->mother = mother;
        node->father = father;
        return node;
    }

private:
    using SetTest = int (ValueSet::*)(int, bool) const;

    int decide(bool_node* node, int c, bool constantFirst, SetTest test);
    ValueSet computeValueSet(bool_node* node);
    template <class Comparison>
    bool rewriteComparison(Comparison& node, SetTest test, bool ordering);
    template <class Comparison, class Fold, class Rewrite>
    void visitOrdering(Comparison& node, Fold fold, bool reflexive, Rewrite rewrite);
    bool rewriteTwoWayLogic(ARRACC_node& node);
    void rewriteTwoWayNesting(ARRACC_node& node);
    void rewriteInPlace(ARRACC_node& node, bool_node* selector, size_t choice, bool_node* value);
};

#endif
