/*
 * Measures the time between start and stop in whole microseconds of the steady clock, keeping the
 * last interval beside a running total.
 */
#include "IntervalTimer.h"

#include <chrono>
#include <iostream>

int64_t IntervalTimer::counterNow()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t IntervalTimer::counterFrequency()
{
    return 1000000;
}

uint64_t IntervalTimer::countsToMicros(uint64_t counts, uint64_t frequency)
{
    // Whole seconds are split off to keep the products small: 2500000 counts at 1000000 per second
    // give 2000000 + 500000. frequency must not be 0.
    return counts / frequency * 1000000u + counts % frequency * 1000000u / frequency;
}

IntervalTimer::IntervalTimer(const std::string& name_) : frequency(counterFrequency()), name(name_) {}

void IntervalTimer::restart()
{
    totalMicros = 0;
    startCount = counterNow();
}

void IntervalTimer::start()
{
    startCount = counterNow();
}

IntervalTimer& IntervalTimer::stop()
{
    endCount = counterNow();
    lastMicros = countsToMicros(uint64_t(endCount - startCount), uint64_t(frequency));
    totalMicros += lastMicros;
    // A further stop without start then measures only from this point.
    startCount = endCount;
    return *this;
}

IntervalTimer& IntervalTimer::print()
{
    std::cout << name << ":  " << double(lastMicros) / 1000.0 << " ms ";
    if (totalMicros != lastMicros)
        std::cout << double(totalMicros) / 1000.0 << " ms";
    std::cout << std::endl;
    return *this;
}
