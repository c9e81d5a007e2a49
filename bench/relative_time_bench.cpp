// What one relative time costs ("in 3 days", "2 years ago"), as the History rows and the
// Receive card write the expiry the service or the history file gives, from near moments
// to the farthest a date reaches, beside Qt writing the same moment as a date (the
// peer). A label should cost the same whatever the distance.
//
// Usage: relative_time_bench [LABELS]

#include "views/formatters.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

namespace {

// Microseconds per label, the best of five rounds of `labels` labels.
double microsecondsPerLabel(const std::function<void()>& label, int labels) {
    double best = 1e300;
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < labels; ++i) label();
        const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
        best = std::min(best, spent.count() / labels);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const int labels = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    const QDateTime now = QDateTime::currentDateTime();
    const double nowMs = static_cast<double>(now.toMSecsSinceEpoch());
    struct Moment {
        const char* what;
        double ms;
    };
    const Moment moments[] = {
        {"in 3 days", nowMs + 3 * 86'400'000.0},
        {"in 5 years", nowMs + 5 * 365.25 * 86'400'000.0},
        {"in 1,000 years", nowMs + 1000 * 365.25 * 86'400'000.0},
        {"in 100,000 years", nowMs + 1e5 * 365.25 * 86'400'000.0},
        {"as far as a date reaches (8.64e15 ms)", 8.64e15},
        {"as far back as a date reaches", -8.64e15},
        {"no date (1e17 ms)", 1e17},
        {"no date (NaN)", std::nan("")},
    };
    std::printf("%-40s %14s %18s\n", "moment", "ours µs/label", "Qt's date µs/label");
    for (const Moment& moment : moments) {
        QString text;
        const double ours = microsecondsPerLabel(
            [&] {
                const std::optional<QDateTime> at = fw::momentOf(moment.ms);
                text = at ? fw::formatRelativeTime(*at, now) : QString();
            },
            labels);
        const double peer = microsecondsPerLabel(
            [&] {
                const std::optional<QDateTime> at = fw::momentOf(moment.ms);
                if (at) text = QLocale().toString(at->toLocalTime(), QLocale::ShortFormat);
            },
            labels);
        std::printf("%-40s %14.2f %18.2f   %s\n", moment.what, ours, peer,
                    qPrintable(fw::momentOf(moment.ms) ? fw::formatRelativeTime(*fw::momentOf(moment.ms), now)
                                                       : QStringLiteral("(no date)")));
    }
    return 0;
}
