#ifndef PARVEL_MEMORY_SAMPLER_H
#define PARVEL_MEMORY_SAMPLER_H

#include "memory_statistics.h"

namespace statistics {

// Keeps the reading with the largest peak virtual size seen so far.
class MemorySampler {
public:
    virtual ~MemorySampler() {}

    // Queries the current figures and keeps them if their peak virtual size
    // is larger than the kept one. A failed query keeps the old peak and
    // answers false, so that a run never ends over its statistics.
    // Async-signal-safe.
    bool takeSample();
    MemoryReading peakSample() const { return peak; }

    MemoryReading peak;
};

}  // namespace statistics

// The sampler of the statistics block.
extern statistics::MemorySampler gMemorySampler;

#endif
