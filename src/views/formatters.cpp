#include "views/formatters.h"

#include <algorithm>
#include <cmath>

namespace fw {

namespace {

QString plural(int64_t n, const char* one, const char* many) {
    return n == 1 ? QStringLiteral("1 %1").arg(QLatin1String(one))
                  : QStringLiteral("%1 %2").arg(n).arg(QLatin1String(many));
}

}  // namespace

QString formatExpiry(int64_t seconds) {
    if (seconds % 86400 == 0) return plural(seconds / 86400, "day", "days");
    if (seconds % 3600 == 0) return plural(seconds / 3600, "hour", "hours");
    return QStringLiteral("%1 min").arg(seconds / 60);
}

namespace {

// The year's place on a line without gaps: the calendar has no year 0, 1 BC (-1) is
// followed by AD 1.
int64_t yearOnTheLine(const QDate& date) { return date.year() < 0 ? date.year() + 1 : date.year(); }

// Whole months from one local moment to a later one by the calendar (a month from 31
// January is 28 February), the part month rounded by that month's own length: whole years
// from the year numbers, then at most twelve steps of a month, whatever the distance.
int64_t calendarMonthsBetween(const QDateTime& from, const QDateTime& to) {
    auto years = static_cast<int>(yearOnTheLine(to.date()) - yearOnTheLine(from.date()));
    QDateTime cursor = from.addYears(years);
    if (cursor > to) cursor = from.addYears(--years);
    int64_t months = int64_t{12} * years;
    for (int step = 0; step < 12 && cursor.addMonths(1) <= to; ++step) {
        cursor = cursor.addMonths(1);
        ++months;
    }
    const qint64 partMonth = cursor.msecsTo(to);
    if (2 * partMonth >= cursor.msecsTo(cursor.addMonths(1))) ++months;
    return months;
}

}  // namespace

QString formatRelativeTime(const QDateTime& moment, const QDateTime& now) {
    if (!moment.isValid() || !now.isValid()) return {};
    // Milliseconds, so that a moment half a second away rounds like any other value; as a
    // double, which no two dates' distance overflows.
    const double signedMs =
        static_cast<double>(moment.toMSecsSinceEpoch()) - static_cast<double>(now.toMSecsSinceEpoch());
    const bool past = signedMs < 0;
    const double ms = std::abs(signedMs);
    const auto nearest = [ms](double unitMs) { return std::round(ms / unitMs); };

    // Each unit is taken while the distance, rounded to it, is below the next unit: 2 days
    // 23 hours reads "3 days", 59.6 seconds "1 minute".
    QString amount;
    if (const double seconds = nearest(1000); seconds == 0) {
        // The moment itself, either side of it: never "in 0 seconds" for a moment just past.
        return QStringLiteral("now");
    } else if (seconds < 60) {
        amount = plural(static_cast<int64_t>(seconds), "second", "seconds");
    } else if (const double minutes = nearest(60'000); minutes < 60) {
        amount = plural(static_cast<int64_t>(minutes), "minute", "minutes");
    } else if (const double hours = nearest(3'600'000); hours < 24) {
        amount = plural(static_cast<int64_t>(hours), "hour", "hours");
    } else if (const double days = nearest(86'400'000); days < 7) {
        amount = plural(static_cast<int64_t>(days), "day", "days");
    } else if (const double weeks = nearest(604'800'000); weeks < 4) {
        amount = plural(static_cast<int64_t>(weeks), "week", "weeks");
    } else {
        const int64_t months = std::max<int64_t>(
            1, calendarMonthsBetween((past ? moment : now).toLocalTime(), (past ? now : moment).toLocalTime()));
        if (months < 12) amount = plural(months, "month", "months");
        else amount = plural((months + 6) / 12, "year", "years");
    }
    return past ? amount + QStringLiteral(" ago") : QStringLiteral("in ") + amount;
}

QString formatTimeAgo(const QDateTime& moment, const QDateTime& now) {
    // A moment stamped by the service may lie a little ahead of this computer's clock.
    return formatRelativeTime(std::min(moment, now), now);
}

QString formatRemaining(double seconds) {
    if (!std::isfinite(seconds)) return {};
    // The unit choice looks at the value before rounding: 3599.6 s reads in minutes.
    const bool withHours = seconds >= 3600;
    const double rounded = std::max(1.0, std::round(seconds));  // std::round: halves away from zero
    if (rounded > 9.0e15) return {};
    const auto total = static_cast<int64_t>(rounded);
    auto join = [](int64_t big, const char* bigUnit, int64_t small, const char* smallUnit) {
        QStringList parts;
        if (big > 0) parts << QStringLiteral("%1%2").arg(big).arg(QLatin1String(bigUnit));
        if (small > 0 || big == 0) parts << QStringLiteral("%1%2").arg(small).arg(QLatin1String(smallUnit));
        return parts.join(QLatin1Char(' '));
    };
    if (withHours) return join(total / 3600, "h", (total % 3600) / 60, "m");
    return join(total / 60, "m", total % 60, "s");
}

}  // namespace fw
