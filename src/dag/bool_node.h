#ifndef PARVEL_BOOL_NODE_H
#define PARVEL_BOOL_NODE_H

#include <iosfwd>
#include <set>
#include <string>
#include <vector>

#include "ChildHashSet.h"

class BooleanDAG;
class NodeVisitor;

// What a node yields: not computed yet, one bit, or an integer.
enum ValueKind : int { KIND_UNSET = 0, KIND_BOOLEAN = 1, KIND_INTEGER = 2 };

// Handed out to every node construction, copies included, and then
// incremented. Child-set order, topological order and everything that
// follows from them depend on the uids, so tests reset the counter before
// building a fixture.
extern int gNextNodeUid;
void reset_node_uids();  // gNextNodeUid := 4, its value at start-up

// A node of a Boolean DAG. Parents (mother, father and, for arith nodes,
// extra_parents) are the authoritative links; every parent's child_set
// mirrors them. A node belongs to at most one BooleanDAG, which owns it.
class bool_node {
public:
    enum NodeType : int {
        AND = 0, OR = 1, XOR = 2, SRC = 3, DST = 4, NOT = 5, CTRL = 6,
        PLUS = 7, TIMES = 8, DIV = 9, MOD = 10, NEG = 11, CONST = 12,
        GT = 13, GE = 14, LT = 15, LE = 16, EQ = 17, ARITH_NODE = 18, ASSERT = 19
    };

    bool_node(const bool_node&) = delete;
    bool_node& operator=(const bool_node&) = delete;
    virtual ~bool_node() = default;

    std::string name;        // empty for an anonymous node
    int revision = 0;        // stamp of the pass that last made or restamped it
    int uid;                 // from gNextNodeUid; hash key of child sets
    int id = -1;             // position in the DAG (+ offset); -1 unplaced, -22 deleted
    int mark = 0;            // visit mark; the SAT encoder's changed flag
    int first_bit = 0;       // SRC, DST, CTRL: first bit among the DAG's io bits
    NodeType type;
    ValueKind cached_kind = KIND_UNSET;
    bool_node* mother = nullptr;
    bool_node* father = nullptr;
    ChildHashSet child_set;  // every node using this one as a parent

    // Numbers this node and everything below it through child sets, children
    // with higher numbers than their parents. Returns the next free number.
    virtual int dfs(int counter);
    // Marks and numbers this node and all its ancestors.
    virtual int back_dfs(int counter);
    virtual void drop_child(bool_node* node);
    virtual void unlink_from_parents();
    virtual void drop_child_in_parents(bool_node* node);
    virtual void substitute_parent(bool_node* oldpar, bool_node* newpar);
    virtual void write_dot_edges(std::ostream& out);
    virtual void attach_to_parents();
    // Re-points parents that old_dag holds at their ids to new_nodes[id].
    virtual void remap_parents(const BooleanDAG& old_dag, const std::vector<bool_node*>& new_nodes, bool attach);
    // remap_parents, then rebuilds the child set the same way.
    virtual void remap_links(const BooleanDAG& old_dag, const std::vector<bool_node*>& new_nodes);
    // Replaces SRC parents whose name dag knows by dag's node of that name,
    // then attaches this node to its parents.
    virtual void rebind_inputs(BooleanDAG& dag);
    virtual std::string type_name() const;
    virtual std::string get_name() const;
    virtual void accept(NodeVisitor& visitor) = 0;
    virtual bool_node* clone(bool copy_children) const = 0;
    // Edges of this node's ancestor cone, every ancestor before its children.
    virtual void write_cone_dot(std::ostream& out, std::set<bool_node*>& visited);
    virtual ValueKind value_kind();
    virtual void swap_child_in_parents(bool_node* oldchild, bool_node* newchild);

    void swap_child(bool_node* oldchild, bool_node* newchild);
    // Detaches this node from its parents and points every child at newnode.
    void redirect_children(bool_node* newnode);

protected:
    explicit bool_node(NodeType type);
    bool_node(const bool_node& other, bool copy_children);
    std::string display_name(const std::string& anonymous_suffix) const;
    void write_edge(std::ostream& out, const bool_node* parent, const std::string& terminator) const;
};

using NodeType = bool_node::NodeType;

