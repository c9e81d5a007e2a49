/*
 * Pins down the exact wording of formatByteCount and formatRate with tables of inputs and expected
 * strings. The tables cover the ordinary units, the rounding borders, negative counts and rates
 * that are not whole or not finite. The checks don't stop at a failure, so a single run reports
 * every wrong row, each with its input.
 */
#include "text/byte_count.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace fw {
namespace {

struct Case {
    int64_t bytes;
    const char* expected;
};

// Units step by 1024, although the expected labels read KB, MB and so on.
constexpr int64_t KiB = 1024;
constexpr int64_t MiB = KiB * 1024;
constexpr int64_t GiB = MiB * 1024;
constexpr int64_t TiB = GiB * 1024;
constexpr int64_t PiB = TiB * 1024;

// KB values are shown whole, MB with up to one decimal and larger units with up to two, without
// trailing zeros: 12345678 / 1048576 = 11.77 becomes "11.8 MB", and 1100 / 1024 = 1.074 becomes
// "1.07 GB". The largest int64_t is one byte short of 8 EB and rounds up to it.
TEST(FormatByteCount, BytesAndTheUnitsAboveThem) {
    const Case cases[] = {
        {0, "Zero KB"},
        {1, "1 byte"},
        {2, "2 bytes"},
        {999, "999 bytes"},
        {1000, "1,000 bytes"},
        {1023, "1,023 bytes"},
        {KiB, "1 KB"},
        {10 * KiB, "10 KB"},
        {1023 * KiB, "1,023 KB"},
        {MiB, "1 MB"},
        {12345678, "11.8 MB"},
        {500 * MiB, "500 MB"},
        {524288000, "500 MB"},
        {1000 * MiB, "1,000 MB"},
        {GiB, "1 GB"},
        {1234567898, "1.15 GB"},
        {2147483648, "2 GB"},
        {GiB + GiB / 2, "1.5 GB"},
        {1100 * MiB, "1.07 GB"},
        {TiB, "1 TB"},
        {3 * TiB + TiB / 4, "3.25 TB"},
        {PiB, "1 PB"},
        {1024 * PiB, "1 EB"},
        {std::numeric_limits<int64_t>::max(), "8 EB"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatByteCount(c.bytes).toStdString(), c.expected) << c.bytes;
}

TEST(FormatByteCount, RoundsHalfUpAndMovesUpAUnitWhenRoundingReaches1024) {
    const Case cases[] = {
        {KiB + KiB / 2 - 1, "1 KB"},       // 1.499 KB
        {KiB + KiB / 2, "2 KB"},           // 1.5 KB exactly
        {MiB + 52428, "1 MB"},             // just under 1.05 MB
        {MiB + 52429, "1.1 MB"},           // just over 1.05 MB
        {GiB + 5368709, "1 GB"},           // just under 1.005 GB
        {GiB + 5368710, "1.01 GB"},        // just over 1.005 GB
        {MiB - 1, "1 MB"},                 // 1023.999 KB
        {MiB - KiB / 2, "1 MB"},           // 1023.5 KB
        {MiB - KiB / 2 - 1, "1,023 KB"},   // just under 1023.5 KB
        {GiB - 1, "1 GB"},                 // 1023.99 MB
        {GiB - MiB / 20 - 1, "1,023.9 MB"},
        {TiB - 1, "1 TB"},
        {PiB - 1, "1 PB"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatByteCount(c.bytes).toStdString(), c.expected) << c.bytes;
}

// The smallest int64_t has a magnitude of 2^63, which int64_t cannot hold, so negating the value
// in that type would overflow.
TEST(FormatByteCount, NegativeCountsAreTheMagnitudeAfterAMinus) {
    const Case cases[] = {
        {-1, "-1 byte"},
        {-1023, "-1,023 bytes"},
        {-2 * KiB, "-2 KB"},
        {-12345678, "-11.8 MB"},
        {std::numeric_limits<int64_t>::min(), "-8 EB"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatByteCount(c.bytes).toStdString(), c.expected) << c.bytes;
}

// 1023.9 is cut to 1023 and stays in bytes rather than rounding up to "1 KB/s", and 1.5 becomes a
// singular "1 byte/s". NaN counts as zero. Infinity and 1e30 are beyond int64_t, where a plain
// conversion is undefined in C++, and are expected to read as its largest value.
TEST(FormatRate, DropsTheFractionBeforeFormatting) {
    struct RateCase {
        double rate;
        const char* expected;
    };
    const RateCase cases[] = {
        {0, "Zero KB/s"},
        {0.9, "Zero KB/s"},
        {1.5, "1 byte/s"},
        {1023.9, "1,023 bytes/s"},
        {1024, "1 KB/s"},
        {12345678.99, "11.8 MB/s"},
        {std::nan(""), "Zero KB/s"},
        {std::numeric_limits<double>::infinity(), "8 EB/s"},
        {1e30, "8 EB/s"},
    };
    for (const RateCase& c : cases) EXPECT_EQ(formatRate(c.rate).toStdString(), c.expected) << c.rate;
}

}  // namespace
}  // namespace fw
