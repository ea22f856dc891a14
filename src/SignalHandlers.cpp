/*
 * Gives SIGABRT, SIGINT and SIGTERM one shared ending: each handler passes its message to
 * endBySignal, which reports and leaves through _exit, so no atexit function or stdio flush runs
 * inside a handler.
 */
#include "SignalHandlers.h"

#include <csignal>
#include <unistd.h>

#include "ProgramStatistics.h"
#include "memory_sampler.h"

namespace {

volatile sig_atomic_t gHandlingSignal = 0;

void writeAll(int fd, const char* text, int length)
{
    // write may take only part of the text, so the loop goes on from the first unwritten byte; an
    // error or a zero result drops the rest.
    while (length > 0) {
        ssize_t n = write(fd, text, size_t(length));
        if (n <= 0)
            return;
        text += n;
        length -= int(n);
    }
}

template <int N>
[[noreturn]] void endBySignal(const char (&message)[N])
{
    if (gHandlingSignal)
        _exit(3);
    gHandlingSignal = 1;
    // N counts the literal's terminating zero, which is not written.
    writeAll(STDERR_FILENO, message, N - 1);
    gMemorySampler.takeSample();
    // stop reads the monotonic clock (clock_gettime) and does arithmetic.
    gTotalTimer.stop();
    static char block[512];
    int length = formatStatistics(block, int(sizeof block));
    if (length > 0)
        writeAll(STDOUT_FILENO, block, length);
    _exit(3);
}

bool install(int signal, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGABRT);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    return sigaction(signal, &action, nullptr) == 0;
}

}  // namespace

void onAbortSignal(int)
{
    endBySignal("Someone threw a C-style assertion.\n");
}

void onInterruptSignal(int)
{
    endBySignal("I've been killed.\n");
}

void onTerminateSignal(int)
{
    endBySignal("I've been terminated.\n");
}

bool installSignalHandlers()
{
    bool installed = install(SIGABRT, onAbortSignal);
    // install stands first in the expression, so an earlier failure does not skip it.
    installed = install(SIGINT, onInterruptSignal) && installed;
    return install(SIGTERM, onTerminateSignal) && installed;
}
