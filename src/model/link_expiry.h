#pragma once
// Moments that the service and the history write as milliseconds since 1970, read one way
// everywhere: such a count may be any double (a far future, a far past, not a number).

#include <QDateTime>

#include <optional>

namespace fw {

// The moment that a count of milliseconds since 1970 names, or none when it names no date:
// a value that is not a number or lies farther from 1970 than 100 million days either way,
// the reach of the service's own dates (years -271821 to 275760), within which a double
// holds every millisecond.
std::optional<QDateTime> momentOf(double msSince1970);

// When a link stops working. Whether it has passed is decided on the count itself, so that
// the tray's recent links and the History screen agree on every value: a link that expires
// exactly now still works; one beyond every date ahead never expires and one before every
// date has expired, though neither names a date to show; one that is not a number expires
// never, as an expiry that is absent.
class LinkExpiry {
public:
    explicit LinkExpiry(double msSince1970) : ms_(msSince1970) {}
    // A date's expiry, as a view of one row is handed it.
    LinkExpiry(const QDateTime& moment) : ms_(static_cast<double>(moment.toMSecsSinceEpoch())) {}

    bool hasPassed(const QDateTime& now) const;
    // The date to show, none when the count names none.
    std::optional<QDateTime> moment() const { return momentOf(ms_); }

private:
    double ms_;
};

}  // namespace fw
