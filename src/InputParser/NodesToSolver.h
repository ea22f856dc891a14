#ifndef PARVEL_NODESTOSOLVER_H
#define PARVEL_NODESTOSOLVER_H

#include <map>
#include <string>
#include <vector>

#include "NodeVisitor.h"
#include "Tvalue.h"
#include "VarRegistry.h"

// Encodes one topologically sorted DAG into the variables and gates of one
// back end, through its VarRegistry. process visits the nodes in vector
// order; each visit computes the node's Tvalue from its parents' values and
// stores it in the value table at the node's id.
//
// The encoding is incremental: the value table, the given values and the
// nodes' marks belong to the creator and outlive the encoder, which lives
// for one copy of the problem. Before process the creator sets
// dir.trueLiteral to a fresh variable fixed true, and sets the marks: a
// mark of 1 says the node's value may differ from the one the table holds
// from the previous copy. A node whose parents are all unmarked keeps its
// table value (its old literals) unless the back end needs everything
// encoded again; the encoder rewrites the marks of the nodes it decides
// about.
//
// Given values turn SRC and CTRL nodes into constants: +1 or -1 for a one-bit
// node, the integer for a wider one. The other inputs and controls take
// their bits from the registry's range named by the node's display name.
//
// Every failure is a BasicError of kind "Error"; process adds the error that
// names the node.
class NodesToSolver : public NodeVisitor {
public:
    NodesToSolver(VarRegistry& dir, const std::string& name, std::map<bool_node*, int>& givenValues,
                  std::vector<Tvalue>& nodeValues);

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

    // out := x ? T : F over integers. F and T are made sparse in place. With
    // a constant x, *changed becomes 0 when out already held the chosen
    // side and 1 otherwise; with a free x it is not written.
    virtual void selectInteger(int x, Tvalue& F, Tvalue& T, Tvalue& out, int* changed);
    // out := the integer choice of the node selected by its index (0 for an
    // index outside the choices).
    virtual void selectByIndex(ARRACC_node& node, Tvalue& out);
    // Whether the node must be encoded again: yes (and mark 1) when its
    // father or mother is marked or mayReuse is false; otherwise mark 0 and
    // the back end's needsReencoding.
    virtual bool mustEncode(bool_node& node, bool mayReuse);

    // The node's table entry; for a missing node the TRUE bit (BITVECTOR) or
    // the integer 1 (SPARSE).
    const Tvalue& operandValue(const bool_node* node, TvalueKind kind) const;
    // Stores the value and sets the mark 1, unless it equals the entry,
    // which then stays and gets mark 0.
    void storeValue(bool_node& node, const Tvalue& value);

private:
    enum class Arith { PLUS, TIMES, DIV, MOD };
    enum class Relation { EQ, LT, LE, GT, GE };

    Tvalue& entry(const bool_node& node) const;
    int falseLiteral() const { return -trueLiteral; }
    // Puts term at slot k of orTerms, doubling it first when it is too short.
    void addOrTerm(int k, int term);
    // AND, OR, XOR: the gate over the father's and the mother's literal.
    void encodeGate(bool_node& node, int (VarRegistry::*gate)(int, int, int));
    void encodeArithmetic(bool_node& node, Arith op);
    void encodeComparison(bool_node& node, Relation relation);
    void encodeInput(INTER_node& node, bool isControl);
    // The node's value as an integer: its table entry when that is sparse
    // already, else a sparse copy made in scratch. The entry is not changed.
    const Tvalue& sparseOperand(const bool_node* node, Tvalue& scratch);
    // The guard kept for result value r of the arithmetic node being
    // encoded, or nullptr when r is new.
    int* resultGuard(int r);
    void addResult(int r, int guard);
    void placeResult(int r, int position);
    // The operand as one literal; an integer with several values has no
    // reading as a bit and is an error.
    int bitOf(const bool_node* operand, const bool_node& user) const;

    // The creator's label; nothing reads it. A copy, since callers pass
    // temporaries such as "PROBLEM".
    const std::string name;
    std::map<bool_node*, int>* givenValues;
    Tvalue trueBit;  // value of a missing Boolean parent
    Tvalue one;      // the integer 1: value of a missing integer parent
    int trueLiteral;
    VarRegistry& dir;
    std::vector<Tvalue>* nodeValues;
    std::vector<int> orTerms;  // bigOrGate scratch: slot 0 output, 1..n terms

    // Scratch reused across the nodes of one copy, so that encoding a node
    // allocates only when a buffer has to grow.
    Tvalue leftScratch;   // mother (index, old value) made sparse
    Tvalue rightScratch;  // father (new value) made sparse
    std::vector<Tvalue> choiceScratch;
    std::vector<const Tvalue*> choiceValues;
    std::vector<std::pair<int, int>> results;      // (value, guard) in the order the gates are made
    std::vector<std::pair<int, int>> resultSlots;  // hash table (value, 1 + position in results); 0 free
    std::vector<std::pair<int, int>> waysByValue;  // (value, position in results)
    std::vector<std::pair<int, int>> sortedF;      // selectInteger's lists, when unordered
    std::vector<std::pair<int, int>> sortedT;
    std::vector<int> bitScratch;
};

#endif
