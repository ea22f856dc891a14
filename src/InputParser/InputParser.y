/* Grammar of the input language. The named tokens are declared in the
   order of their codes (258 on); the order of all token declarations is the
   order of the expected tokens in syntax messages. */

%code requires {
#include <string>
#include "ParseActions.h"
}

%code {
#include <exception>
#include <memory>
#include <new>
#include <utility>

#include "BasicError.h"
#include "InputParser.h"
#include "Int32Arith.h"

#define yylex scanNextToken

// Runs a grammar action. An error it throws ends the parse through the
// parser's own abort, which frees the values left on its stack (the
// %destructor below); parseProgram then throws the error again. Every action
// takes its own values out of the stack before it can fail.
#define GUARDED(...)                                                                               \
    try {                                                                                          \
        __VA_ARGS__;                                                                               \
    } catch (...) {                                                                                \
        gParseError = std::current_exception();                                                    \
        YYABORT;                                                                                   \
    }

namespace {

// The error that ended the parse, if any.
std::exception_ptr gParseError;

// The parser's own errors ("memory exhausted"): the report is printed now,
// the error thrown once the parser has cleaned up.
void yyerror(const char* message)
{
    try {
        fail(message);
    } catch (...) {
        gParseError = std::current_exception();
    }
}

// Moves a string or list made by the scanner or an action out of its heap
// cell and empties the stack entry that held it, so that the %destructor of
// an aborted parse does not free it again.
template <class Value>
Value take(Value*& cell)
{
    std::unique_ptr<Value> owner(cell);
    cell = nullptr;
    return std::move(*owner);
}

}  // namespace
}

%define parse.error custom

%union {
    int intVal;
    double dblVal;
    std::string* strVal;
    NodeList* nodeList;
    NameList* nameList;
}

%token <dblVal> T_dbl
%token <intVal> T_int
%token T_bool
%token <strVal> T_ident
%token <strVal> T_OutIdent
%token <strVal> T_NativeCode
%token <strVal> T_string
%token T_true
%token T_false
%token <intVal> T_vartype
%token T_twoS
%token T_ppls
%token T_mmns
%token T_eq
%token T_neq
%token T_and
%token T_or
%token T_For
%token T_ge
%token T_le
%token T_Table
%token T_Pipeline
%token T_SplitJoin
%token T_Filter
%token T_Native
%token T_NativeMethod
%token T_Work
%token T_Parvels
%token T_OutRate
%token T_new
%token T_InRate
%token T_add
%token T_Init
%token T_setSplitter
%token T_setJoiner
%token T_assert
%token T_eof

/* The character tokens, in the order in which syntax messages list them. */
%token '+' '*' '/' '%' '<' '>' '?' ':' '{' '}' '!' '[' ']' ',' '(' ')' ';' '=' '$' '&' '|' '^' '-'

/* Products group to the left in constant expressions, conditionals in
   expressions: a ? b : c ? d : e is (a ? b : c) ? d : e. */
%left '*' '/' '%'
%left '?' ':'

%type <intVal> Constant NegConstant ConstantTerm ConstantExpr
%type <strVal> Ident Term Expression
%type <nodeList> varList
%type <nameList> IdentList

/* Values still on the stack when a parse is aborted. */
%destructor { delete $$; } <strVal> <nodeList> <nameList>

%start Program

%%

Program: FilterList T_eof { YYACCEPT; }
;

FilterList: %empty
| Filter FilterList
;

Filter: FilterType T_ident '{' MethodList '}' { delete $2; }
;

FilterType: T_Filter
;

MethodList: %empty
| Method MethodList
;

InList: T_ident { GUARDED(declareArrayInput(take($1))) }
| T_ident { GUARDED(declareArrayInput(take($1))) } InList
;

OutList: T_ident { GUARDED(declareArrayOutput(take($1))) }
| T_ident OutList { GUARDED(declareArrayOutput(take($1))) }
;

ParamDecl: T_vartype T_ident { GUARDED(declareInput($1, take($2))) }
| '!' T_vartype T_ident { GUARDED(declareOutput($2, take($3))) }
| T_vartype { gArrayElementType = $1; } '[' ConstantExpr ']' InList
| '!' T_vartype '[' ConstantExpr ']' OutList
;

ParamList: ParamDecl
| ParamDecl ',' ParamList
;

Method: T_ident { GUARDED(startFunction(take($1))) } '(' ParamList ')' '{' WorkBody '}'
      { GUARDED(finishFunction()) }
| T_ident T_Parvels T_ident { GUARDED(startParvel(take($1), take($3))) } '(' ParamList ')' '{' WorkBody '}'
      { GUARDED(finishFunction()) }
;

WorkBody: %empty
| WorkBody WorkStatement
;

WorkStatement: ';'
| T_ident '=' Expression ';' { GUARDED(assignment(take($1), take($3))) }
| '$' IdentList T_twoS varList '$' '[' Expression ']' '=' Expression ';'
      { GUARDED(arrayAssignment(take($2), take($4), take($7), take($10))) }
| T_OutIdent '=' Expression ';' { GUARDED(numberedOutputAssignment(take($1), take($3))) }
| T_assert Expression ';' { GUARDED(assertion(take($2))) }
| T_assert Expression ':' T_string ';' { GUARDED(assertionWithMessage(take($2), take($4))) }
;

