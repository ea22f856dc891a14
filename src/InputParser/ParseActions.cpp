/*
 * Builds the DAG of one function or Parvel at a time from the constructs the grammar recognises.
 * startFunction or startParvel makes a numbered DAG and a fresh creator, and the other construct
 * actions add nodes through that creator until finishFunction closes the DAG. Actions pass results
 * along as names: each expression returns the name of its node, which the enclosing construct
 * hands on as an operand, and an empty name means no operand. Assignments bind names through
 * aliases, so a later identifierTerm has to look there first.
 */
#include "ParseActions.h"

#include <climits>
#include <functional>
#include <iostream>
#include <vector>

#include "BasicError.h"
#include "BooleanDAGCreator.h"
#include "InputParser.h"
#include "Int32Arith.h"
#include "ProgramOptions.h"

namespace {

// Creation numbers of the DAGs the parser made; defined before the tables
// whose order depends on them. Never destroyed, like the tables: it also
// holds the DAGs that a later function of the same name put out of
// gFunctionDags, which stay allocated.
std::map<const BooleanDAG*, int>& gCreationNumbers = *new std::map<const BooleanDAG*, int>();
int gNextCreationNumber = 0;

// Needs a startFunction or startParvel before it, as gCurrentCreator is null until then. The next
// start deletes the creator, so fetch it anew rather than keep the reference.
BooleanDAGCreator& creator()
{
    return *gCurrentCreator;
}

// The number is recorded before the DAG is returned because ByCreationNumber looks it up; a DAG
// put into gParvelToSpec first would be ordered as -1 and then change its place inside the map.
BooleanDAG* newFunctionDag()
{
    BooleanDAG* dag = new BooleanDAG();
    gCreationNumbers[dag] = gNextCreationNumber++;
    return dag;
}

void useCreatorFor(BooleanDAG* dag)
{
    // Deleting null does nothing, so the first function needs no special case.
    delete gCurrentCreator;
    gCurrentCreator = new BooleanDAGCreator(dag, INBITS);
}

// For inputs and calls without arguments only: declareOutput gives type 0 INBITS bits instead of
// 2.
int inputWidth(int type)
{
    return type == 0 ? 2 : -1;
}

// A new node of that width (below 0: one bit) must fit the DAG's bit
// counter, or every later bit position would be wrong.
void requireBitsFor(const std::string& name, int width, int counter)
{
    int bits = width < 0 ? 1 : width;
    // Comparing with INT_MAX - bits keeps the test itself from overflowing: for 5 bits a counter
    // of INT_MAX - 5 still passes and INT_MAX - 4 fails. A name the DAG already contains is let
    // through whatever the counter.
    if (!creator().target_dag->contains_name(name) && counter > INT_MAX - bits)
        fail("This is out of range");
}

// Gives a node made here its extra parents and binding name and hands it to
// the creator; returns the binding name (new_node takes it out of the node).
std::string addArithNode(const std::string& mother, arith_node* node, const NodeList& parents, const std::string& name)
{
    // The order of the list carries meaning: visit(ARRACC_node) takes the parent at position v for
    // index value v.
    node->extra_parents.assign(parents.begin(), parents.end());
    node->name = name;
    creator().new_node(mother, "", node);
    return name;
}

}  // namespace

std::map<std::string, BooleanDAG*>& gFunctionDags = *new std::map<std::string, BooleanDAG*>();
std::map<std::string, BooleanDAG*>& gParvelDags = *new std::map<std::string, BooleanDAG*>();
// Ordered by creation, so that walking the map does not depend on the addresses the DAGs were
// allocated at.
std::map<BooleanDAG*, std::string, ByCreationNumber>& gParvelToSpec =
    *new std::map<BooleanDAG*, std::string, ByCreationNumber>();
BooleanDAGCreator* gCurrentCreator = nullptr;
int gArrayElementType = 0;

// Gives -1 for a DAG that newFunctionDag did not make, which sorts such DAGs before the numbered
// ones.
int dagCreationNumber(const BooleanDAG* dag)
{
    auto number = gCreationNumbers.find(dag);
    return number == gCreationNumbers.end() ? -1 : number->second;
}

bool ByCreationNumber::operator()(const BooleanDAG* a, const BooleanDAG* b) const
{
    int na = dagCreationNumber(a);
    int nb = dagCreationNumber(b);
    if (na != nb)
        return na < nb;
    // Reached for the same DAG twice or for two DAGs without a number. std::less is a total order
    // on unrelated pointers, which the built-in < does not promise.
    return std::less<const BooleanDAG*>()(a, b);
}

