#pragma once
// Byte counts as the user reads them everywhere: 1024-based units, English.

#include <QString>

#include <cstdint>

namespace fw {

// 0 → "Zero KB", 1 → "1 byte", 1023 → "1,023 bytes", then KB without decimals, MB with
// one, GB and larger with two, trailing zeros dropped: 12345678 → "11.8 MB",
// 2147483648 → "2 GB". A value that rounds up to 1024 of a unit is written in the next
// unit (1048575 → "1 MB"). A negative count is the count of its magnitude after "-".
QString formatByteCount(int64_t bytes);

// A transfer rate: the rate with its fraction dropped, as a byte count, then "/s".
QString formatRate(double bytesPerSecond);

}  // namespace fw
