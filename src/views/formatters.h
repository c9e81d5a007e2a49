#pragma once
// The texts of quantities the views show, written once so that the same quantity reads
// the same everywhere. Byte counts and rates come from text/byte_count.h, the
// grouped code from text/code_text.h, moments from counts of milliseconds (momentOf) from
// model/link_expiry.h.

#include "model/link_expiry.h"
#include "text/byte_count.h"
#include "text/code_text.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace fw {

// A link lifetime: whole days ("1 day", "3 days"; 0 is "0 days"), else whole hours
// ("1 hour", "2 hours"), else whole minutes with the remainder dropped ("90 min").
QString formatExpiry(int64_t seconds);

// A moment relative to now, full units, numeric: "in 3 days", "2 hours ago", "in 1 week".
// The distance is rounded to the nearest unit, the unit being the largest that the rounded
// distance reaches (2 days 23 hours is "in 3 days", 59.6 seconds "in 1 minute"); a moment
// less than half a second away either side is "now". Months and years count by the
// calendar, whole years from the year numbers: a far moment costs what a near one does.
// Empty when either date is not valid.
QString formatRelativeTime(const QDateTime& moment, const QDateTime& now);
// A moment that has passed (an age, the last update): as above, and a moment a little
// ahead of now, as another clock stamped it, is "now" rather than in the future.
QString formatTimeAgo(const QDateTime& moment, const QDateTime& now);

// A remaining time, abbreviated, at most two units: hours and minutes from 3600 s on
// ("1h 5m"), else minutes and seconds ("4m 30s", "12s"). Rounded to the nearest whole
// second (halves away from zero) and at least 1 s; the unit choice looks at the
// unrounded value. Empty for a value that is not finite.
QString formatRemaining(double seconds);

}  // namespace fw
