/*
 * Builds the closing report of timings and memory peaks as plain text in a buffer the caller owns.
 * All number formatting is done by hand on small stack arrays, with no stream or allocation, and
 * every piece enters the buffer through append, which checks the space. formatMillis imitates
 * default stream output, including its rounding of ties. Only reportStatistics touches a stream,
 * to print the finished block.
 */
#include "ProgramStatistics.h"

#include <cmath>
#include <iostream>

#include "memory_sampler.h"

IntervalTimer gTotalTimer("");
IntervalTimer gModelBuildingTimer("");
IntervalTimer gSolutionTimer("");

namespace {

const int kPrecision = 6;  // significant digits of the default float format

// Decimal digits of value, most significant first; returns their count.
int decimalDigits(uint64_t value, char* digits)
{
    // The largest 64-bit value has 20 digits. The loop body runs at least once, so 0 gives one
    // digit.
    char reversed[20];
    int count = 0;
    do {
        reversed[count++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = 0; i < count; ++i)
        digits[i] = reversed[count - 1 - i];
    return count;
}

// Whether the digits dropped behind the kept ones round micros / 1000 up. A
// decimal tie is decided by the double the stream would print, which lies
// above, below or exactly on it (then the even digit wins).
bool roundsUp(uint64_t micros, const char* dropped, int count, char lastKept)
{
    // Any first dropped digit but 5 decides alone; behind a 5, one nonzero digit is enough to pass
    // the halfway point.
    if (dropped[0] != '5')
        return dropped[0] > '5';
    for (int i = 1; i < count; ++i)
        if (dropped[i] != '0')
            return true;
    double value = double(micros) / 1000.0;
    // fma rounds once, so it exposes the tiny error of the division that a separate multiply could
    // lose. For 1234565000 the quotient is exact, the tie goes to the even digit 6, and the output
    // is 1.23456e+06.
    double excess = std::fma(value, 1000.0, -double(micros));
    if (excess != 0.0)
        return excess > 0.0;
    return (lastKept - '0') % 2 == 1;
}

// Appends text to buffer at length, within capacity (a NUL is kept free).
bool append(char* buffer, int capacity, int& length, const char* text, int count)
{
    // A piece that does not fit is refused whole, leaving the text so far intact and terminated.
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
    char digits[21];
    if (value < 0 && !append(buffer, capacity, length, "-", 1))
        return false;
    // Negating in unsigned arithmetic also works for the most negative value, whose magnitude no
    // int64_t can hold.
    uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
    // The digits are written while the arguments are evaluated, so they are in place when append
    // starts.
    return append(buffer, capacity, length, digits, decimalDigits(magnitude, digits));
}

bool appendMillis(char* buffer, int capacity, int& length, uint64_t micros)
{
    char text[16];
    return append(buffer, capacity, length, text, formatMillis(micros, text));
}

}  // namespace

int formatMillis(uint64_t micros, char* out)
{
    char digits[21];
    int count = decimalDigits(micros, digits);
    // 1234567 has 7 digits, giving exponent 3 for 1234.567. Zero is set apart below because its
    // single digit would otherwise give -3 and print as 0.000.
    int exponent = count - 4;  // of the leading digit of micros / 1000
    if (micros == 0)
        exponent = 0;
    if (count > kPrecision) {
        bool up = roundsUp(micros, digits + kPrecision, count - kPrecision, digits[kPrecision - 1]);
        count = kPrecision;
        // up doubles as the carry. For 9999996 the six nines all turn to 0, the carry leaves the
        // front, and digits 100000 with exponent 4 print as 10000.
        for (int i = count - 1; up && i >= 0; --i) {
            up = digits[i] == '9';
            digits[i] = up ? '0' : char(digits[i] + 1);
        }
        if (up) {
            digits[0] = '1';
            ++exponent;
        }
    }
    while (count > 1 && digits[count - 1] == '0')
        --count;

    int length = 0;
    // Fixed notation covers values below 1000000 ms; beyond that 1234567890 prints as 1.23457e+06.
    if (exponent >= -4 && exponent < kPrecision) {
        int integerDigits = exponent >= 0 ? exponent + 1 : 0;
        if (integerDigits == 0)
            out[length++] = '0';
        for (int i = 0; i < integerDigits; ++i)
            out[length++] = i < count ? digits[i] : '0';
        if (count > integerDigits) {
            out[length++] = '.';
            // Puts back the zeros between point and first digit: 5 has exponent -3 and becomes
            // 0.005.
            for (int i = 0; i < -exponent - 1; ++i)
                out[length++] = '0';
            for (int i = integerDigits; i < count; ++i)
                out[length++] = digits[i];
        }
    } else {
        out[length++] = digits[0];
        if (count > 1) {
            out[length++] = '.';
            for (int i = 1; i < count; ++i)
                out[length++] = digits[i];
        }
        out[length++] = 'e';
        out[length++] = exponent < 0 ? '-' : '+';
        int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude < 10)
            out[length++] = '0';
        length += decimalDigits(uint64_t(magnitude), out + length);
    }
    out[length] = '\0';
    return length;
}

int formatStatistics(char* buffer, int capacity)
{
    // One reading serves all memory lines, so they describe the same sample.
    statistics::MemoryReading peak = gMemorySampler.peakSample();
    int length = 0;
    bool fits = capacity > 0;
    if (fits)
        buffer[0] = '\0';
    // Each step runs only if all before it fitted. After a failure the result is -1 and the buffer
    // holds the beginning of the block, still terminated.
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
    char block[512];
    formatStatistics(block, int(sizeof block));
    std::cout << block << std::flush;
}
