/*
 * Checks the timer's printed form and its arithmetic. The print test sets the microsecond fields
 * directly to get exact text, while the measuring test sleeps and so relies on lower bounds and
 * sums.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "CaptureStreams.h"
#include "IntervalTimer.h"

namespace {

std::string printed(IntervalTimer& t)
{
    CaptureStream out(std::cout);
    t.print();
    return out.text();
}

TEST(IntervalTimer, StartsAtZero)
{
    IntervalTimer t("never");
    EXPECT_EQ(t.totalMicros, 0u);
    EXPECT_EQ(t.lastMicros, 0u);
    EXPECT_EQ(printed(t), "never:  0 ms \n");
}

TEST(IntervalTimer, PrintsTheLastIntervalAndTheTotalOnlyWhenTheyDiffer)
{
    // Values print as milliseconds with six significant digits, so 123456.789 becomes 123457.
    struct Case { uint64_t last, total; const char* expected; } cases[] = {
        {1500, 1500, "t:  1.5 ms \n"},
        {1500, 4000, "t:  1.5 ms 4 ms\n"},
        {123456789, 123456789, "t:  123457 ms \n"},
        {0, 7, "t:  0 ms 0.007 ms\n"},
    };
    for (const Case& c : cases) {
        IntervalTimer t("t");
        t.lastMicros = c.last;
        t.totalMicros = c.total;
        EXPECT_EQ(printed(t), c.expected);
    }
}

TEST(IntervalTimer, StopMeasuresFromTheLastStopAndAccumulates)
{
    IntervalTimer t("acc");
    t.restart();
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    t.stop();
    uint64_t first = t.lastMicros;
    EXPECT_GE(first, 3000u);
    EXPECT_EQ(t.totalMicros, first);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // There is no restart in between, so this interval begins at the previous stop.
    t.stop();
    EXPECT_GE(t.lastMicros, 2000u);
    EXPECT_LT(t.lastMicros, first + 2000u + 200000u);
    EXPECT_EQ(t.totalMicros, first + t.lastMicros);

    t.restart();
    t.stop();
    // Equality shows that restart cleared the accumulated total.
    EXPECT_EQ(t.totalMicros, t.lastMicros);
}

TEST(IntervalTimer, LongIntervalsDoNotOverflow)
{
    // This is 8.64e14 counts; multiplying by a million first would exceed 64 bits.
    const uint64_t tenDaysNanos = uint64_t(10) * 24 * 3600 * 1000000000;
    EXPECT_EQ(IntervalTimer::countsToMicros(tenDaysNanos, 1000000000), tenDaysNanos / 1000);
    // 2999 / 3000 of a second is 999666.67 microseconds, cut down to 999666.
    EXPECT_EQ(IntervalTimer::countsToMicros(2999, 3000), 999666u);
}

}  // namespace
