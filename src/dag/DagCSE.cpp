/*
 * Finds equal nodes by turning each into a string key and looking that up in a map. A lookup
 * dispatches through accept to the visit of the node's class, which overwrites currentKey; the map
 * then answers the first node stored under it. Parents enter a key by uid alone, so they must
 * already be merged for equal expressions above them to meet.
 */
#include "DagCSE.h"

#include <algorithm>
#include <vector>

#include "BasicError.h"

namespace {

// No operator or separator used in the base-64 keys is a digit here, so operands cannot run
// together.
const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz@#";

// Least significant digit first; 0 writes no digit at all.
void appendBase64(std::string& out, uint32_t value)
{
    // 70 gives "61" (6 + 1*64), and a missing parent's -1 wraps to 4294967295, giving "#####3".
    while (value != 0) {
        out += kDigits[value % 64];
        value /= 64;
    }
}

int uidOf(const bool_node* node)
{
    return node == nullptr ? -1 : node->uid;
}

std::string decimalUid(const bool_node* node)
{
    return std::to_string(uidOf(node));
}

}  // namespace

DagCSE::DagCSE(BooleanDAG& dag) : dag(dag) {}

bool_node* DagCSE::findOrInsert(bool_node* node)
{
    node->accept(*this);
    // A repeat of the previous key skips the map search.
    if (lookedUp_ && currentKey == lastKey)
        return lastAnswer;
    lookedUp_ = true;
    lastKey = currentKey;
    // emplace keeps an existing entry, so the earliest node of a key stays its answer.
    auto [entry, inserted] = keyTable.emplace(currentKey, node);
    lastAnswer = entry->second;
    return lastAnswer;
}

void DagCSE::reset()
{
    keyTable.clear();
    lastKey.clear();
    lastAnswer = nullptr;
    lookedUp_ = false;
}

void DagCSE::writeKey(uint32_t a, uint32_t b, char op)
{
    currentKey.clear();
    appendBase64(currentKey, a);
    currentKey += op;
    appendBase64(currentKey, b);
}

void DagCSE::writeInOrder(const bool_node* first, const bool_node* second, char op)
{
    writeKey(uint32_t(uidOf(first)), uint32_t(uidOf(second)), op);
}

// Commutative operators: the smaller uid (as a signed number) first.
void DagCSE::writeOrdered(const bool_node& node, char op)
{
    // Comparing before the unsigned cast puts a missing parent (-1) first. Uids 70 and 5 under AND
    // give "5&61" whichever is the mother.
    int m = uidOf(node.mother);
    int f = uidOf(node.father);
    writeKey(uint32_t(std::min(m, f)), uint32_t(std::max(m, f)), op);
}

void DagCSE::visit(AND_node& node) { writeOrdered(node, '&'); }
void DagCSE::visit(OR_node& node) { writeOrdered(node, '|'); }
void DagCSE::visit(XOR_node& node) { writeOrdered(node, '^'); }
void DagCSE::visit(TIMES_node& node) { writeOrdered(node, '*'); }
void DagCSE::visit(EQ_node& node) { writeOrdered(node, '='); }

void DagCSE::visit(PLUS_node& node)
{
    if (node.mother == nullptr)
        fail("Null mother no longer allowed!!");
    if (node.father == nullptr)
        fail("Null father no longer allowed!!");
    writeOrdered(node, '+');
}

void DagCSE::visit(DIV_node& node) { writeInOrder(node.mother, node.father, '/'); }
void DagCSE::visit(MOD_node& node) { writeInOrder(node.mother, node.father, '%'); }
void DagCSE::visit(LT_node& node) { writeInOrder(node.mother, node.father, '<'); }
void DagCSE::visit(LE_node& node) { writeInOrder(node.mother, node.father, '{'); }
// With mother 7 and father 3 this writes "3<7", the key of an LT with mother 3 and father 7.
void DagCSE::visit(GT_node& node) { writeInOrder(node.father, node.mother, '<'); }
void DagCSE::visit(GE_node& node) { writeInOrder(node.father, node.mother, '{'); }

void DagCSE::visit(NOT_node& node) { currentKey = "!" + decimalUid(node.mother); }
void DagCSE::visit(NEG_node& node) { currentKey = "-" + decimalUid(node.mother); }
void DagCSE::visit(CONST_node& node) { currentKey = "$" + std::to_string(node.get_constant()) + "$"; }

// Inputs, outputs and controls are never merged: the key is the node itself.
void DagCSE::visit(SRC_node& node) { currentKey = decimalUid(&node); }
void DagCSE::visit(DST_node& node) { currentKey = decimalUid(&node); }
void DagCSE::visit(CTRL_node& node) { currentKey = decimalUid(&node); }

void DagCSE::visit(ARRACC_node& node)
{
    currentKey.clear();
    appendBase64(currentKey, uint32_t(uidOf(node.mother)));
    currentKey += '~';
    // Choices keep their order, since position decides which is selected: selector 3 over 5 and 64
    // gives "3~5,01,".
    for (const bool_node* choice : node.extra_parents) {
        appendBase64(currentKey, uint32_t(uidOf(choice)));
        currentKey += ',';
    }
}

void DagCSE::visit(UFUN_node& node)
{
    if (node.mother == nullptr)
        fail("Null guard no longer allowed!!");
    // The guard is part of the key, so calls with equal arguments but different guards stay
    // separate.
    currentKey = node.function_name + "(" + decimalUid(node.mother) + ")(";
    for (const bool_node* argument : node.extra_parents)
        currentKey += decimalUid(argument) + ",";
    currentKey += ")";
}

void DagCSE::visit(ARRASS_node& node)
{
    const std::vector<bool_node*>& values = node.extra_parents;
    // Absent values count as uid -1; mother 4, match value 2 and values 8 and 9 give "4=2?8:9".
    const bool_node* oldValue = values.size() > 0 ? values[0] : nullptr;
    const bool_node* newValue = values.size() > 1 ? values[1] : nullptr;
    currentKey = decimalUid(node.mother) + "=" + std::to_string(node.match_value) + "?" + decimalUid(oldValue) + ":" +
                 decimalUid(newValue);
}

void DagCSE::visit(ACTRL_node& node)
{
    currentKey.clear();
    for (const bool_node* bit : node.extra_parents)
        currentKey += decimalUid(bit) + ",";
}

void DagCSE::visit(ASSERT_node& node)
{
    // Including the text keeps assertions on one condition apart when their messages differ.
    currentKey = "ass" + decimalUid(node.mother) + ":" + node.get_assert_text();
}
