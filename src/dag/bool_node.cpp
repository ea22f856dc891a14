#include "bool_node.h"

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "BasicError.h"
#include "NodeVisitor.h"

int gNextNodeUid = 4;

void reset_node_uids()
{
    gNextNodeUid = 4;
}

bool_node::bool_node(NodeType type) : uid(gNextNodeUid++), type(type) {}

// The copy gets its own uid but keeps the id, revision and cached kind, and points at the same
// mother and father. Nothing here enters it in their child sets. With copy_children it lists the
// same children, whose own parent links are left as they were.
bool_node::bool_node(const bool_node& other, bool copy_children)
    : name(other.name), revision(other.revision), uid(gNextNodeUid++), id(other.id), mark(other.mark),
      first_bit(other.first_bit), type(other.type), cached_kind(other.cached_kind), mother(other.mother),
      father(other.father)
{
    if (copy_children)
        child_set = other.child_set;
}

std::string bool_node::type_name() const
{
    switch (type) {
    case AND: return "AND";
    case OR: return "OR";
    case XOR: return "XOR";
    case SRC: return "S";
    case DST: return "D";
    case NOT: return "NOT";
    case CTRL: return "CTRL";
    case PLUS: return "PLUS";
    case TIMES: return "TIMES";
    case DIV: return "DIV";
    case MOD: return "MOD";
    case NEG: return "NEG";
    case CONST: return "CONST";
    case GT: return "GT";
    case GE: return "GE";
    case LT: return "LT";
    case LE: return "LE";
    case EQ: return "EQ";
    case ASSERT: return "ASSERT";
    case ARITH_NODE: break;
    }
    // ARITH_NODE ends up here because arith_node overrides this method and names its nodes by
    // subtype. A tag outside the enum arrives here too.
    std::cout << "ABOUT TO ABORT BECAUSE OF " << name << "  " << int(type) << std::endl;
    throw BasicError("Err", "Err");
}

std::string arith_node::type_name() const
{
    switch (subtype) {
    case ARRACC: return "ARRACC";
    case UFUN: return "UFUN";
    case ARRASS: return "ARRASS";
    case ACTRL: return "ACTRL";
    }
    return "null";
}

// name__TYPE, or name_<|id|><suffix>__TYPE for an anonymous node; a deleted
// node has no display name.
std::string bool_node::display_name(const std::string& anonymous_suffix) const
{
    std::ostringstream text;
    if (name.empty())
        text << "name_" << std::llabs(id) << anonymous_suffix;
    else
        text << name;
    text << "__" << type_name();
    if (id == -22)
        fail("This is a corpse. It's living gargabe ", text.str(), " id =", id);
    return text.str();
}

std::string bool_node::get_name() const
{
    return display_name("");
}

// The suffix adds a third underscore for anonymous nodes: a SRC with id 7 gives name_7___S.
std::string INTER_node::get_name() const
{
    return display_name("_");
}

std::string CONST_node::get_name() const
{
    std::ostringstream text;
    text << name << "_C";
    // The sign is written as m. Unsigned subtraction gives the magnitude even for INT_MIN, whose
    // negation does not fit an int; an unnamed -5 becomes _Cm5.
    if (constant_value < 0)
        text << "m" << (0u - uint32_t(constant_value));
    else
        text << constant_value;
    return text.str();
}

ValueKind bool_node::value_kind()
{
    fail("This shouldn't get called");
}

ValueKind CONST_node::value_kind()
{
    // Only 0 and 1 count as a bit. A kind once cached is not computed again, so the constant has
    // to be set before the first request.
    if (cached_kind == KIND_UNSET)
        cached_kind = (constant_value == 0 || constant_value == 1) ? KIND_BOOLEAN : KIND_INTEGER;
    return cached_kind;
}

ValueKind INTER_node::value_kind()
{
    if (cached_kind == KIND_UNSET)
        cached_kind = nbits > 1 ? KIND_INTEGER : KIND_BOOLEAN;
    return cached_kind;
}

ValueKind UFUN_node::value_kind()
{
    if (cached_kind == KIND_UNSET)
        cached_kind = nbits > 1 ? KIND_INTEGER : KIND_BOOLEAN;
    return cached_kind;
}

