#ifndef PARVEL_INTERVALTIMER_H
#define PARVEL_INTERVALTIMER_H

#include <cstdint>
#include <string>

// A named stopwatch over the monotonic clock. It accumulates microseconds
// and prints milliseconds.
class IntervalTimer {
public:
    explicit IntervalTimer(const std::string& name);

    void restart();          // total := 0 and start a new interval
    void start();            // start a new interval, keep the total
    IntervalTimer& stop();   // end the interval and add it to the total
    IntervalTimer& print();  // "name:  last ms [total ms]" on standard output

    uint64_t totalMicros = 0;
    uint64_t lastMicros = 0;
    int64_t frequency = 0;   // counts per second of the counter
    int64_t startCount = 0;
    int64_t endCount = 0;
    std::string name;

    // The counter the timers read, in counts of 1/frequency seconds.
    static int64_t counterNow();
    static int64_t counterFrequency();
    // counts * 10^6 / frequency, truncated, without an overflowing product.
    static uint64_t countsToMicros(uint64_t counts, uint64_t frequency);
};

#endif
