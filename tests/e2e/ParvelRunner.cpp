/*
 * Runs the executable as a child process inside a temporary directory and collects its exit status
 * and output. start forks and returns the pid; finish polls that pid until the child ends or its
 * time is up, then reads standard output and error back from two files in the directory. Those
 * file names are fixed, so a later start in the same sandbox empties what an earlier run left
 * there. A run with a file size limit writes to pipes instead, kept in pipes under its pid, and
 * finish must be called to move their contents into the same two files.
 */
#include "ParvelRunner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

const char* const kStdoutFile = ".parvel-stdout";
const char* const kStderrFile = ".parvel-stderr";

// A file that cannot be opened reads as an empty string, not as an error. waitForOutput relies on
// this while the child has not yet created its output file.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Appends what the pipe holds to the file; false once the writer has closed
// it and it is empty.
bool drainPipe(int fd, const std::filesystem::path& file)
{
    // Appending lets each call go on where the last one stopped; start has emptied the file
    // beforehand.
    std::ofstream out(file, std::ios::binary | std::ios::app);
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // An interrupted read is tried again. EAGAIN means empty but still open and gives true;
        // end of file and other errors give false, which ends the caller's loop.
        if (n > 0)
            out.write(buffer, n);
        else if (n == 0 || errno != EINTR)
            return n < 0 && errno == EAGAIN;
    }
}

// A pipe whose read end does not block; the write end does, as a file would.
std::array<int, 2> outputPipe()
{
    int ends[2];
    // O_CLOEXEC closes both original ends at exec. The copies that dup2 puts on 1 and 2 lack the
    // flag, so they are what the program holds.
    if (pipe2(ends, O_CLOEXEC) != 0 || fcntl(ends[0], F_SETFL, O_NONBLOCK) != 0)
        throw std::runtime_error("cannot make a pipe");
    return {ends[0], ends[1]};
}

}  // namespace

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A closing newline adds no empty line: "a\nb\n" and "a\nb" both give two lines, and an empty
    // text gives none.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> ParvelRun::outLines() const
{
    return splitLines(out);
}

std::vector<std::string> ParvelRun::errLines() const
{
    return splitLines(err);
}

std::string problemText(const std::string& name)
{
    const std::filesystem::path path = std::filesystem::path(PARVEL_TEST_DATA) / "e2e" / "problems" / name;
    if (!std::filesystem::exists(path))
        throw std::runtime_error("no problem file " + path.string());
    return readFile(path);
}

ParvelSandbox::ParvelSandbox()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "parvel-e2e-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real name afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary directory");
    dir = pattern;
}

ParvelSandbox::~ParvelSandbox()
{
    // With an error code, a failed removal is not thrown out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

void ParvelSandbox::write(const std::string& name, const std::string& text) const
{
    std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
    out << text;
}

std::string ParvelSandbox::read(const std::string& name) const
{
    return readFile(path(name));
}

bool ParvelSandbox::exists(const std::string& name) const
{
    return std::filesystem::exists(path(name));
}

pid_t ParvelSandbox::start(const std::vector<std::string>& arguments) const
{
    // Everything the child needs is prepared before the fork: between fork
    // and exec only async-signal-safe calls are made.
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers refer into words, which must not grow or change from here until the exec.
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // The added entries come first: the first entry of a name is the one
    // that getenv finds.
    std::vector<std::string> added = environment;
    std::vector<char*> envp;
    for (std::string& entry : added)
        envp.push_back(entry.data());
    for (char** entry = environ; *entry != nullptr; ++entry)
        envp.push_back(*entry);
    envp.push_back(nullptr);
    const std::string directory = dir.string();
    const std::string outPath = path(kStdoutFile).string();
    const std::string errPath = path(kStderrFile).string();
    const bool limited = fileSizeLimit > 0;
    std::array<int, 2> outPipe{-1, -1}, errPipe{-1, -1};
    rlimit limit{};
    if (limited) {
        // The child opens no output files in a limited run, so the parent creates them empty for
        // drainPipe to append to.
        write(kStdoutFile, "");
        write(kStderrFile, "");
        outPipe = outputPipe();
        errPipe = outputPipe();
        // Only the soft limit is replaced. The child applies it to itself, so this process can
        // still write longer files when it drains the pipes.
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = rlim_t(fileSizeLimit);
    }

    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Each failure between fork and exec ends the child with 127, which finish reports as an
        // ordinary exit code.
        int in = open("/dev/null", O_RDONLY);
        int out = limited ? outPipe[1] : open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = limited ? errPipe[1] : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || chdir(directory.c_str()) != 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
            dup2(err, 2) < 0)
            _exit(127);
        // An ignored signal stays ignored across exec.
        if (limited && (signal(SIGXFSZ, SIG_IGN) == SIG_ERR || setrlimit(RLIMIT_FSIZE, &limit) != 0))
            _exit(127);
        // The exec follows the chdir, so a relative program path is looked up from the sandbox
        // directory.
        execve(argv[0], argv.data(), envp.data());
        // Reached only if execve fails. _exit skips the exit handlers and stream buffers copied
        // from the parent.
        _exit(127);
    }
    if (limited) {
        // While this process held a write end, the read end would never report end of file and the
        // last drain would not finish.
        close(outPipe[1]);
        close(errPipe[1]);
        pipes[pid] = {outPipe[0], errPipe[0]};
    }
    return pid;
}

void ParvelSandbox::drainPipes(pid_t pid, bool untilClosed) const
{
    auto run = pipes.find(pid);
    if (run == pipes.end())
        return;
    const std::array<int, 2>& ends = run->second;
    const std::filesystem::path files[2] = {path(kStdoutFile), path(kStderrFile)};
    // drainPipe stands first in the condition, so both pipes get one pass even when untilClosed is
    // false.
    for (int i = 0; i < 2; ++i)
        while (drainPipe(ends[i], files[i]) && untilClosed)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!untilClosed)
        return;
    // ends refers into the map entry, so the descriptors are closed before the erase.
    close(ends[0]);
    close(ends[1]);
    pipes.erase(run);
}

ParvelRun ParvelSandbox::finish(pid_t pid, double timeoutSeconds) const
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
    ParvelRun run;
    int status = 0;
    for (;;) {
        // A pipe holds a limited amount and a full one blocks the writer, so it is emptied on
        // every poll; otherwise a run with much output would hang until the timeout.
        drainPipes(pid, false);
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0)
            throw std::runtime_error("waitpid failed");
        // Checked after waitpid, so a child that has already ended does not count as timed out.
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            // The blocking wait reaps the killed child and fills status, so signal becomes SIGKILL
            // and exitCode stays -1.
            waitpid(pid, &status, 0);
            run.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    drainPipes(pid, true);
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        run.signal = WTERMSIG(status);
    run.out = read(kStdoutFile);
    run.err = read(kStderrFile);
    return run;
}

ParvelRun ParvelSandbox::run(const std::vector<std::string>& arguments, double timeoutSeconds) const
{
    return finish(start(arguments), timeoutSeconds);
}

// Reads the output file again every 5 ms and does not drain pipes, so it suits runs without a file
// size limit.
bool ParvelSandbox::waitForOutput(const std::string& text, double timeoutSeconds) const
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (Clock::now() < deadline) {
        if (read(kStdoutFile).find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}
