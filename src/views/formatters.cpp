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

QString formatRelativeTime(const QDateTime& moment, const QDateTime& now) {
    // Milliseconds, so that a moment half a second away rounds like any other value.
    const qint64 signedMs = now.msecsTo(moment);
    const bool past = signedMs < 0;
    const double ms = std::abs(static_cast<double>(signedMs));
    const auto nearest = [ms](double unitMs) { return static_cast<int64_t>(std::llround(ms / unitMs)); };

    // Each unit is taken while the distance, rounded to it, is below the next unit: 2 days
    // 23 hours reads "3 days", 59.6 seconds "1 minute".
    QString amount;
    if (const int64_t seconds = nearest(1000); seconds == 0) {
        // The moment itself, either side of it: never "in 0 seconds" for a moment just past.
        return QStringLiteral("now");
    } else if (seconds < 60) {
        amount = plural(seconds, "second", "seconds");
    } else if (const int64_t minutes = nearest(60'000); minutes < 60) {
        amount = plural(minutes, "minute", "minutes");
    } else if (const int64_t hours = nearest(3'600'000); hours < 24) {
        amount = plural(hours, "hour", "hours");
    } else if (const int64_t days = nearest(86'400'000); days < 7) {
        amount = plural(days, "day", "days");
    } else if (const int64_t weeks = nearest(604'800'000); weeks < 4) {
        amount = plural(weeks, "week", "weeks");
    } else {
        // Months and years by the calendar (a month from 31 January is 28 February), the
        // part month rounded by that month's own length.
        const QDateTime from = (past ? moment : now).toLocalTime();
        const QDateTime to = (past ? now : moment).toLocalTime();
        int64_t months = 0;
        QDateTime cursor = from;
        while (cursor.addYears(1) <= to) {
            cursor = cursor.addYears(1);
            months += 12;
        }
        while (cursor.addMonths(1) <= to) {
            cursor = cursor.addMonths(1);
            ++months;
        }
        const qint64 partMonth = cursor.msecsTo(to);
        if (2 * partMonth >= cursor.msecsTo(cursor.addMonths(1))) ++months;
        months = std::max<int64_t>(months, 1);
        if (months < 12) amount = plural(months, "month", "months");
        else amount = plural((months + 6) / 12, "year", "years");
    }
    return past ? amount + QStringLiteral(" ago") : QStringLiteral("in ") + amount;
}

QString formatTimeAgo(const QDateTime& moment, const QDateTime& now) {
    // A moment stamped by the service may lie a little ahead of this computer's clock.
    return formatRelativeTime(std::min(moment, now), now);
}

QString formatRelativeTime(double msSince1970, const QDateTime& now) {
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(msSince1970)),
                                                            Qt::UTC);
    return formatRelativeTime(moment, now);
}

QString formatTimeAgo(double msSince1970, const QDateTime& now) {
    return formatTimeAgo(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(msSince1970)), Qt::UTC), now);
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
