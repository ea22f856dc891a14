#ifndef PARVEL_SOLVEREXCEPTION_H
#define PARVEL_SOLVEREXCEPTION_H

#include <string>

// A back end that neither found a model nor proved there is none. It is
// thrown as a pointer to a new object (throw new SolverException(...));
// whoever catches it deletes it.
class SolverException {
public:
    SolverException(int code_, const std::string& message_) : code(code_), message(message_) {}

    int code;             // the SolverResult that ended the solve: 0, 3, 4 or 5
    std::string message;  // "UNDETERMINED", "MEM_OUT" or "ABORTED"
};

#endif
