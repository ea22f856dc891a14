#ifndef PARVEL_TEST_PARVELRUNNER_H
#define PARVEL_TEST_PARVELRUNNER_H

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

// The outcome of one run of the parvel executable.
struct ParvelRun {
    int exitCode = -1;      // -1 when the process did not exit normally
    int signal = 0;         // the signal that ended it, if any
    bool timedOut = false;  // killed after the time limit
    std::string out;        // standard output
    std::string err;        // standard error

    std::vector<std::string> outLines() const;
    std::vector<std::string> errLines() const;
};

// A temporary working directory for runs of the executable; removed with
// the object. Standard input of every run is /dev/null.
class ParvelSandbox {
public:
    ParvelSandbox();
    ~ParvelSandbox();
    ParvelSandbox(const ParvelSandbox&) = delete;
    ParvelSandbox& operator=(const ParvelSandbox&) = delete;

    std::filesystem::path path(const std::string& name) const { return dir / name; }
    void write(const std::string& name, const std::string& text) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;

    // Runs the program with the arguments (after the program path) in the
    // directory and waits for it.
    ParvelRun run(const std::vector<std::string>& arguments, double timeoutSeconds = 300) const;
    // Starts it without waiting; finish collects it.
    pid_t start(const std::vector<std::string>& arguments) const;
    ParvelRun finish(pid_t pid, double timeoutSeconds = 300) const;
    // Waits until standard output of the started run holds text.
    bool waitForOutput(const std::string& text, double timeoutSeconds) const;

    std::filesystem::path dir;
    // The executable that the runs start (parvel unless a test names
    // another), and NAME=value entries that the runs get on top of the
    // environment of this process.
    std::string program = PARVEL_BINARY;
    std::vector<std::string> environment;
};

// The lines of text, without their newlines.
std::vector<std::string> splitLines(const std::string& text);

// The text of a problem file under tests/e2e/problems/.
std::string problemText(const std::string& name);

#endif