void startFunction(const std::string& name)
{
    BooleanDAG* dag = newFunctionDag();
    std::cout << "CREATING " << name << std::endl;
    gFunctionDags[name] = dag;
    useCreatorFor(dag);
}

void startParvel(const std::string& name, const std::string& spec)
{
    BooleanDAG* dag = newFunctionDag();
    std::cout << name << " PARVELS " << spec << std::endl;
    gParvelDags[name] = dag;
    // Keyed by DAG rather than by name, so a second Parvel of the same name adds an entry beside
    // the first, while gParvelDags keeps only the newer DAG.
    gParvelToSpec[dag] = spec;
    useCreatorFor(dag);
}

// Acts on the current creator and its DAG, so it has to run before the next start replaces them.
void finishFunction()
{
    creator().simplifier.finishPass(*creator().target_dag);
}

void declareInput(int type, const std::string& name)
{
    creator().add_input(inputWidth(type), name);
}

void declareOutput(int type, const std::string& name)
{
    int width = type == 0 ? INBITS : -1;
    requireBitsFor(name, width, creator().target_dag->output_bits);
    creator().add_output(width, name);
}

void declareArrayInput(const std::string& name)
{
    declareInput(gArrayElementType, name);
}

void declareArrayOutput(const std::string& name)
{
    requireBitsFor(name, -1, creator().target_dag->output_bits);
    creator().add_output(-1, name);
}

// Refuses a 0 written in a constant expression, whereas encodeArithmetic passes a divisor of 0 to
// int32arith::quot without a test.
int constantQuotient(int left, int right)
{
    if (right == 0)
        fail("You are attempting to divide by zero !!");
    return int32arith::quot(left, right);
}

int constantRemainder(int left, int right)
{
    if (right == 0)
        fail("You are attempting to mod by zero !!");
    return int32arith::rem(left, right);
}

std::string constantTerm(int value)
{
    return creator().name_for_constant(value);
}

std::string callTerm(const std::string& function, int type, const NodeList& args, const std::string& guard)
{
    // Without arguments no call node is made: the function's name becomes an input of the DAG, and
    // guard is not used. With arguments, guard becomes the mother and the arguments the extra
    // parents.
    if (args.empty()) {
        creator().add_input(inputWidth(type), function);
        return creator().user_key(function);
    }
    UFUN_node* call = new UFUN_node(function);
    call->nbits = type == 0 ? 2 : 1;
    return addArithNode(guard, call, args, creator().derived_name(function));
}

// The operand goes in as mother with no father; visit(NEG_node) fails on any other shape.
std::string negationTerm(const std::string& operand)
{
    std::string t = creator().new_temp_name();
    creator().new_node(operand, "", bool_node::NEG, t);
    return t;
}

std::string notTerm(const std::string& operand)
{
    std::string t = creator().new_temp_name();
    creator().new_node(operand, "", bool_node::NOT, t);
    return t;
}

std::string identifierTerm(const std::string& identifier)
{
    const std::string key = creator().user_key(identifier);
    if (!creator().is_aliased(key))
        return key;
    std::string target = creator().resolve_alias(key);
    // An empty name would be taken for a missing operand by the enclosing construct, so it stops
    // here.
    if (target.empty())
        fail("You need to have an alias for " + identifier);
    return target;
}

std::string bitHole(const std::string& name)
{
    requireBitsFor(name, -1, creator().target_dag->control_bits);
    creator().add_control(-1, name);
    const std::string key = creator().user_key(name);
    // The hole's own key is returned without following aliases, so an alias under that key would
    // make this term and identifierTerm disagree.
    if (creator().is_aliased(key))
        fail("THIS SHOULD NEVER HAPPEN !!!!!!!!!!!!!!!!");
    return key;
}

// A hole of no bits, or one the control-bit counter cannot hold, is refused.
std::string integerHole(const std::string& name, int width, bool fixed)
{
    // The override comes before the checks, so they see the width in force: with gOverrideCtrls
    // set, a written 3 is tested as CBITS, but a fixed 3 stays 3.
    int bits = gOverrideCtrls && !fixed ? CBITS : width;
    if (bits <= 0)
        fail("This is out of range");
    requireBitsFor(name, bits, creator().target_dag->control_bits);
    creator().add_control(bits, name);
    return creator().user_key(name);
}

bool_node* listElement(const std::string& name)
{
    return creator().node_for_name(name);
}

