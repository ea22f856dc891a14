#ifndef PARVEL_PROGRAMSTATISTICS_H
#define PARVEL_PROGRAMSTATISTICS_H

#include <cstdint>

#include "IntervalTimer.h"

// The timers of the statistics block: the whole run, the building of the
// model (option scan, driver construction, parsing) and the solving.
extern IntervalTimer gTotalTimer;
extern IntervalTimer gModelBuildingTimer;
extern IntervalTimer gSolutionTimer;

// Writes the statistics block on standard output and flushes it: an empty
// line, "----- Statistics -----", the last interval of each timer in ms and
// the peak memory figures of gMemorySampler.
void reportStatistics();

// The statistics block as text, NUL-terminated; returns its length, or -1
// when it does not fit. Async-signal-safe: the signal handlers print it.
int formatStatistics(char* buffer, int capacity);

// micros / 1000.0 as an ostream writes a double by default (%g with six
// significant digits); returns the length written (at most 15 characters
// and a NUL). Async-signal-safe.
int formatMillis(uint64_t micros, char* out);

#endif
