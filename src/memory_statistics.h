#ifndef PARVEL_MEMORY_STATISTICS_H
#define PARVEL_MEMORY_STATISTICS_H

#include <cstdint>

namespace statistics {

// The peak memory figures of the process, in bytes.
struct MemoryReading {
    int64_t peakVirtual = 0;   // peak virtual size (VmPeak)
    int64_t peakResident = 0;  // peak resident set (VmHWM)
    int64_t shared = 0;        // always 0; subtracted from peakVirtual for the private figure
};

// Fills *ms from /proc/self/status, or from getrusage when that cannot be
// read (then both peaks are the peak resident set). Returns 0 on success,
// -1 when neither source answers. Async-signal-safe: the signal handlers
// call it. A null pointer is a broken invariant that aborts.
int getMemoryStatistics(MemoryReading* ms);

// The figures of the text of /proc/self/status: VmPeak and VmHWM, given in
// kB, as bytes. False when either field is missing. Async-signal-safe.
bool parseProcStatus(const char* text, int length, MemoryReading* ms);

}  // namespace statistics

#endif
