#ifndef PARVEL_TEST_E2EEXPECT_H
#define PARVEL_TEST_E2EEXPECT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ParvelRunner.h"

namespace e2e {

// Writes the problem file of tests/e2e/problems/ as in.pv and runs
// parvel <options> in.pv out.txt in the sandbox.
ParvelRun solve(const ParvelSandbox& box, const std::string& problem, std::vector<std::string> options = {});

// Writes text as in.pv and runs parvel <options> in.pv out.txt.
ParvelRun solveText(const ParvelSandbox& box, const std::string& text, std::vector<std::string> options = {});

// Whether the lines end with the statistics block: an empty line,
// "----- Statistics -----" and the six labelled figures, the private
// memory equal to the virtual one; with zeroPhases the model-building and
// solution times are 0.
::testing::AssertionResult endsWithStatistics(const std::vector<std::string>& lines, bool zeroPhases = false);

// Whether text is a run of decimal digits.
bool isDecimal(const std::string& text);
// Whether text is a time as the statistics print it: digits, optionally a
// fraction and an exponent.
bool isMillis(const std::string& text);

// Whether the text holds the heading of the statistics block.
bool hasStatistics(const std::string& out);

// The index of the first line equal to line, or -1.
int indexOf(const std::vector<std::string>& lines, const std::string& line);

// The test name of a case that names its problem file: the file's name
// without the extension.
template <class Case>
std::string problemName(const ::testing::TestParamInfo<Case>& info)
{
    const std::string name = info.param.problem;
    return name.substr(0, name.find('.'));
}

}  // namespace e2e

#endif
