#ifndef PARVEL_TEST_ABCTESTENVIRONMENT_H
#define PARVEL_TEST_ABCTESTENVIRONMENT_H

#include <gtest/gtest.h>

#include <string>

// A fixture whose test suite runs in a temporary directory of its own with
// ABC's global state started: ABC writes its gate library and the BLIF
// files into the working directory. The directory is removed afterwards.
class AbcTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    // The whole text of a file in the working directory, empty if missing.
    static std::string readFile(const std::string& path);
    static bool fileExists(const std::string& path);
};

#endif
