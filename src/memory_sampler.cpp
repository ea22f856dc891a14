/*
 * Defines the global sampler and replaces its peak reading whole, so the figures share one query.
 */
#include "memory_sampler.h"

statistics::MemorySampler gMemorySampler;

namespace statistics {

bool MemorySampler::takeSample()
{
    MemoryReading curr;
    if (getMemoryStatistics(&curr) != 0)
        return false;
    if (curr.peakVirtual > peak.peakVirtual)
        peak = curr;
    return true;
}

}  // namespace statistics