std::string binaryExpression(const std::string& left, const std::string& right, NodeType type)
{
    std::string t = creator().new_temp_name();
    creator().new_node(left, right, type, t);
    return t;
}

// Built as left + (-right), so 7 - 3 becomes NEG giving -3 and then PLUS giving 4.
std::string subtraction(const std::string& left, const std::string& right)
{
    std::string negated = creator().new_temp_name();
    std::string sum = creator().new_temp_name();
    creator().new_node(right, "", bool_node::NEG, negated);
    creator().new_node(left, negated, bool_node::PLUS, sum);
    return sum;
}

// One side may be absent; sparseOperand then reads it as the integer 1. With both absent there
// would be nothing to compare.
std::string makeComparison(const std::string& left, const std::string& right, NodeType type)
{
    if (left.empty() && right.empty())
        fail("Can't have both comparisson's children NULL");
    return binaryExpression(left, right, type);
}

std::string notEqual(const std::string& left, const std::string& right)
{
    std::string equal = makeComparison(left, right, bool_node::EQ);
    return notTerm(equal);
}

// The index becomes the mother and the choices the extra parents in list order, so index 2 picks
// the third choice.
std::string selection(const NodeList& choices, const std::string& index)
{
    if (index.empty())
        fail("2: THIS CAN'T HAPPEN!!");
    std::string t = creator().new_temp_name();
    return addArithNode(index, makeArithNode(arith_node::ARRACC), choices, t);
}

std::string integerFromBits(const NodeList& bits)
{
    std::string t = creator().new_temp_name();
    return addArithNode("", makeArithNode(arith_node::ACTRL), bits, t);
}

std::string conditional(const std::string& condition, const std::string& then_value, const std::string& else_value)
{
    std::string t = creator().new_temp_name();
    arith_node* choice = makeArithNode(arith_node::ARRACC);
    bool_node* otherwise = creator().node_for_name(else_value);
    bool_node* then = creator().node_for_name(then_value);
    // A condition used as index reads as 0 when false and 1 when true, so the else value must
    // stand first; swapping the two would invert the conditional.
    return addArithNode(condition, choice, {otherwise, then}, t);
}

arith_node* makeArithNode(ArithKind kind)
{
    switch (kind) {
    case arith_node::ARRACC: return new ARRACC_node();
    case arith_node::UFUN: return new UFUN_node("NULL");
    case arith_node::ARRASS: return new ARRASS_node();
    case arith_node::ACTRL: return new ACTRL_node();
    }
    return nullptr;
}

// Makes no node: the name is only bound to the value's name, for later reads to follow.
void assignment(const std::string& name, const std::string& value)
{
    creator().set_alias(name, value);
}

// Makes one ARRASS node per element, which takes the new value if the index equals its position
// and keeps the old one otherwise. With three names and index 1, only the second changes; an index
// of 5 changes none.
void arrayAssignment(const NameList& names, const NodeList& old_values, const std::string& index,
                     const std::string& value)
{
    bool_node* new_value = creator().node_for_name(value);
    if (names.size() != old_values.size())
        fail("This can't happen");
    if (new_value == nullptr)
        fail("AAARRRGH This shouldn't happen !!");
    if (index.empty())
        fail("1: THIS CAN'T HAPPEN!!");
    for (size_t k = 0; k < names.size(); ++k) {
        std::string t = creator().new_temp_name();
        ARRASS_node* element = new ARRASS_node();
        element->match_value = int(k);
        // visit(ARRASS_node) reads the first extra parent as the old value and the second as the
        // new one. Both are nodes found before the loop, so rebinding names[k] does not affect
        // later elements.
        addArithNode(index, element, {old_values[k], new_value}, t);
        creator().set_alias(names[k], t);
    }
}

void numberedOutputAssignment(const std::string& output, const std::string& value)
{
    bool_node* mother = creator().node_for_name(value);
    requireBitsFor(output, INBITS, creator().target_dag->output_bits);
    creator().add_output(INBITS, mother, output);
}

void assertion(const std::string& condition)
{
    std::string t = creator().new_temp_name();
    creator().new_node(condition, "", bool_node::ASSERT, t);
}

void assertionWithMessage(const std::string& condition, const std::string& message)
{
    ASSERT_node* check = new ASSERT_node();
    // The text is set before new_node takes the node over, which is why this action builds the
    // node itself instead of passing a type as assertion does.
    check->set_assert_text(message);
    creator().new_node(condition, "", check);
}
