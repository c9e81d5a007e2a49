#include "views/formatters.h"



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
    const bool past = moment < now;
    const QDateTime from = (past ? moment : now).toLocalTime();
    const QDateTime to = (past ? now : moment).toLocalTime();

    // Whole calendar years and months first, then the rest counted in fixed units: the
    // way a calendar reads "in 1 month" for 31 days in July and "in 4 weeks" in February.
    int64_t years = 0, months = 0;
    QDateTime cursor = from;
    while (cursor.addYears(1) <= to) {
        cursor = cursor.addYears(1);
        ++years;
    }
    while (cursor.addMonths(1) <= to) {
        cursor = cursor.addMonths(1);
        ++months;
    }
    const int64_t rest = cursor.secsTo(to);
    struct Unit {
        int64_t count;
        const char* one;
        const char* many;
    };
    const Unit units[] = {
        {years, "year", "years"},
        {months, "month", "months"},
        {rest / 604800, "week", "weeks"},
        {rest / 86400, "day", "days"},
        {rest / 3600, "hour", "hours"},
        {rest / 60, "minute", "minutes"},
        {rest, "second", "seconds"},
    };
    Unit chosen = units[6];
    for (const Unit& unit : units) {
        if (unit.count > 0) {
            chosen = unit;
            break;
        }
    }
    const QString amount = plural(chosen.count, chosen.one, chosen.many);
    return past ? amount + QStringLiteral(" ago") : QStringLiteral("in ") + amount;
}

QString formatRelativeTime(double msSince1970, const QDateTime& now) {
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(msSince1970)),
                                                            Qt::UTC);
    return formatRelativeTime(moment, now);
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