// Inputs, outputs and controls: nodes of a given bit width.
class INTER_node : public bool_node {
public:
    int nbits = 1;

    std::string get_name() const override;
    ValueKind value_kind() override;

protected:
    explicit INTER_node(NodeType type) : bool_node(type) {}
    INTER_node(const INTER_node& other, bool copy_children) : bool_node(other, copy_children), nbits(other.nbits) {}
};

class SRC_node : public INTER_node {
public:
    SRC_node() : INTER_node(SRC) {}
    explicit SRC_node(const std::string& node_name) : INTER_node(SRC) { name = node_name; }
    SRC_node(const SRC_node& other, bool copy_children) : INTER_node(other, copy_children) {}
    void accept(NodeVisitor& visitor) override;
    SRC_node* clone(bool copy_children) const override { return new SRC_node(*this, copy_children); }
};

class DST_node : public INTER_node {
public:
    DST_node() : INTER_node(DST) {}
    DST_node(const DST_node& other, bool copy_children) : INTER_node(other, copy_children) {}
    void accept(NodeVisitor& visitor) override;
    DST_node* clone(bool copy_children) const override { return new DST_node(*this, copy_children); }
};

class CTRL_node : public INTER_node {
public:
    CTRL_node() : INTER_node(CTRL) {}
    CTRL_node(const CTRL_node& other, bool copy_children) : INTER_node(other, copy_children) {}
    void accept(NodeVisitor& visitor) override;
    CTRL_node* clone(bool copy_children) const override { return new CTRL_node(*this, copy_children); }
};

class CONST_node : public bool_node {
public:
    int constant_value = -1;

    CONST_node() : bool_node(CONST) {}
    explicit CONST_node(int value) : bool_node(CONST), constant_value(value) {}
    CONST_node(const CONST_node& other, bool copy_children)
        : bool_node(other, copy_children), constant_value(other.constant_value) {}
    void accept(NodeVisitor& visitor) override;
    CONST_node* clone(bool copy_children) const override { return new CONST_node(*this, copy_children); }
    std::string get_name() const override;
    ValueKind value_kind() override;

    virtual void set_constant(int value) { constant_value = value; }
    virtual int get_constant() const { return constant_value; }
};

class ASSERT_node : public bool_node {
public:
    bool deprecated_flag = false;
    std::string assert_text;  // the assertion's message

    ASSERT_node() : bool_node(ASSERT) {}
    ASSERT_node(const ASSERT_node& other, bool copy_children)
        : bool_node(other, copy_children), deprecated_flag(other.deprecated_flag), assert_text(other.assert_text) {}
    void accept(NodeVisitor& visitor) override;
    ASSERT_node* clone(bool copy_children) const override { return new ASSERT_node(*this, copy_children); }

    virtual void set_deprecated_flag() { deprecated_flag = true; }
    virtual bool has_deprecated_flag() const { return deprecated_flag; }
    virtual void set_assert_text(const std::string& text) { assert_text = text; }
    virtual const std::string& get_assert_text() const { return assert_text; }
};

// Nodes with more parents than mother and father: the parents beyond the
// first two are extra_parents, in order; entries may be null.
class arith_node : public bool_node {
public:
    enum ArithKind : int { ARRACC = 0, UFUN = 1, ARRASS = 2, ACTRL = 3 };

    ArithKind subtype;
    std::vector<bool_node*> extra_parents;

    void drop_child_in_parents(bool_node* node) override;
    void substitute_parent(bool_node* oldpar, bool_node* newpar) override;
    void write_dot_edges(std::ostream& out) override;
    void attach_to_parents() override;
    void remap_parents(const BooleanDAG& old_dag, const std::vector<bool_node*>& new_nodes, bool attach) override;
    void rebind_inputs(BooleanDAG& dag) override;
    std::string type_name() const override;
    ValueKind value_kind() override;
    void swap_child_in_parents(bool_node* oldchild, bool_node* newchild) override;

    virtual void attach_to_extra_parent(bool_node* node);

protected:
    explicit arith_node(ArithKind kind) : bool_node(ARITH_NODE), subtype(kind) {}
    arith_node(const arith_node& other, bool copy_children)
        : bool_node(other, copy_children), subtype(other.subtype), extra_parents(other.extra_parents) {}
};

