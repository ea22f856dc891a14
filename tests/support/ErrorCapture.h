#ifndef PARVEL_TEST_ERRORCAPTURE_H
#define PARVEL_TEST_ERRORCAPTURE_H

#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "BasicError.h"
#include "CaptureStreams.h"

// Runs f, which must throw a BasicError, and returns the first line of the
// error's report ("Error: " and the message for kind "Error"). A BasicError
// keeps nothing, so its report on standard error is the only way to read
// the message back. Returns "" (and fails the test) when nothing is thrown.
template <class F>
std::string basicErrorLine(F&& f)
{
    CaptureStream err(std::cerr);
    try {
        f();
    } catch (const BasicError&) {
        const std::string text = err.text();
        return text.substr(0, text.find('\n'));
    }
    ADD_FAILURE() << "expected a BasicError";
    return "";
}

#endif
