/*
 * Tests the timing and memory report from its parts up to the printed block. Hand-written
 * millisecond formatting is compared with what an ostringstream prints, process status text is
 * parsed into byte counts, and a sampler keeps the reading with the highest virtual peak. The
 * block tests then work on the global timers and sampler and check the formatted text. Since those
 * globals outlive a test, a fixture saves and restores them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "CaptureStreams.h"
#include "ProgramStatistics.h"
#include "memory_sampler.h"
#include "memory_statistics.h"

namespace {

// A default stream keeps six significant digits, so 1234567 microseconds become 1234.567 and print
// as 1234.57.
std::string streamMillis(uint64_t micros)
{
    std::ostringstream text;
    text << double(micros) / 1000.0;
    return text.str();
}

std::string handMillis(uint64_t micros)
{
    // Six digits with an exponent, such as 1.23457e+08, take 11 characters, so 16 are enough for
    // the values used here.
    char text[16];
    int length = formatMillis(micros, text);
    return std::string(text, size_t(length));
}

TEST(FormatMillis, MatchesTheStreamFormatOnEverySmallValue)
{
    for (uint64_t micros = 0; micros < 300000; ++micros)
        ASSERT_EQ(handMillis(micros), streamMillis(micros)) << micros;
}

TEST(FormatMillis, MatchesTheStreamFormatOnRoundingTiesAndLargeValues)
{
    // Seven and more digits are rounded to six; a 5 followed by zeros is a
    // decimal tie that the binary value decides.
    for (uint64_t base : {1000000ull, 9999000ull, 99999000ull, 999999000ull, 123456000000ull, 8000000000000ull})
        for (uint64_t step = 0; step < 20000; ++step) {
            const uint64_t micros = base + step * 5;
            ASSERT_EQ(handMillis(micros), streamMillis(micros)) << micros;
        }
    // 999999500 is 999999.5 ms, which rounds up to 1e+06; one microsecond less prints as 999999.
    for (uint64_t micros : {999999500ull, 999999499ull, 1234565ull, 1234575ull, 123456500ull, 2500000000ull})
        EXPECT_EQ(handMillis(micros), streamMillis(micros)) << micros;
}

TEST(ProcStatus, ReadsPeakVirtualAndPeakResidentAsBytes)
{
    const std::string text = "Name:\tparvel\nVmPeak:\t  123456 kB\nVmSize:\t 100 kB\nVmHWM:\t    789 kB\n";
    statistics::MemoryReading reading;
    ASSERT_TRUE(statistics::parseProcStatus(text.data(), int(text.size()), &reading));
    EXPECT_EQ(reading.peakVirtual, 123456 * 1024);
    EXPECT_EQ(reading.peakResident, 789 * 1024);
    EXPECT_EQ(reading.shared, 0);
}

TEST(ProcStatus, RefusesATextWithoutBothFields)
{
    statistics::MemoryReading reading;
    for (std::string text : {"VmPeak:\t 10 kB\n", "VmHWM:\t 10 kB\n", "VmPeak: kB\nVmHWM: 3 kB\n", ""})
        EXPECT_FALSE(statistics::parseProcStatus(text.data(), int(text.size()), &reading)) << text;
    // The first text holds a valid VmPeak, so a zero here shows that it is not stored when the
    // other field is missing.
    EXPECT_EQ(reading.peakVirtual, 0);
}

TEST(MemoryStatistics, ReportsThisProcessPeaks)
{
    statistics::MemoryReading reading;
    ASSERT_EQ(statistics::getMemoryStatistics(&reading), 0);
    EXPECT_GT(reading.peakResident, 0);
    EXPECT_GE(reading.peakVirtual, reading.peakResident);
    EXPECT_EQ(reading.shared, 0);
}

TEST(MemoryStatisticsDeathTest, NullReadingIsABrokenInvariant)
{
    EXPECT_DEATH(statistics::getMemoryStatistics(nullptr), "NULL != ms");
}

TEST(MemorySampler, KeepsTheReadingWithTheLargestPeakVirtualSize)
{
    statistics::MemorySampler sampler;
    EXPECT_EQ(sampler.peakSample().peakVirtual, 0);
    ASSERT_TRUE(sampler.takeSample());
    const statistics::MemoryReading first = sampler.peakSample();
    EXPECT_GT(first.peakVirtual, 0);

    // A forged peak that the next sample should not reach. The 7 shows that a reading is kept
    // whole, not field by field, as the real resident peak would be larger.
    sampler.peak.peakVirtual = first.peakVirtual * 4;
    sampler.peak.peakResident = 7;
    ASSERT_TRUE(sampler.takeSample());
    EXPECT_EQ(sampler.peakSample().peakVirtual, first.peakVirtual * 4);
    EXPECT_EQ(sampler.peakSample().peakResident, 7);
}

class StatisticsBlock : public ::testing::Test {
protected:
    void SetUp() override
    {
        // TearDown relies on this order: total, model building, solution.
        saved = {gTotalTimer.lastMicros, gModelBuildingTimer.lastMicros, gSolutionTimer.lastMicros};
        savedPeak = gMemorySampler.peak;
    }
    void TearDown() override
    {
        gTotalTimer.lastMicros = saved[0];
        gModelBuildingTimer.lastMicros = saved[1];
        gSolutionTimer.lastMicros = saved[2];
        gMemorySampler.peak = savedPeak;
    }

    std::vector<uint64_t> saved;
    statistics::MemoryReading savedPeak;
};

TEST_F(StatisticsBlock, HasSixLabelledLinesAfterAnEmptyOne)
{
    gTotalTimer.lastMicros = 1234567;
    gModelBuildingTimer.lastMicros = 0;
    gSolutionTimer.lastMicros = 2500;
    // Larger than a 32-bit int can hold, so the byte counts must stay 64 bits wide up to the
    // print.
    gMemorySampler.peak.peakVirtual = 3000000000LL;
    gMemorySampler.peak.peakResident = 4096;
    CaptureStream out(std::cout);
    reportStatistics();
    EXPECT_EQ(out.text(),
              "\n----- Statistics -----\n"
              "Total elapsed time (ms):  1234.57\n"
              "Model building time (ms): 0\n"
              "Solution time (ms):       2.5\n"
              "Max virtual mem (bytes):  3000000000\n"
              "Max resident mem (bytes): 4096\n"
              "Max private mem (bytes):  3000000000\n");
}

TEST_F(StatisticsBlock, DoesNotWritePastTheBuffer)
{
    // The title takes 24 characters and the first label 26, so 40 cannot hold even one full line
    // of figures.
    char small[40];
    EXPECT_EQ(formatStatistics(small, int(sizeof small)), -1);
    char block[512];
    const int length = formatStatistics(block, int(sizeof block));
    ASSERT_GT(length, 0);
    EXPECT_EQ(std::string(block).size(), size_t(length));
}

}  // namespace
