#ifndef PARVEL_TEST_INPUTFIXTURE_H
#define PARVEL_TEST_INPUTFIXTURE_H

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BasicError.h"
#include "BooleanDAG.h"
#include "BooleanDAGCreator.h"
#include "CaptureStreams.h"
#include "InputParser.h"
#include "NonNull.h"
#include "ProgramOptions.h"

// Parsing input-language text inside a test: the scanner reads the text
// from memory, the options give the wanted -olevel, and the parser's tables
// are emptied afterwards.
namespace inputfix {

// The options of a command line "parvel <arguments> in.pv".
inline std::unique_ptr<ProgramOptions> optionsFor(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "parvel");
    arguments.push_back("in.pv");
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(&a[0]);
    return std::make_unique<ProgramOptions>(int(argv.size()), argv.data());
}

inline std::string fixtureText(const std::string& name)
{
    std::ifstream in(std::string(PARVEL_TEST_DATA) + "/InputParser/fixtures/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void clearParserTables()
{
    std::vector<BooleanDAG*> dags;
    for (auto& entry : gFunctionDags)
        dags.push_back(entry.second);
    for (auto& entry : gParvelToSpec)
        dags.push_back(entry.first);
    delete gCurrentCreator;
    gCurrentCreator = nullptr;
    for (BooleanDAG* dag : dags) {
        if (dag == nullptr)
            continue;
        dag->delete_all_nodes();
        delete dag;
    }
    gFunctionDags.clear();
    gParvelDags.clear();
    gParvelToSpec.clear();
}

class InputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_node_uids();
        savedContext = gSourceContext;
        useOptions({"-olevel", "0"});
    }

    void TearDown() override
    {
        clearParserTables();
        gOptions = nullptr;
        gSourceContext = savedContext;
        CBITS = 5;
        INBITS = 5;
        gOverrideCtrls = false;
        if (input != nullptr)
            std::fclose(input);
    }

    void useOptions(const std::vector<std::string>& arguments)
    {
        CaptureStream out(std::cout);
        options = optionsFor(arguments);
        gOptions = options.get();
    }

    // The scanner reads this text from its next token on.
    void useInput(const std::string& text)
    {
        if (input != nullptr)
            std::fclose(input);
        input = std::tmpfile();
        std::fwrite(text.data(), 1, text.size(), input);
        std::rewind(input);
        restartScanner(input);
    }

    // Parses the text, which must be accepted; returns standard output.
    std::string parse(const std::string& text)
    {
        useInput(text);
        CaptureStream out(std::cout);
        int result = -1;
        try {
            result = parseProgram();
        } catch (const BasicError&) {
            ADD_FAILURE() << "unexpected error parsing\n" << text;
        }
        std::string printed = out.text();
        EXPECT_EQ(result, 0);
        return printed;
    }

    // Parses the text, which must fail; returns the first line of the report.
    std::string parseError(const std::string& text)
    {
        useInput(text);
        CaptureStream out(std::cout);
        std::string line;
        {
            CaptureStream err(std::cerr);
            try {
                parseProgram();
                ADD_FAILURE() << "expected an error parsing\n" << text;
            } catch (const BasicError&) {
                std::string report = err.text();
                line = report.substr(0, report.find('\n'));
            }
        }
        return line;
    }

    // The DAG of the plain function of that name.
    BooleanDAG& function(const std::string& name)
    {
        auto found = gFunctionDags.find(name);
        if (found == gFunctionDags.end())
            throw std::runtime_error("no function " + name);
        return *NOT_NULL(found->second);
    }

    std::unique_ptr<ProgramOptions> options;
    std::string savedContext;
    FILE* input = nullptr;
};

}  // namespace inputfix

#endif
