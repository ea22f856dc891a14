/*
 * Turns nodes into solver literals and gates, with the value table as the link between visits: a
 * visit reads its parents' entries and fills its own, so parents must be visited before their
 * users. Marks carry the news of a change the same way: mustEncode reads those of the parents, and
 * storeValue clears a node's mark when its value came out the same. Inputs, constants and outputs
 * write their entries without touching their marks, so the marks set before process stand for
 * them.
 */
#include "NodesToSolver.h"

#include <iostream>

#include "BasicError.h"
#include "Int32Arith.h"

// Copies dir_.trueLiteral, so the registry's literal must be set before the encoder is made.
// trueLiteral is declared ahead of dir and is therefore initialised from the parameter, not from
// the member.
NodesToSolver::NodesToSolver(VarRegistry& dir_, const std::string& name_, std::map<bool_node*, int>& givenValues_,
                             std::vector<Tvalue>& nodeValues_)
    : name(name_),
      givenValues(&givenValues_),
      trueLiteral(dir_.trueLiteral),
      dir(dir_),
      nodeValues(&nodeValues_),
      orTerms(100, 0)
{
    trueBit.setBit(trueLiteral);
    one.assign(SPARSE, trueLiteral, 1, false);
    // A sparse value is a list of (value, guard) pairs; with the true literal as its only guard,
    // this one is 1 unconditionally.
    one.pairs.emplace_back(1, trueLiteral);
}

// The table is not grown here: 10 entries accept ids 0 to 9.
Tvalue& NodesToSolver::entry(const bool_node& node) const
{
    if (node.id < 0 || node.id >= int(nodeValues->size()))
        fail("Node id ", node.id, " is outside the value table of ", nodeValues->size(), " entries");
    return (*nodeValues)[node.id];
}

const Tvalue& NodesToSolver::operandValue(const bool_node* node, TvalueKind kind) const
{
    // kind matters only for a missing node; a present one returns its entry in whatever kind it
    // has.
    if (node != nullptr)
        return entry(*node);
    if (kind == BITVECTOR)
        return trueBit;
    if (kind == SPARSE)
        return one;
    fail("This can't happen. This is an invariant.");
}

// Overrides the mark 1 that mustEncode has just set: a gate that yields its old literal again is
// unmarked, so its users may keep their literals too.
void NodesToSolver::storeValue(bool_node& node, const Tvalue& value)
{
    Tvalue& old = entry(node);
    if (value == old) {
        node.mark = 0;
        return;
    }
    old = value;
    node.mark = 1;
}

// Looks at father and mother only; a node with further parents has to report their changes through
// mayReuse.
bool NodesToSolver::mustEncode(bool_node& node, bool mayReuse)
{
    const bool parentChanged = (node.father != nullptr && node.father->mark != 0) ||
                               (node.mother != nullptr && node.mother->mark != 0);
    if (parentChanged || !mayReuse) {
        node.mark = 1;
        return true;
    }
    // The node may still be encoded again with mark 0; storeValue then marks it if its literal
    // differs.
    node.mark = 0;
    return dir.solver.needsReencoding();
}

void NodesToSolver::addOrTerm(int k, int term)
{
    // Doubling keeps the terms already placed: slot 250 takes 100 entries to 200, then 400.
    while (k >= int(orTerms.size()))
        orTerms.resize(2 * orTerms.size(), 0);
    orTerms[k] = term;
}

int NodesToSolver::bitOf(const bool_node* operand, const bool_node& user) const
{
    const Tvalue& value = operandValue(operand, BITVECTOR);
    // A sparse value with one pair passes. A null operand never reaches operand->get_name(), since
    // it yields trueBit, which is not sparse.
    if (value.kind == SPARSE && value.pairs.size() > 1)
        fail(user.get_name() + " needs a bit but " + operand->get_name() + " is an integer with several values");
    return value.literal(0);
}

void NodesToSolver::encodeGate(bool_node& node, int (VarRegistry::*gate)(int, int, int))
{
    // On return the entry keeps the literal of the previous copy, which users go on reading.
    if (!mustEncode(node, true))
        return;
    const int a = operandValue(node.father, BITVECTOR).literal(0);
    const int b = operandValue(node.mother, BITVECTOR).literal(0);
    storeValue(node, Tvalue((dir.*gate)(a, b, 0)));
}

void NodesToSolver::visit(AND_node& node)
{
    encodeGate(node, &VarRegistry::andGate);
}

