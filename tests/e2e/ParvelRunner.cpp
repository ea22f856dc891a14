#include "ParvelRunner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

const char* const kStdoutFile = ".parvel-stdout";
const char* const kStderrFile = ".parvel-stderr";

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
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
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary directory");
    dir = pattern;
}

ParvelSandbox::~ParvelSandbox()
{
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

    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || chdir(directory.c_str()) != 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
            dup2(err, 2) < 0)
            _exit(127);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

ParvelRun ParvelSandbox::finish(pid_t pid, double timeoutSeconds) const
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
    ParvelRun run;
    int status = 0;
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0)
            throw std::runtime_error("waitpid failed");
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            run.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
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
