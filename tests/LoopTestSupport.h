#ifndef PARVEL_TEST_LOOPTESTSUPPORT_H
#define PARVEL_TEST_LOOPTESTSUPPORT_H

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "CaptureStreams.h"
#include "ProgramOptions.h"

// Helpers of the find/check loop tests.
namespace looptest {

// The options of "parvel in.pv", made the global ones.
inline std::unique_ptr<ProgramOptions> defaultOptions()
{
    std::vector<std::string> args = {"parvel", "in.pv"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    CaptureStream out(std::cout);
    std::unique_ptr<ProgramOptions> options(new ProgramOptions(int(argv.size()), argv.data()));
    gOptions = options.get();
    return options;
}

// A file name of this test process under the test's temporary directory.
inline std::string tempPath(const std::string& tag)
{
    return ::testing::TempDir() + "loop_" + tag + "_" + std::to_string(getpid());
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace looptest

#endif
