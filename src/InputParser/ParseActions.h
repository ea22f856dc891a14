#ifndef PARVEL_PARSEACTIONS_H
#define PARVEL_PARSEACTIONS_H

#include <deque>
#include <string>

#include "bool_node.h"

// The actions of the input grammar. Each builds its construct through
// gCurrentCreator and returns the name the result is bound to, so that the
// enclosing rule can refer to it. Errors are BasicError of kind "Error".

using NodeList = std::deque<bool_node*>;   // terms of a list, in source order
using NameList = std::deque<std::string>;  // names of an array assignment

// The type value of the last array input declaration ("int" 0, "bit" 2).
extern int gArrayElementType;

// A new function's or Parvel's DAG, entered in its tables, with a new
// creator; "CREATING f" or "p PARVELS s" on standard output.
void startFunction(const std::string& name);
void startParvel(const std::string& name, const std::string& spec);
// Hands the simplifier's nodes to the DAG, which is sorted, cleaned and
// renumbered.
void finishFunction();

// Parameters; type is the T_vartype value (0 "int", anything else "bit").
void declareInput(int type, const std::string& name);
void declareOutput(int type, const std::string& name);
void declareArrayInput(const std::string& name);   // of gArrayElementType
void declareArrayOutput(const std::string& name);  // one bit, whatever the type

// Constant expressions: 32-bit wrapping arithmetic; 0 on the right of '/'
// or '%' is an error.
int constantQuotient(int left, int right);
int constantRemainder(int left, int right);

// Terms.
std::string constantTerm(int value);
std::string callTerm(const std::string& function, int type, const NodeList& args, const std::string& guard);
std::string negationTerm(const std::string& operand);  // - x
std::string notTerm(const std::string& operand);       // ! x
std::string identifierTerm(const std::string& identifier);
std::string bitHole(const std::string& name);
// A hole with a width: -overrideCtrls replaces it unless it is fixed ('*').
std::string integerHole(const std::string& name, int width, bool fixed);
// The node of a list element.
bool_node* listElement(const std::string& name);

// Expressions.
std::string binaryExpression(const std::string& left, const std::string& right, NodeType type);
std::string subtraction(const std::string& left, const std::string& right);
std::string makeComparison(const std::string& left, const std::string& right, NodeType type);
std::string notEqual(const std::string& left, const std::string& right);
std::string selection(const NodeList& choices, const std::string& index);
std::string integerFromBits(const NodeList& bits);
std::string conditional(const std::string& condition, const std::string& then_value, const std::string& else_value);
// A new anonymous arith node of the kind without parents; null for an
// unknown kind.
arith_node* makeArithNode(ArithKind kind);

// Statements.
void assignment(const std::string& name, const std::string& value);
void arrayAssignment(const NameList& names, const NodeList& old_values, const std::string& index,
                     const std::string& value);
void numberedOutputAssignment(const std::string& output, const std::string& value);
void assertion(const std::string& condition);
void assertionWithMessage(const std::string& condition, const std::string& message);

#endif
