#ifndef PARVEL_NODESTOEUCLID_H
#define PARVEL_NODESTOEUCLID_H

#include <ostream>
#include <string>
#include <vector>

#include "NodeVisitor.h"

// Writes a problem DAG as model text for an outside decision procedure:
// inputs become declared constants, every node one definition line, the
// outputs and assertions one root formula, and a final line asks whether
// the root holds for all (non-negative) inputs. Integers are 16-bit
// bit-vectors in the text. Controls, calls and selections among more than
// two choices cannot be written; they fail with a BasicError of kind
// "Error", which process wraps with the node's name. Text written before a
// failure stays in the stream.
class NodesToEuclid : public NodeVisitor {
public:
    NodesToEuclid(std::ostream& out, const std::string& prefix);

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
    // Writes the whole model text of the DAG; once per writer.
    void process(BooleanDAG& dag) override;

    // The text of an operand: a constant as true/false or its number, any
    // other node by its name; a bit used as an integer becomes 1 or 0. A
    // missing operand counts as TRUE.
    std::string operandText(bool_node* node, bool boolContext);
    std::string motherText(bool_node& node, bool boolContext) { return operandText(node.mother, boolContext); }
    std::string fatherText(bool_node& node, bool boolContext) { return operandText(node.father, boolContext); }

private:
    std::string nameOf(const bool_node& node) const;
    // "N := M op F; " with both operands in the given context.
    void writeBinary(bool_node& node, const char* op, bool boolContext);
    void writeLine(const std::string& line);

    std::ostream& out;
    std::string prefix;
    std::vector<std::string> assertions;  // root conjuncts, in visiting order
};

#endif