ValueKind arith_node::value_kind()
{
    // ACTRL nodes use this answer; calls and selections override it.
    return KIND_INTEGER;
}

// The kind of a selection (ARRACC, ARRASS) follows from the kinds of its
// operands, which may be selections themselves. Nested selections can be as
// deep as the DAG, so the operands are asked through an explicit stack, in
// the order and with the caching of the per-node rules:
//  - ARRACC asks its choices in order; unset kinds are skipped, the first set
//    kind is taken and any different later kind makes it an integer; the
//    combination is cached after every choice.
//  - ARRASS asks the new value, then the old one (n, o): o unset gives n,
//    n unset or equal to o gives o, else integer; cached at the end.
// Absent operands count as unset and are not asked.
namespace {

// A selection whose operands are still being asked. Frames below it on the stack wait for its
// result.
struct KindFrame {
    arith_node* node;
    size_t asked;      // operands asked so far
    ValueKind so_far;  // ARRACC: the combination; ARRASS: the new value's kind
};

// True for the selections that need a frame of their own. Calling value_kind on them instead would
// start a nested walk for each level.
bool is_uncached_selection(const bool_node* node)
{
    if (node->type != bool_node::ARITH_NODE || node->cached_kind != KIND_UNSET)
        return false;
    ArithKind kind = static_cast<const arith_node*>(node)->subtype;
    return kind == arith_node::ARRACC || kind == arith_node::ARRASS;
}

// Operand number `index` in asking order; false past the last one.
bool operand_to_ask(const arith_node* node, size_t index, bool_node*& operand)
{
    const std::vector<bool_node*>& parents = node->extra_parents;
    if (node->subtype == arith_node::ARRACC) {
        if (index >= parents.size())
            return false;
        operand = parents[index];
        return true;
    }
    if (index >= 2)
        return false;
    // The operands are stored as [old, new] but the new value is asked first, so index 0 reads
    // slot 1. A missing slot gives a null operand and still returns true, because both turns must
    // take place before the result is complete.
    size_t slot = index == 0 ? 1 : 0;
    operand = slot < parents.size() ? parents[slot] : nullptr;
    return true;
}

void fold_kind(KindFrame& frame, ValueKind kind)
{
    if (frame.node->subtype == arith_node::ARRACC) {
        // Choices of kind boolean, unset, boolean stay boolean; boolean followed by integer
        // becomes integer and remains so whatever follows.
        if (kind != KIND_UNSET) {
            if (frame.so_far == KIND_UNSET)
                frame.so_far = kind;
            else if (kind != frame.so_far)
                frame.so_far = KIND_INTEGER;
        }
        frame.node->cached_kind = frame.so_far;
        return;
    }
    // The walk raises asked before folding, so 1 means that the new value has just answered and 2
    // that the old one has.
    if (frame.asked == 1) {
        frame.so_far = kind;
        return;
    }
    ValueKind n = frame.so_far;
    ValueKind o = kind;
    if (o == KIND_UNSET)
        frame.so_far = n;
    else if (n == KIND_UNSET || n == o)
        frame.so_far = o;
    else
        frame.so_far = KIND_INTEGER;
    frame.node->cached_kind = frame.so_far;
}

ValueKind selection_kind(arith_node* root)
{
    if (root->cached_kind != KIND_UNSET)
        return root->cached_kind;
    std::vector<KindFrame> stack{{root, 0, KIND_UNSET}};
    for (;;) {
        KindFrame& frame = stack.back();
        bool_node* operand = nullptr;
        if (!operand_to_ask(frame.node, frame.asked, operand)) {
            // Copied out first, since pop_back destroys the frame the reference names.
            ValueKind result = frame.so_far;
            stack.pop_back();
            if (stack.empty())
                return result;
            // The finished selection is the operand its parent frame was waiting for.
            fold_kind(stack.back(), result);
            continue;
        }
        // Raised before the operand is handled, so that the frame resumes with the next operand
        // after a nested selection and fold_kind can tell the ARRASS turns apart.
        ++frame.asked;
        if (operand == nullptr) {
            // An absent operand still uses up an ARRASS turn: the first sets so_far, the second
            // combines and caches. For ARRACC an unset kind would change nothing.
            if (frame.node->subtype == arith_node::ARRASS)
                fold_kind(frame, KIND_UNSET);
        } else if (is_uncached_selection(operand)) {
            // The push may reallocate the stack, so frame must not be used after it; the next
            // round fetches it again.
            stack.push_back({static_cast<arith_node*>(operand), 0, KIND_UNSET});
        } else {
            // The operand is no selection or has a cached kind, so this call starts no further
            // walk.
            fold_kind(frame, operand->value_kind());
        }
    }
}

}  // namespace