Expression: Term { $$ = $1; }
| Term '&' Term { GUARDED($$ = new std::string(binaryExpression(take($1), take($3), bool_node::AND))) }
| Term T_and Term { GUARDED($$ = new std::string(binaryExpression(take($1), take($3), bool_node::AND))) }
| Term '|' Term { GUARDED($$ = new std::string(binaryExpression(take($1), take($3), bool_node::OR))) }
| Term T_or Term { GUARDED($$ = new std::string(binaryExpression(take($1), take($3), bool_node::OR))) }
| Term '^' Term { GUARDED($$ = new std::string(binaryExpression(take($1), take($3), bool_node::XOR))) }
| Term T_neq Term { GUARDED($$ = new std::string(notEqual(take($1), take($3)))) }
| Term T_eq Term { GUARDED($$ = new std::string(makeComparison(take($1), take($3), bool_node::EQ))) }
| '$' varList '$' '[' Expression ']' { GUARDED($$ = new std::string(selection(take($2), take($5)))) }
| T_twoS varList T_twoS { GUARDED($$ = new std::string(integerFromBits(take($2)))) }
| Term '+' Term { GUARDED($$ = new std::string(binaryExpression(take($1), take($3), bool_node::PLUS))) }
| Term '/' Term { GUARDED($$ = new std::string(binaryExpression(take($1), take($3), bool_node::DIV))) }
| Term '%' Term { GUARDED($$ = new std::string(binaryExpression(take($1), take($3), bool_node::MOD))) }
| Term '*' Term { GUARDED($$ = new std::string(binaryExpression(take($1), take($3), bool_node::TIMES))) }
| Term '-' Term { GUARDED($$ = new std::string(subtraction(take($1), take($3)))) }
| Term '>' Term { GUARDED($$ = new std::string(makeComparison(take($1), take($3), bool_node::GT))) }
| Term '<' Term { GUARDED($$ = new std::string(makeComparison(take($1), take($3), bool_node::LT))) }
| Term T_ge Term { GUARDED($$ = new std::string(makeComparison(take($1), take($3), bool_node::GE))) }
| Term T_le Term { GUARDED($$ = new std::string(makeComparison(take($1), take($3), bool_node::LE))) }
| Expression '?' Expression ':' Expression
      { GUARDED($$ = new std::string(conditional(take($1), take($3), take($5)))) }
;

varList: %empty { $$ = new NodeList(); }
| Term varList
      {
          std::unique_ptr<NodeList> list($2);
          $2 = nullptr;
          GUARDED(list->push_front(listElement(take($1))))
          $$ = list.release();
      }
;

IdentList: T_ident { $$ = new NameList(); $$->push_front(take($1)); }
| T_ident IdentList { $$ = $2; $$->push_front(take($1)); }
;

Term: Constant { GUARDED($$ = new std::string(constantTerm($1))) }
| T_ident '[' T_vartype ']' '(' varList ')' '(' Expression ')'
      { GUARDED($$ = new std::string(callTerm(take($1), $3, take($6), take($9)))) }
| '-' Term { GUARDED($$ = new std::string(negationTerm(take($2)))) }
| '!' Term { GUARDED($$ = new std::string(notTerm(take($2)))) }
| '(' Expression ')' { $$ = $2; }
| Ident { GUARDED($$ = new std::string(identifierTerm(take($1)))) }
| '<' Ident '>' { GUARDED($$ = new std::string(bitHole(take($2)))) }
| '<' Ident Constant '>' { GUARDED($$ = new std::string(integerHole(take($2), $3, false))) }
| '<' Ident Constant '*' '>' { GUARDED($$ = new std::string(integerHole(take($2), $3, true))) }
;

ConstantExpr: ConstantTerm { $$ = $1; }
| ConstantExpr '+' ConstantTerm { $$ = int32arith::add($1, $3); }
| ConstantExpr '-' ConstantTerm { $$ = int32arith::sub($1, $3); }
;

ConstantTerm: NegConstant { $$ = $1; }
| '(' ConstantTerm ')' { $$ = $2; }
| ConstantTerm '*' ConstantTerm { $$ = int32arith::mul($1, $3); }
| ConstantTerm '/' ConstantTerm { GUARDED($$ = constantQuotient($1, $3)) }
| ConstantTerm '%' ConstantTerm { GUARDED($$ = constantRemainder($1, $3)) }
;

NegConstant: Constant { $$ = $1; }
| '-' Constant { $$ = int32arith::neg($2); }
;

Constant: T_int { $$ = $1; }
| T_true { $$ = 1; }
| T_false { $$ = 0; }
;

Ident: T_ident { $$ = $1; }
;

%%

namespace {

// The grammar's name of a symbol as syntax messages show it.
std::string symbolName(yysymbol_kind_t symbol)
{
    switch (symbol) {
    case YYSYMBOL_YYEOF: return "$end";
    case YYSYMBOL_YYUNDEF: return "$undefined";
    default: return yysymbol_name(symbol);
    }
}

}  // namespace

// "syntax error, unexpected X", followed by ", expecting A or B ..." when
// there are at most four expected tokens.
static int yyreport_syntax_error(const yypcontext_t* context)
{
    const int kMaxExpected = 4;
    yysymbol_kind_t expected[kMaxExpected];
    int count = yypcontext_expected_tokens(context, expected, kMaxExpected);
    std::string message;
    try {
        message = "syntax error, unexpected " + symbolName(yypcontext_token(context));
        for (int i = 0; i < count; ++i)
            message += (i == 0 ? ", expecting " : " or ") + symbolName(expected[i]);
    } catch (const std::bad_alloc&) {
        message = "syntax error";
    }
    yyerror(message.c_str());
    return 0;
}

int parseProgram()
{
    const int result = yyparse();
    if (std::exception_ptr error = std::exchange(gParseError, nullptr))
        std::rethrow_exception(error);
    return result;
}
