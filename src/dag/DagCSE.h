#ifndef PARVEL_DAGCSE_H
#define PARVEL_DAGCSE_H

#include <cstdint>
#include <map>
#include <string>

#include "NodeVisitor.h"

class BooleanDAG;

// The common-subexpression table of a simplifier. Every node has a key that
// depends only on its class, the uids of its parents and, for a few
// classes, a constant, a function name or an assertion text; two nodes with
// one key compute one value, so the table keeps the first node of each key.
//
// The visits write the key of the visited node into currentKey and change
// nothing. Operand keys are base-64 (see writeKey); commutative operators
// order their operands by uid, and GT/GE share the keys of LT/LE with the
// operands swapped. A missing parent counts as uid -1.
//
// The table does not own its nodes: its owner resets it whenever it starts
// on a DAG, so that nodes freed by an earlier pass are never answered.
class DagCSE : public NodeVisitor {
public:
    BooleanDAG& dag;
    std::map<std::string, bool_node*> keyTable;
    std::string lastKey;              // key of the previous lookup since the last reset
    bool_node* lastAnswer = nullptr;  // node that lookup returned
    std::string currentKey;           // written by the last visit

    explicit DagCSE(BooleanDAG& dag);
    ~DagCSE() override = default;

    // The node recorded under the node's key; the node itself (now
    // recorded) when the key is new.
    bool_node* findOrInsert(bool_node* node);
    // Empties the table and forgets the previous lookup.
    void reset();

    // currentKey := base-64 of a, the operator character, base-64 of b.
    void writeKey(uint32_t a, uint32_t b, char op);

    using NodeVisitor::visit;
    void visit(ASSERT_node& node) override;
    void visit(ACTRL_node& node) override;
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
    void visit(CTRL_node& node) override;
    void visit(NOT_node& node) override;
    void visit(DST_node& node) override;
    void visit(SRC_node& node) override;
    void visit(XOR_node& node) override;
    void visit(OR_node& node) override;
    void visit(AND_node& node) override;

private:
    // Distinguishes "no lookup since the reset" from a lookup of the empty
    // key (an ACTRL without bits).
    bool lookedUp_ = false;

    void writeOrdered(const bool_node& node, char op);
    void writeInOrder(const bool_node* first, const bool_node* second, char op);
};

#endif
