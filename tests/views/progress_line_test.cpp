/*
 * Pins down how a transfer's progress turns into text, a percentage and a bar position. The static
 * text functions are run over a table of values, a live widget is then updated once, and the
 * fraction helper is checked apart from both. Expected captions are built with the same byte and
 * rate formatters, so the cases test which parts appear and in what order, not how units are
 * written.
 */
#include "views/progress_line.h"

#include "views/formatters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace fw {
namespace {

const double kInf = std::numeric_limits<double>::infinity();

TEST(ProgressLine, CaptionTable) {
    const QString bytes = formatByteCount(1536) + QStringLiteral(" of ") + formatByteCount(3145728);
    const QString rate = QStringLiteral(" · ") + formatRate(2048);
    struct Case {
        ProgressValues values;
        QString caption;
        QString percent;
    };
    // A rate appears only when positive, so 0, -5 and NaN drop it, and an estimate of 0, -3 or
    // infinity drops the time left. Percentages round down: 0.999 gives 99%, and 100% needs a full
    // fraction.
    const Case cases[] = {
        {{0, 0, 0, 0, std::nullopt, QStringLiteral("Preparing…")}, QStringLiteral("Preparing…"), QStringLiteral("0%")},
        {{0.0005, 1536, 3145728, 0, std::nullopt, std::nullopt}, bytes, QStringLiteral("0%")},
        {{0.5, 1536, 3145728, 2048, 90, std::nullopt}, bytes + rate + QStringLiteral(" · 1m 30s left"),
         QStringLiteral("50%")},
        {{0.5, 1536, 3145728, -5, 90, std::nullopt}, bytes + QStringLiteral(" · 1m 30s left"), QStringLiteral("50%")},
        {{0.5, 1536, 3145728, std::nan(""), std::nullopt, std::nullopt}, bytes, QStringLiteral("50%")},
        {{0.999, 1536, 3145728, 2048, 0, std::nullopt}, bytes + rate, QStringLiteral("99%")},
        {{1, 1536, 3145728, 2048, -3, std::nullopt}, bytes + rate, QStringLiteral("100%")},
        {{0.2, 1536, 3145728, 2048, kInf, std::nullopt}, bytes + rate, QStringLiteral("20%")},
        {{0.2, 1536, 3145728, 0, 0.2, std::nullopt}, bytes + QStringLiteral(" · 1s left"), QStringLiteral("20%")},
        // The unit choice looks at the estimate before rounding.
        {{0.2, 1536, 3145728, 0, 3599.6, std::nullopt}, bytes + QStringLiteral(" · 60m left"), QStringLiteral("20%")},
        {{0.2, 1536, 3145728, 0, 3725, std::nullopt}, bytes + QStringLiteral(" · 1h 2m left"), QStringLiteral("20%")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProgressLine::captionText(c.values), c.caption);
        EXPECT_EQ(ProgressLine::percentText(c.values), c.percent);
    }
}

TEST(ProgressLine, WidgetShowsTheValuesAndUpdatesInPlace) {
    ProgressLine line({0.25, 256, 1024, 0, std::nullopt, std::nullopt});
    EXPECT_EQ(line.percent(), QStringLiteral("25%"));
    // The bar counts in thousandths, so 0.25 is 250 and a full bar is 1000.
    EXPECT_EQ(line.barValue(), 250);
    const auto children = line.findChildren<QWidget*>();
    line.setValues({1.0, 1024, 1024, 100, std::nullopt, std::nullopt});
    EXPECT_EQ(line.percent(), QStringLiteral("100%"));
    EXPECT_EQ(line.barValue(), 1000);
    // The same child pointers in the same order show that the update reused the widgets instead of
    // rebuilding them.
    EXPECT_EQ(line.findChildren<QWidget*>(), children);
}

TEST(ProgressLine, FractionIsCappedAndZeroForAnEmptyTotal) {
    EXPECT_EQ(progressFraction(5, 0), 0);
    EXPECT_EQ(progressFraction(5, -1), 0);
    EXPECT_EQ(progressFraction(2000, 1000), 1);
    EXPECT_DOUBLE_EQ(progressFraction(999, 1000), 0.999);
}

}  // namespace
}  // namespace fw