using ArithKind = arith_node::ArithKind;

// Selection: mother is the index, extra_parents the choices.
class ARRACC_node : public arith_node {
public:
    ARRACC_node() : arith_node(ARRACC) {}
    ARRACC_node(const ARRACC_node& other, bool copy_children) : arith_node(other, copy_children) {}
    void accept(NodeVisitor& visitor) override;
    ARRACC_node* clone(bool copy_children) const override { return new ARRACC_node(*this, copy_children); }
    void write_dot_edges(std::ostream& out) override;
    ValueKind value_kind() override;
};

// Function call: mother is the guard, extra_parents the arguments.
class UFUN_node : public arith_node {
public:
    int nbits = 1;  // result width
    std::string function_name;

    explicit UFUN_node(const std::string& function) : arith_node(UFUN), function_name(function) {}
    UFUN_node(const UFUN_node& other, bool copy_children)
        : arith_node(other, copy_children), nbits(other.nbits), function_name(other.function_name) {}
    void accept(NodeVisitor& visitor) override;
    UFUN_node* clone(bool copy_children) const override { return new UFUN_node(*this, copy_children); }
    void write_dot_edges(std::ostream& out) override;
    ValueKind value_kind() override;
};

// Array assignment: mother is the index, extra_parents [old value, new value];
// yields the new value where the index equals match_value.
class ARRASS_node : public arith_node {
public:
    int match_value = -1;

    ARRASS_node() : arith_node(ARRASS) {}
    ARRASS_node(const ARRASS_node& other, bool copy_children)
        : arith_node(other, copy_children), match_value(other.match_value) {}
    void accept(NodeVisitor& visitor) override;
    ARRASS_node* clone(bool copy_children) const override { return new ARRASS_node(*this, copy_children); }
    void write_dot_edges(std::ostream& out) override;
    ValueKind value_kind() override;
};

// An integer control assembled from the bit nodes in extra_parents, bit 0 first.
class ACTRL_node : public arith_node {
public:
    ACTRL_node() : arith_node(ACTRL) {}
    ACTRL_node(const ACTRL_node& other, bool copy_children) : arith_node(other, copy_children) {}
    void accept(NodeVisitor& visitor) override;
    ACTRL_node* clone(bool copy_children) const override { return new ACTRL_node(*this, copy_children); }
};

// The two-operand (NOT and NEG: one-operand) operators. Logic operators and
// comparisons yield a bit, the arithmetic operators an integer.
class AND_node : public bool_node {
public:
    AND_node() : bool_node(AND) {}
    AND_node(const AND_node& other, bool copy_children) : bool_node(other, copy_children) {}
    void accept(NodeVisitor& visitor) override;
    AND_node* clone(bool copy_children) const override { return new AND_node(*this, copy_children); }
    ValueKind value_kind() override { return KIND_BOOLEAN; }
};

class OR_node : public bool_node {
public:
    OR_node() : bool_node(OR) {}
    OR_node(const OR_node& other, bool copy_children) : bool_node(other, copy_children) {}
    void accept(NodeVisitor& visitor) override;
    OR_node* clone(bool copy_children) const override { return new OR_node(*this, copy_children); }
    ValueKind value_kind() override { return KIND_BOOLEAN; }
};

class XOR_node : public bool_node {
public:
    XOR_node() : bool_node(XOR) {}
    XOR_node(const XOR_node& other, bool copy_children) : bool_node(other, copy_children) {}
    void accept(NodeVisitor& visitor) override;
    XOR_node* clone(bool copy_children) const override { return new XOR_node(*this, copy_children); }
    ValueKind value_kind() override { return KIND_BOOLEAN; }
};

class NOT_node : public bool_node {
public:
    NOT_node() : bool_node(NOT) {}
    NOT_node(const NOT_node& other, bool copy_children) : bool_node(other, copy_children) {}
    void accept(NodeVisitor& visitor) override;
    NOT_node* clone(bool copy_children) const override { return new NOT_node(*this, copy_children); }
    ValueKind value_kind() override { return KIND_BOOLEAN; }
};