ValueKind ARRACC_node::value_kind()
{
    return selection_kind(this);
}

ValueKind ARRASS_node::value_kind()
{
    return selection_kind(this);
}

// Each class needs its own accept: the overload of visit is picked from the static type of *this,
// so a body shared in the base class would select visit(bool_node&) for every node.
void SRC_node::accept(NodeVisitor& visitor) { visitor.visit(*this); }
void DST_node::accept(NodeVisitor& visitor) { visitor.visit(*this); }
void CTRL_node::accept(NodeVisitor& visitor) { visitor.visit(*this); }
void CONST_node::accept(NodeVisitor& visitor) { visitor.visit(*this); }
void ASSERT_node::accept(NodeVisitor& visitor) { visitor.visit(*this); }
void ARRACC_node::accept(NodeVisitor& visitor) { visitor.visit(*this); }
void UFUN_node::accept(NodeVisitor& visitor) { visitor.visit(*this); }
void ARRASS_node::accept(NodeVisitor& visitor) { visitor.visit(*this); }
void ACTRL_node::accept(NodeVisitor& visitor) { visitor.visit(*this); }
void AND_node::accept(NodeVisitor& visitor) { visitor.visit(*this); }
void OR_node::accept(NodeVisitor& visitor) { visitor.visit(*this); }
void XOR_node::accept(NodeVisitor& visitor) { visitor.visit(*this); }
void NOT_node::accept(NodeVisitor& visitor) { visitor.visit(*this); }
void PLUS_node::accept(NodeVisitor& visitor) { visitor.visit(*this); }
void TIMES_node::accept(NodeVisitor& visitor) { visitor.visit(*this); }
void DIV_node::accept(NodeVisitor& visitor) { visitor.visit(*this); }
void MOD_node::accept(NodeVisitor& visitor) { visitor.visit(*this); }
void NEG_node::accept(NodeVisitor& visitor) { visitor.visit(*this); }
void GT_node::accept(NodeVisitor& visitor) { visitor.visit(*this); }
void GE_node::accept(NodeVisitor& visitor) { visitor.visit(*this); }
void LT_node::accept(NodeVisitor& visitor) { visitor.visit(*this); }
void LE_node::accept(NodeVisitor& visitor) { visitor.visit(*this); }
void EQ_node::accept(NodeVisitor& visitor) { visitor.visit(*this); }

bool_node* createNodeOfType(NodeType type)
{
    switch (type) {
    case bool_node::AND: return new AND_node();
    case bool_node::OR: return new OR_node();
    case bool_node::XOR: return new XOR_node();
    case bool_node::SRC: return new SRC_node();
    case bool_node::DST: return new DST_node();
    case bool_node::NOT: return new NOT_node();
    case bool_node::CTRL: return new CTRL_node();
    case bool_node::PLUS: return new PLUS_node();
    case bool_node::TIMES: return new TIMES_node();
    case bool_node::DIV: return new DIV_node();
    case bool_node::MOD: return new MOD_node();
    case bool_node::NEG: return new NEG_node();
    case bool_node::CONST: return new CONST_node();
    case bool_node::GT: return new GT_node();
    case bool_node::GE: return new GE_node();
    case bool_node::LT: return new LT_node();
    case bool_node::LE: return new LE_node();
    case bool_node::EQ: return new EQ_node();
    case bool_node::ASSERT: return new ASSERT_node();
    case bool_node::ARITH_NODE: fail("This should not happen");
    }
    return nullptr;
}
