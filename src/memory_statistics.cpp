/*
 * Reads the peak memory figures of the process, trying the proc text first and getrusage second.
 * The text is read into a stack buffer and scanned by hand, without heap or stdio, because signal
 * handlers use this path too. A source counts only if it delivers both peaks.
 */
#include "memory_statistics.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace statistics {

namespace {

// The value of the line "<key>\t...<digits> kB" in text, in bytes.
bool findKilobytes(const char* text, int length, const char* key, int64_t& bytes)
{
    int keyLength = 0;
    while (key[keyLength] != '\0')
        ++keyLength;
    for (int line = 0; line < length;) {
        // Tested before comparing, so a key cut off by the end of the text is never read past it.
        bool match = line + keyLength <= length;
        for (int k = 0; match && k < keyLength; ++k)
            match = text[line + k] == key[k];
        if (match) {
            int i = line + keyLength;
            while (i < length && (text[i] == ' ' || text[i] == '\t'))
                ++i;
            // A matching key without a number ends the search as a failure; later lines are not
            // tried.
            if (i == length || text[i] < '0' || text[i] > '9')
                return false;
            int64_t kilobytes = 0;
            for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
                kilobytes = kilobytes * 10 + (text[i] - '0');
            // A line with 12 kB gives 12288 bytes.
            bytes = kilobytes * 1024;
            return true;
        }
        while (line < length && text[line] != '\n')
            ++line;
        // Steps over the newline. After a last line without one, line passes length and the loop
        // ends.
        ++line;
    }
    return false;
}

bool readProcStatus(MemoryReading* ms)
{
    int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[8192];
    int length = 0;
    // read may deliver the text in pieces, so it is repeated until end of file, an error or a full
    // buffer. An interrupted read is retried.
    while (length < int(sizeof buffer)) {
        ssize_t n = read(fd, buffer + length, sizeof buffer - length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        length += int(n);
    }
    // Closed before parsing, so the descriptor is released whether or not the fields are found.
    bool closed = close(fd) == 0;
    return parseProcStatus(buffer, length, ms) && closed;
}

bool readRusage(MemoryReading* ms)
{
    struct rusage usage;
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return false;
    // Linux gives ru_maxrss in kB.
    ms->peakResident = int64_t(usage.ru_maxrss) * 1024;
    ms->peakVirtual = ms->peakResident;
    return true;
}

}  // namespace

bool parseProcStatus(const char* text, int length, MemoryReading* ms)
{
    // Parsed into locals so that *ms stays untouched unless both fields are found.
    int64_t peakVirtual = 0;
    int64_t peakResident = 0;
    if (!findKilobytes(text, length, "VmPeak:", peakVirtual) || !findKilobytes(text, length, "VmHWM:", peakResident))
        return false;
    ms->peakVirtual = peakVirtual;
    ms->peakResident = peakResident;
    return true;
}

int getMemoryStatistics(MemoryReading* ms)
{
    if (ms == nullptr) {
        static const char message[] = "memory_statistics: Assertion `NULL != ms' failed.\n";
        (void)!write(STDERR_FILENO, message, sizeof message - 1);
        std::abort();
    }
    *ms = MemoryReading();
    // getrusage is asked only when the proc text fails.
    if (readProcStatus(ms) || readRusage(ms))
        return 0;
    *ms = MemoryReading();
    return -1;
}

}  // namespace statistics