class PLUS_node : public bool_node {
public:
    PLUS_node() : bool_node(PLUS) {}
    PLUS_node(const PLUS_node& other, bool copy_children) : bool_node(other, copy_children) {}
    void accept(NodeVisitor& visitor) override;
    PLUS_node* clone(bool copy_children) const override { return new PLUS_node(*this, copy_children); }
    ValueKind value_kind() override { return KIND_INTEGER; }
};

class TIMES_node : public bool_node {
public:
    TIMES_node() : bool_node(TIMES) {}
    TIMES_node(const TIMES_node& other, bool copy_children) : bool_node(other, copy_children) {}
    void accept(NodeVisitor& visitor) override;
    TIMES_node* clone(bool copy_children) const override { return new TIMES_node(*this, copy_children); }
    ValueKind value_kind() override { return KIND_INTEGER; }
};

class DIV_node : public bool_node {
public:
    DIV_node() : bool_node(DIV) {}
    DIV_node(const DIV_node& other, bool copy_children) : bool_node(other, copy_children) {}
    void accept(NodeVisitor& visitor) override;
    DIV_node* clone(bool copy_children) const override { return new DIV_node(*this, copy_children); }
    ValueKind value_kind() override { return KIND_INTEGER; }
};

class MOD_node : public bool_node {
public:
    MOD_node() : bool_node(MOD) {}
    MOD_node(const MOD_node& other, bool copy_children) : bool_node(other, copy_children) {}
    void accept(NodeVisitor& visitor) override;
    MOD_node* clone(bool copy_children) const override { return new MOD_node(*this, copy_children); }
    ValueKind value_kind() override { return KIND_INTEGER; }
};

class NEG_node : public bool_node {
public:
    NEG_node() : bool_node(NEG) {}
    NEG_node(const NEG_node& other, bool copy_children) : bool_node(other, copy_children) {}
    void accept(NodeVisitor& visitor) override;
    NEG_node* clone(bool copy_children) const override { return new NEG_node(*this, copy_children); }
    ValueKind value_kind() override { return KIND_INTEGER; }
};

class GT_node : public bool_node {
public:
    GT_node() : bool_node(GT) {}
    GT_node(const GT_node& other, bool copy_children) : bool_node(other, copy_children) {}
    void accept(NodeVisitor& visitor) override;
    GT_node* clone(bool copy_children) const override { return new GT_node(*this, copy_children); }
    ValueKind value_kind() override { return KIND_BOOLEAN; }
};

class GE_node : public bool_node {
public:
    GE_node() : bool_node(GE) {}
    GE_node(const GE_node& other, bool copy_children) : bool_node(other, copy_children) {}
    void accept(NodeVisitor& visitor) override;
    GE_node* clone(bool copy_children) const override { return new GE_node(*this, copy_children); }
    ValueKind value_kind() override { return KIND_BOOLEAN; }
};

class LT_node : public bool_node {
public:
    LT_node() : bool_node(LT) {}
    LT_node(const LT_node& other, bool copy_children) : bool_node(other, copy_children) {}
    void accept(NodeVisitor& visitor) override;
    LT_node* clone(bool copy_children) const override { return new LT_node(*this, copy_children); }
    ValueKind value_kind() override { return KIND_BOOLEAN; }
};

class LE_node : public bool_node {
public:
    LE_node() : bool_node(LE) {}
    LE_node(const LE_node& other, bool copy_children) : bool_node(other, copy_children) {}
    void accept(NodeVisitor& visitor) override;
    LE_node* clone(bool copy_children) const override { return new LE_node(*this, copy_children); }
    ValueKind value_kind() override { return KIND_BOOLEAN; }
};

class EQ_node : public bool_node {
public:
    EQ_node() : bool_node(EQ) {}
    EQ_node(const EQ_node& other, bool copy_children) : bool_node(other, copy_children) {}
    void accept(NodeVisitor& visitor) override;
    EQ_node* clone(bool copy_children) const override { return new EQ_node(*this, copy_children); }
    ValueKind value_kind() override { return KIND_BOOLEAN; }
};

// A default node of the class of the tag; ARITH_NODE is an error (arith
// nodes have their own constructors), a tag outside the table gives null.
bool_node* createNodeOfType(NodeType type);

#endif
