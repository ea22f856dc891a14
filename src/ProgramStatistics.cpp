/*
 * Formats the timers and peak memory figures into a fixed buffer supplied by the caller, without
 * streams or allocation in the shown formatting steps. Each piece goes through append, which
 * tracks the length and keeps the text terminated, and only reportStatistics touches std::cout.
 * The timers must have been stopped before, as it is their last interval that is printed.
 */
#include "ProgramStatistics.h"

#include <charconv>
#include <iostream>

#include "memory_sampler.h"

IntervalTimer gTotalTimer("");
IntervalTimer gModelBuildingTimer("");
IntervalTimer gSolutionTimer("");

namespace {

const int kPrecision = 6;  // significant digits of the default float format

// Appends text to buffer at length, within capacity (a NUL is kept free).
bool append(char* buffer, int capacity, int& length, const char* text, int count)
{
    // The >= keeps a byte for the NUL: 511 characters fit in 512 bytes, 512 do not. A piece that
    // does not fit is left out whole, and the text before it stays as it was.
    if (length + count >= capacity)
        return false;
    for (int i = 0; i < count; ++i)
        buffer[length++] = text[i];
    buffer[length] = '\0';
    return true;
}

bool appendText(char* buffer, int capacity, int& length, const char* text)
{
    int count = 0;
    while (text[count] != '\0')
        ++count;
    return append(buffer, capacity, length, text, count);
}

bool appendInteger(char* buffer, int capacity, int& length, int64_t value)
{
    // Exactly enough for the longest value, -9223372036854775808; append takes a count, so no NUL
    // is needed.
    char digits[20];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    return append(buffer, capacity, length, digits, int(end.ptr - digits));
}

bool appendMillis(char* buffer, int capacity, int& length, uint64_t micros)
{
    char text[16];
    return append(buffer, capacity, length, text, formatMillis(micros, text));
}

}  // namespace

// 1234567 microseconds become "1234.57"; 1234567890 become "1.23457e+06", since general format
// turns to an exponent once six digits cannot hold the integer part.
int formatMillis(uint64_t micros, char* out)
{
    // The longest text, 18446744073709551.615 ms, is "1.84467e+16".
    const std::to_chars_result end =
        std::to_chars(out, out + 15, double(micros) / 1000.0, std::chars_format::general, kPrecision);
    *end.ptr = '\0';
    return int(end.ptr - out);
}

int formatStatistics(char* buffer, int capacity)
{
    statistics::MemoryReading peak = gMemorySampler.peakSample();
    int length = 0;
    bool fits = capacity > 0;
    if (fits)
        buffer[0] = '\0';
    // After the first piece that does not fit, the && chain skips the rest, so a short buffer
    // holds a clean prefix and never a text with a gap.
    fits = fits && appendText(buffer, capacity, length, "\n----- Statistics -----\n");
    fits = fits && appendText(buffer, capacity, length, "Total elapsed time (ms):  ");
    fits = fits && appendMillis(buffer, capacity, length, gTotalTimer.lastMicros);
    fits = fits && appendText(buffer, capacity, length, "\nModel building time (ms): ");
    fits = fits && appendMillis(buffer, capacity, length, gModelBuildingTimer.lastMicros);
    fits = fits && appendText(buffer, capacity, length, "\nSolution time (ms):       ");
    fits = fits && appendMillis(buffer, capacity, length, gSolutionTimer.lastMicros);
    fits = fits && appendText(buffer, capacity, length, "\nMax virtual mem (bytes):  ");
    fits = fits && appendInteger(buffer, capacity, length, peak.peakVirtual);
    fits = fits && appendText(buffer, capacity, length, "\nMax resident mem (bytes): ");
    fits = fits && appendInteger(buffer, capacity, length, peak.peakResident);
    fits = fits && appendText(buffer, capacity, length, "\nMax private mem (bytes):  ");
    fits = fits && appendInteger(buffer, capacity, length, peak.peakVirtual - peak.shared);
    fits = fits && appendText(buffer, capacity, length, "\n");
    return fits ? length : -1;
}

void reportStatistics()
{
    // The labels and the longest numbers together stay under 300 characters, so the block fits.
    char block[512];
    formatStatistics(block, int(sizeof block));
    std::cout << block << std::flush;
}
