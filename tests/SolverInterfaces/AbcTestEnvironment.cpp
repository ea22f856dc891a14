/*
 * Gives a suite a fresh working directory and a started ABC, then undoes both; the two globals
 * carry the paths from set-up to teardown.
 */
#include "AbcTestEnvironment.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "AbcState.h"

namespace {

std::filesystem::path gOriginalDirectory;
std::filesystem::path gSuiteDirectory;

}  // namespace

void AbcTest::SetUpTestSuite()
{
    gOriginalDirectory = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "parvel-abc-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern then holds the real path.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    gSuiteDirectory = pattern;
    std::filesystem::current_path(gSuiteDirectory);
    startAbc();
}

void AbcTest::TearDownTestSuite()
{
    stopAbc();
    // Leave the directory before it is removed.
    std::filesystem::current_path(gOriginalDirectory);
    std::filesystem::remove_all(gSuiteDirectory);
}

std::string AbcTest::readFile(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool AbcTest::fileExists(const std::string& path)
{
    return std::filesystem::exists(path);
}
