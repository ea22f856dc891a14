#ifndef PARVEL_INPUTPARSER_H
#define PARVEL_INPUTPARSER_H

#include <cstdio>
#include <map>
#include <string>

class BooleanDAG;
class BooleanDAGCreator;

// The reading of an input file: the scanner, the parser and the tables of
// functions it leaves.
//
// Use: set gScannerInput, call announceScanner, then parseProgram. A syntax
// or consistency error is thrown as a BasicError of kind "Error" (its report
// is on standard error already); a fatal scanner error ends the process with
// exit code 2.

// The stream the scanner reads; standard input when it is null at the first
// token.
extern FILE* gScannerInput;

// Writes "Initializing scanner" on standard output.
void announceScanner();

// The code of the next token; its value is in the parser's token record.
int scanNextToken();

// Makes the scanner drop what it has buffered and read `input` (standard
// input when null) from the next token on. One run parses one input; this
// lets a process parse several (tests do).
void restartScanner(FILE* input);

// Parses the whole input and fills the tables below; returns 0 once the file
// has been read to its end and accepted. Every error is thrown.
int parseProgram();

// Order of the Parvel table: by the number the parser gave each DAG when it
// made it, so that Parvels come in the order of the file.
struct ByCreationNumber {
    bool operator()(const BooleanDAG* a, const BooleanDAG* b) const;
};

// 0 for the first DAG the parser made, 1 for the next, and so on; -1 for a
// DAG it did not make.
int dagCreationNumber(const BooleanDAG* dag);

// The tables own their DAGs for the whole run; nothing removes an entry.
// They are never destroyed: their DAGs live until the process ends, also
// through the exit handlers that run after static destructors.
extern std::map<std::string, BooleanDAG*>& gFunctionDags;  // plain functions by name
extern std::map<std::string, BooleanDAG*>& gParvelDags;    // Parvels by name (a later one wins)
extern std::map<BooleanDAG*, std::string, ByCreationNumber>& gParvelToSpec;  // Parvel -> its spec's name

// The creator of the function being read (the last one after the parse);
// null before the first function.
extern BooleanDAGCreator* gCurrentCreator;

#endif
