#ifndef PARVEL_TEST_PARVELRUNNER_H
#define PARVEL_TEST_PARVELRUNNER_H

#include <sys/types.h>

#include <array>
#include <filesystem>
#include <map>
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
    // Above 0: the most bytes a run may write to one file (RLIMIT_FSIZE),
    // with SIGXFSZ ignored, so that a write beyond it fails with EFBIG. Such
    // a run writes standard output and error to pipes, which the limit does
    // not cut; finish moves what they carry to the usual files.
    long fileSizeLimit = 0;

private:
    // The read ends of the output and error pipes of each limited run.
    mutable std::map<pid_t, std::array<int, 2>> pipes;
    // Moves what the pipes of the run hold to the files; with untilClosed,
    // until the run has closed them.
    void drainPipes(pid_t pid, bool untilClosed) const;
};

// The lines of text, without their newlines.
std::vector<std::string> splitLines(const std::string& text);

// The text of a problem file under tests/e2e/problems/.
std::string problemText(const std::string& name);

#endif
