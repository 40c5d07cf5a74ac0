// The one reading of numbers on command lines.
#include <gtest/gtest.h>

#include <climits>

#include "platform/command_line.h"

namespace {

// The limits take part in the reading, not just in a check afterwards: a minus sign is accepted
// only when the range reaches below zero. With -100 to 100, -0x10 gives -16.
TEST(ParseNumberTest, DecimalOrHexadecimalAndNothingElse) {
    const struct {
        const char* text;
        // The extremes need care. The smallest number is one larger in size than the largest, so
        // it cannot be read as positive and then negated. 18446744073709551616 is 2 to the 64th,
        // which would wrap to 0 in 64 bits and wrongly fall inside its range.
        long long low, high;
        bool accepted;
        long long value;
        const char* proves;
    } cases[] = {
        {"010", 0, 100, true, 10, "a leading zero is no octal"},
        {"0x1f", 0, 100, true, 31, "hexadecimal after 0x"},
        {"0X1F", 0, 100, true, 31, "in either case"},
        {"-32768", -32768, 32767, true, -32768, "a sign where the range is negative"},
        {"-0x10", -100, 100, true, -16, "hexadecimal takes the sign too"},
        {"9223372036854775807", LLONG_MIN, LLONG_MAX, true, LLONG_MAX, "the largest number"},
        {"-9223372036854775808", LLONG_MIN, LLONG_MAX, true, LLONG_MIN, "the smallest number"},
        {"-1", 0, 100, false, 0, "no sign where the range is not negative"},
        {"-32769", -32768, 32767, false, 0, "below the range"},
        {"101", 0, 100, false, 0, "above the range"},
        {"18446744073709551616", 0, LLONG_MAX, false, 0, "too large for any range"},
        {"", 0, 100, false, 0, "empty"},
        {"0x", 0, 100, false, 0, "a prefix without digits"},
        {"+1", 0, 100, false, 0, "a plus sign"},
        {" 1", 0, 100, false, 0, "a space before"},
        {"1 ", 0, 100, false, 0, "a space after"},
        {"0b1", 0, 100, false, 0, "binary"},
        {"1e3", 0, 10000, false, 0, "an exponent"},
        {"0x-1", -100, 100, false, 0, "a sign after the prefix"},
        {"12x", 0, 100, false, 0, "trailing letters"},
    };
    for (const auto& c : cases) {
        // No case yields 12345, so finding it afterwards shows that a refused text stored nothing.
        long long value = 12345;
        EXPECT_EQ(ParseNumber(c.text, c.low, c.high, value), c.accepted) << c.proves;
        EXPECT_EQ(value, c.accepted ? c.value : 12345) << c.proves;
    }
}

}  // namespace
