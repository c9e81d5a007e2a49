#include "text/byte_count.h"

#include <cmath>
#include <limits>

namespace fw {

namespace {

__extension__ typedef unsigned __int128 Wide;

struct Unit {
    const char* name;
    int decimals;
};

// Index i is the unit of 1024^i bytes; bytes themselves are written apart.
constexpr Unit kUnits[] = {{"bytes", 0}, {"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}};
constexpr int kLastUnit = 6;

uint64_t powerOfTen(int n) {
    uint64_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// Digits with a comma between each group of three.
QString grouped(uint64_t value) {
    const QString digits = QString::number(value);
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out.append(QLatin1Char(','));
        out.append(digits.at(i));
    }
    return out;
}

// The magnitude in unit i, rounded half up to that unit's decimals, as an integer count of
// 10^-decimals units.
uint64_t scaledInUnit(uint64_t bytes, int unit) {
    const Wide divisor = Wide(1) << (10 * unit);
    const Wide numerator = Wide(bytes) * powerOfTen(kUnits[unit].decimals);
    return static_cast<uint64_t>((numerator + divisor / 2) / divisor);
}

QString formatMagnitude(uint64_t bytes) {
    if (bytes == 0) return QStringLiteral("Zero KB");
    if (bytes == 1) return QStringLiteral("1 byte");
    if (bytes < 1024) return grouped(bytes) + QStringLiteral(" bytes");

    int unit = 1;
    while (unit < kLastUnit && bytes >= (uint64_t(1) << (10 * (unit + 1)))) ++unit;
    uint64_t scaled = scaledInUnit(bytes, unit);
    // Rounding may reach 1024 of this unit ("1,024 KB"); that reads as 1 of the next one.
    if (unit < kLastUnit && scaled >= 1024 * powerOfTen(kUnits[unit].decimals)) {
        ++unit;
        scaled = scaledInUnit(bytes, unit);
    }

    const uint64_t one = powerOfTen(kUnits[unit].decimals);
    QString text = grouped(scaled / one);
    uint64_t fraction = scaled % one;
    int digits = kUnits[unit].decimals;
    while (digits > 0 && fraction % 10 == 0) {
        fraction /= 10;
        --digits;
    }
    if (digits > 0) text += QLatin1Char('.') + QString::number(fraction).rightJustified(digits, QLatin1Char('0'));
    return text + QLatin1Char(' ') + QLatin1String(kUnits[unit].name);
}

}  // namespace

QString formatByteCount(int64_t bytes) {
    if (bytes < 0) return QLatin1Char('-') + formatMagnitude(uint64_t(0) - static_cast<uint64_t>(bytes));
    return formatMagnitude(static_cast<uint64_t>(bytes));
}

QString formatRate(double bytesPerSecond) {
    // No caller passes a rate that is not finite or out of range; keep those total anyway.
    int64_t whole = 0;
    if (std::isnan(bytesPerSecond)) {
        whole = 0;
    } else if (bytesPerSecond >= 9223372036854775807.0) {
        whole = std::numeric_limits<int64_t>::max();
    } else if (bytesPerSecond <= -9223372036854775808.0) {
        whole = std::numeric_limits<int64_t>::min();
    } else {
        whole = static_cast<int64_t>(std::trunc(bytesPerSecond));
    }
    return formatByteCount(whole) + QStringLiteral("/s");
}

}  // namespace fw
