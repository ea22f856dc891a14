#ifndef PARVEL_TEST_SOLUTIONCHECKER_H
#define PARVEL_TEST_SOLUTIONCHECKER_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Checks the control values that a run wrote for the Parvels of a problem
// by evaluating, independently of the solver, every Parvel with them against
// its spec on every input: every assertion of both must hold and every
// output must equal the spec's output at the same position.
//
// The problem text is parsed in this process at -olevel 0 (nodes as written)
// with the run's options (for -overrideInputs and -overrideCtrls); integer
// inputs range over 0 .. 2^INBITS - 1. The output file holds the control
// values of the Parvels in the order of the parser's Parvel table; only the
// first `parvels` of them are checked (all when negative). A call of a
// function with a body is evaluated through that body, its last output
// giving the value. The holes of the spec, of the Parvel and of every
// function they call are the Parvel's controls, one per name.
::testing::AssertionResult controlsAreCorrect(const std::string& problem, const std::string& outputFile,
                                              const std::vector<std::string>& options = {}, int parvels = -1);

#endif