void NodesToSolver::visit(OR_node& node)
{
    encodeGate(node, &VarRegistry::orGate);
}

void NodesToSolver::visit(XOR_node& node)
{
    encodeGate(node, &VarRegistry::xorGate);
}

void NodesToSolver::visit(NOT_node& node)
{
    if (node.mother == nullptr || node.father != nullptr)
        fail("NOT node must have exactly one predecessor");
    if (!mustEncode(node, true))
        return;
    const Tvalue& operand = entry(*node.mother);
    // Only a single bit can be negated as a literal; integers and wider vectors are refused.
    if (!(operand.isBvect() && operand.size == 1)) {
        std::cerr << " BAD NODE " << std::endl;
        node.mother->write_dot_edges(std::cerr);
        node.write_dot_edges(std::cerr);
        fail("Bad Type for NOT ", operand.size, " ", int(operand.kind));
    }
    // No gate is made: operand literal 12 gives -12.
    storeValue(node, Tvalue(int32arith::neg(operand.literal(0))));
}

// Inputs and controls: the bits of the registry's range, made an unsigned
// integer when wider than one bit, or the given constant.
void NodesToSolver::encodeInput(INTER_node& node, bool isControl)
{
    const std::string rangeName = node.get_name();
    // The widths must agree even when the value is given and the range's bits go unused.
    const int rangeBits = dir.getArrSize(rangeName);
    if (rangeBits != node.nbits) {
        if (isControl)
            fail("THIS IS basd");
        fail("THIS IS basd nbits = ", node.nbits, "  dir.getArrSize(node.get_name())=", rangeBits);
    }
    Tvalue& value = entry(node);
    auto given = givenValues->find(&node);
    if (given == givenValues->end()) {
        value.assign(BITVECTOR, dir.varId(rangeName, 0), 1, false);
        if (node.nbits > 1) {
            // The size is set first so that the conversion covers all nbits bits, not just the
            // first.
            value.setSize(node.nbits);
            value.makeSparse(dir, 1);
        }
    } else if (node.nbits == 1) {
        // +1 is TRUE and -1 FALSE; 0 yields the literal 0, which every gate
        // refuses. Any other number would name an unrelated variable.
        if (given->second < -1 || given->second > 1)
            fail("The one-bit value of ", rangeName, " must be given as 1 or -1, not ", given->second);
        value.setBit(trueLiteral * given->second);
    } else {
        // A true bit weighted with the given number is that constant: 5 gives the integer 5.
        value = trueBit;
        value.makeSparse(dir, given->second);
    }
}

void NodesToSolver::visit(SRC_node& node)
{
    // An input without users keeps its old entry, and its range is not checked.
    if (node.child_set.count() == 0)
        return;
    encodeInput(node, false);
}

void NodesToSolver::visit(CTRL_node& node)
{
    encodeInput(node, true);
}

void NodesToSolver::visit(DST_node& node)
{
    Tvalue& value = entry(node);
    // The output gets its own copy, so its value can be read at its own id.
    value = operandValue(node.mother, BITVECTOR);
}

void NodesToSolver::visit(CONST_node& node)
{
    Tvalue& value = entry(node);
    const int c = node.get_constant();
    // 0 and 1 are kept as bits, so that gates can take their literal directly; 7 becomes the
    // single pair (7, true literal).
    if (c == 1) {
        value = trueBit;
    } else if (c == 0) {
        value = trueBit;
        value.invert(false);
    } else {
        value = one;
        value.scaleValues(c);
    }
}

void NodesToSolver::visit(ASSERT_node& node)
{
    if (node.mother == nullptr || node.father != nullptr)
        fail("This can't happen. This is an invariant.");
    // Copied before the decision below, so the entry is current even when the assertion is not
    // made again.
    entry(node) = entry(*node.mother);
    if (!mustEncode(node, true))
        return;
    if (node.has_deprecated_flag())
        fail("This functionality is depracted");
    const int lit = bitOf(node.mother, node);
    // Only a report: the false literal is still asserted below, which leaves the problem without a
    // solution.
    if (lit == falseLiteral())
        std::cerr << "  UNSATISFIABLE ASSERTION " << node.get_assert_text() << std::endl;
    dir.assertLiteral(lit);
}

void NodesToSolver::visit(UFUN_node&)
{
    // Calls have no encoding here, so a DAG must hold none when it is processed.
    fail("NYI");
}
