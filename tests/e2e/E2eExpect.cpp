/*
 * Runs the solver inside a sandbox and checks the text it prints. solve turns a named problem into
 * text and hands it to solveText, which writes the input file and starts the run. The other
 * functions work on the printed output, and endsWithStatistics builds on the two number checks.
 */
#include "E2eExpect.h"

#include <algorithm>

namespace e2e {

ParvelRun solveText(const ParvelSandbox& box, const std::string& text, std::vector<std::string> options)
{
    box.write("in.pv", text);
    // The file names go after the caller's options. The vector is taken by value, so the caller's
    // list is not changed.
    options.insert(options.end(), {"in.pv", "out.txt"});
    return box.run(options);
}

ParvelRun solve(const ParvelSandbox& box, const std::string& problem, std::vector<std::string> options)
{
    return solveText(box, problemText(problem), std::move(options));
}

bool isDecimal(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Accepts forms such as 12, 0.5 and 1.5e+06. A negative exponent fails, because 1e-05 has no "e+"
// and is then tested whole as digits.
bool isMillis(const std::string& text)
{
    const size_t exponent = text.find("e+");
    const std::string mantissa = text.substr(0, exponent);
    if (exponent != std::string::npos && !isDecimal(text.substr(exponent + 2)))
        return false;
    const size_t point = mantissa.find('.');
    if (point == std::string::npos)
        return isDecimal(mantissa);
    return isDecimal(mantissa.substr(0, point)) && isDecimal(mantissa.substr(point + 1));
}

::testing::AssertionResult endsWithStatistics(const std::vector<std::string>& lines, bool zeroPhases)
{
    if (lines.size() < 8)
        return ::testing::AssertionFailure() << "fewer than 8 lines";
    const std::vector<std::string> block(lines.end() - 8, lines.end());
    if (block[0] != "" || block[1] != "----- Statistics -----")
        return ::testing::AssertionFailure() << "no statistics heading: '" << block[0] << "', '" << block[1] << "'";
    const std::vector<std::string> labels = {
        "Total elapsed time (ms):  ", "Model building time (ms): ", "Solution time (ms):       ",
        "Max virtual mem (bytes):  ", "Max resident mem (bytes): ", "Max private mem (bytes):  ",
    };
    for (size_t i = 0; i < labels.size(); ++i) {
        const std::string& line = block[i + 2];
        // The min keeps substr in range when a line is shorter than its label; the value is then
        // empty and fails the number check.
        const std::string value = line.substr(std::min(line.size(), labels[i].size()));
        // With zeroPhases the building and solution times must be exactly 0, while the total may
        // be any valid time.
        const bool valid = i < 3 ? isMillis(value) && (!zeroPhases || i == 0 || value == "0") : isDecimal(value);
        if (line.rfind(labels[i], 0) != 0 || !valid)
            return ::testing::AssertionFailure() << "statistics line '" << line << "'";
    }
    // Each label is 26 characters long and was matched above, so these cuts are in range.
    if (block[5].substr(26) != block[7].substr(26))
        return ::testing::AssertionFailure() << "private and virtual memory differ";
    if (block[5].substr(26) == "0")
        return ::testing::AssertionFailure() << "no memory figure";
    return ::testing::AssertionSuccess();
}

bool hasStatistics(const std::string& out)
{
    return out.find("----- Statistics -----") != std::string::npos;
}

// Matches whole lines, returning the first position among duplicates and -1 when there is none.
int indexOf(const std::vector<std::string>& lines, const std::string& line)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == line)
            return int(i);
    return -1;
}

}  // namespace e2e
