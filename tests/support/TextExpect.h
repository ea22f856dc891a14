#ifndef PARVEL_TEST_TEXTEXPECT_H
#define PARVEL_TEST_TEXTEXPECT_H

#include <gtest/gtest.h>

#include <string>

// Whether each part stands in text at or after the place of the one before
// it: the lines a run prints, in the order they must come.
template <class Parts>
::testing::AssertionResult containsInOrder(const std::string& text, const Parts& parts)
{
    size_t at = 0;
    for (const auto& part : parts) {
        at = text.find(part, at);
        if (at == std::string::npos)
            return ::testing::AssertionFailure() << "missing or out of order: " << part << "\nin\n" << text;
    }
    return ::testing::AssertionSuccess();
}

#endif
