#ifndef PARVEL_BASICERROR_H
#define PARVEL_BASICERROR_H

#include <sstream>
#include <string>

// Text of the last source-position comment read (or " " once the driver
// walks the Parvels); every error report ends with it.
extern std::string gSourceContext;

// The exception for input errors and broken invariants. The report is
// written to standard error when the error is constructed; copies made
// while the exception travels print nothing and carry nothing.
class BasicError {
public:
    BasicError(const std::string& message, const std::string& kind);
    BasicError(const BasicError&) {}
    BasicError& operator=(const BasicError&) { return *this; }
    virtual ~BasicError() {}
};

// Throws BasicError(message, "Error"), the message being the pieces
// streamed one after the other; every error of kind "Error" is raised here.
template <typename... Pieces>
[[noreturn]] void fail(const Pieces&... pieces)
{
    std::ostringstream message;
    (message << ... << pieces);
    throw BasicError(message.str(), "Error");
}

#endif
