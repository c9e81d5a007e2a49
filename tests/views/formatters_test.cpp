/*
 * Checks the texts the views show for durations, rates, codes and dates against tables of input
 * and expected wording. The tables favour values on both sides of a boundary, where rounding or
 * the choice of unit changes. Tests with dates pass in a fixed present of their own, so the result
 * does not depend on when they run. Times given as milliseconds go through momentOf() first, which
 * rejects what no date can hold.
 */
#include "views/formatters.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace fw {
namespace {

// The largest unit that divides the time exactly wins, and minutes take the rest, rounded down.
// 90000 s is 25 whole hours but no whole number of days, so it stays 25 hours; 5400 s is 90 min;
// 59 s is 0 min. Zero divides by everything and so reads 0 days.
TEST(Formatters, ExpiryPrefersDaysThenHoursThenMinutes) {
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0 days"},      {3600, "1 hour"},    {7200, "2 hours"}, {86400, "1 day"},  {172800, "2 days"},
        {259200, "3 days"}, {5400, "90 min"},    {1800, "30 min"},  {90, "1 min"},     {59, "0 min"},
        {604800, "7 days"}, {90000, "25 hours"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(formatExpiry(seconds), QString::fromUtf8(text)) << seconds;
}

TEST(Formatters, RateDropsTheFractionBeforeFormatting) {
    // Cut, not rounded: 1023.9 gives the text for 1023, where rounding would give that for 1024.
    EXPECT_EQ(formatRate(1023.9), formatByteCount(1023) + QStringLiteral("/s"));
    EXPECT_EQ(formatRate(1536), formatByteCount(1536) + QStringLiteral("/s"));
}

TEST(Formatters, CodeIsGroupedOnlyWithSixCharacters) {
    EXPECT_EQ(groupedCode(QStringLiteral("123456")), QStringLiteral("123 456"));
    EXPECT_EQ(groupedCode(QStringLiteral("12345")), QStringLiteral("12345"));
    EXPECT_EQ(groupedCode(QStringLiteral("1234567")), QStringLiteral("1234567"));
    EXPECT_EQ(groupedCode(QString()), QString());
}

// Seconds are rounded to the nearest and never fall below 1, so 0.2 reads 1s and 59.5 reads 1m. At
// the hour the unit is chosen before rounding: 3599.6 reads 60m, 3600 reads 1h. Hours do not turn
// into days, and their seconds are dropped: 90061 s is 25h 1m.
TEST(Formatters, RemainingTimeHasAtMostTwoUnits) {
    const std::pair<double, const char*> cases[] = {
        {0.2, "1s"},         {0.5, "1s"},      {1.5, "2s"},      {59.4, "59s"},   {59.5, "1m"},
        {61, "1m 1s"},       {600, "10m"},     {3599.6, "60m"},  {3600, "1h"},    {3661, "1h 1m"},
        {7325, "2h 2m"},     {90061, "25h 1m"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(formatRemaining(seconds), QString::fromUtf8(text)) << seconds;
    EXPECT_EQ(formatRemaining(std::numeric_limits<double>::infinity()), QString());
    EXPECT_EQ(formatRemaining(std::nan("")), QString());
}

// The unit follows from the rounded value: 59.6 s rounds to 60 s and reads as 1 minute. Halves go
// up, so 2 days and 12 hours is 3 days, while 2 days and 11 hours is still 2.
TEST(Formatters, RelativeTimeRoundsToTheNearestUnitAndNeverPutsThePastAhead) {
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0), Qt::LocalTime);
    const std::pair<QDateTime, const char*> cases[] = {
        // The moment itself and the moments just either side of it.
        {now, "now"},
        {now.addMSecs(-400), "now"},
        {now.addMSecs(400), "now"},
        {now.addMSecs(-600), "1 second ago"},
        {now.addSecs(-1), "1 second ago"},
        {now.addSecs(30), "in 30 seconds"},
        {now.addMSecs(59'600), "in 1 minute"},
        {now.addSecs(60), "in 1 minute"},
        {now.addSecs(90), "in 2 minutes"},
        {now.addSecs(3599), "in 1 hour"},
        {now.addSecs(3600), "in 1 hour"},
        // Links read as they were made, from their first second on.
        {now.addSecs(86400 - 2), "in 1 day"},
        {now.addSecs(3 * 86400 - 2), "in 3 days"},
        {now.addSecs(3 * 86400 - 60), "in 3 days"},
        {now.addSecs(7 * 86400 - 2), "in 1 week"},
        {now.addSecs(2 * 86400 + 11 * 3600), "in 2 days"},
        {now.addSecs(2 * 86400 + 12 * 3600), "in 3 days"},
        {now.addSecs(23 * 3600 + 29 * 60), "in 23 hours"},
        {now.addDays(3), "in 3 days"},
        {now.addDays(7), "in 1 week"},
        {now.addDays(15), "in 2 weeks"},
        {now.addMonths(1), "in 1 month"},
        {now.addMonths(1).addSecs(-2), "in 1 month"},
        {now.addMonths(5).addDays(20), "in 6 months"},
        {now.addYears(2), "in 2 years"},
        {now.addYears(2).addSecs(-2), "in 2 years"},
        {now.addSecs(-7200), "2 hours ago"},
        {now.addSecs(-(7200 - 2)), "2 hours ago"},
        {now.addDays(-1), "1 day ago"},
        {now.addSecs(-(3 * 86400 - 2)), "3 days ago"},
    };
    for (const auto& [moment, text] : cases)
        EXPECT_EQ(formatRelativeTime(moment, now), QString::fromUtf8(text)) << text;
}

// How the views write a time from the service or the history file: a count of
// milliseconds that may be anything a double holds.
QString relativeText(double msSince1970, const QDateTime& now) {
    // The words for a missing date belong to this test alone; they keep a rejected time apart from
    // the empty text that an invalid date gives.
    const std::optional<QDateTime> moment = momentOf(msSince1970);
    return moment ? formatRelativeTime(*moment, now) : QStringLiteral("no date");
}

// 8.64e15 ms is 100 million days, about 273,790 years from 1970. Seen from 2026 that is some 56
// years less ahead and 56 more behind, hence 273735 and 273847.
TEST(Formatters, FarAndImpossibleMomentsReadTrueAtOnce) {
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0), Qt::LocalTime);
    // A double holds whole numbers exactly up to 2^53, about 9.007e15, so even the limit of
    // 8.64e15 plus 1 stays a value of its own.
    const auto at = [](const QDateTime& moment) { return static_cast<double>(moment.toMSecsSinceEpoch()); };
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, const char*> cases[] = {
        {at(now.addSecs(3 * 86400 - 2)), "in 3 days"},
        {at(now.addYears(1).addMonths(5)), "in 1 year"},
        {at(now.addYears(1).addMonths(6)), "in 2 years"},
        {at(now.addYears(200'000)), "in 200000 years"},
        {at(now.addYears(-200'000)), "200000 years ago"},
        {at(now.addYears(-2025)), "2025 years ago"},  // AD 1
        {at(now.addYears(-2026)), "2026 years ago"},  // 1 BC: no year 0 between
        {at(now.addYears(-2027)), "2027 years ago"},
        // As far as a date reaches either way, and one millisecond past it.
        {8.64e15, "in 273735 years"},
        {-8.64e15, "273847 years ago"},
        {8.64e15 + 1, "no date"},
        {-8.64e15 - 1, "no date"},
        {1e16, "no date"},
        {1e17, "no date"},
        {-1e18, "no date"},
        {1e300, "no date"},
        {-1e300, "no date"},
        {inf, "no date"},
        {-inf, "no date"},
        {std::nan(""), "no date"},
    };
    // Written out in full, since the default notation would show the limit and the value 1 past it
    // alike.
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(relativeText(ms, now).toStdString(), text) << std::fixed << ms;
    EXPECT_EQ(formatRelativeTime(QDateTime(), now), QString());
    EXPECT_EQ(formatTimeAgo(QDateTime(), now), QString());
}

TEST(Formatters, TimeAgoOfAMomentStampedAheadIsNow) {
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0), Qt::LocalTime);
    const std::pair<QDateTime, const char*> cases[] = {
        {now, "now"},
        {now.addSecs(5), "now"},
        {now.addSecs(-5), "5 seconds ago"},
        {now.addSecs(-3600), "1 hour ago"},
        {now.addYears(-200'000), "200000 years ago"},
        {now.addYears(200'000), "now"},
    };
    for (const auto& [moment, text] : cases) {
        EXPECT_EQ(formatTimeAgo(moment, now), QString::fromUtf8(text)) << text;
        EXPECT_EQ(formatTimeAgo(*momentOf(static_cast<double>(moment.toMSecsSinceEpoch())), now),
                  QString::fromUtf8(text))
            << text;
    }
}

}  // namespace
}  // namespace fw
