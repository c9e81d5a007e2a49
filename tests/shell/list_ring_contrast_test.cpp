// The ring a list's delegate paints round its current row stands out 3:1 from the card
// the list lies on and from the window, in every appearance a start can find saved and
// under "System" over a dark platform palette: the staged files' list, walked by keys.

#include "screens/send/send_view.h"
#include "screens/send/staged_list.h"
#include "screens/send/staging_panel.h"
#include "support/contrast.h"
#include "dark_platform_palette.h"
#include "whole_window_fixture.h"

#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPushButton>

#include <gtest/gtest.h>

namespace fw::test {
namespace {

struct Case {
    const char* theme;
    bool darkPlatform;
};

std::string nameOf(const Case& c) { return std::string(c.theme) + (c.darkPlatform ? "_over_a_dark_platform" : ""); }
std::string caseName(const ::testing::TestParamInfo<Case>& info) { return nameOf(info.param); }
void PrintTo(const Case& c, std::ostream* out) { *out << nameOf(c); }

class ListRingContrastTest : public WholeWindowFixture, public ::testing::WithParamInterface<Case> {};

// The colour most of the pixels that changed are drawn in: the ring's solid middle, not
// its smoothed corners.
QColor mostChanged(const QImage& before, const QImage& after) {
    QHash<QRgb, int> counts;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (after.pixel(x, y) != before.pixel(x, y)) ++counts[after.pixel(x, y)];
    QRgb most = 0;
    int seen = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > seen) {
            seen = it.value();
            most = it.key();
        }
    EXPECT_GT(seen, 0) << "focusing drew nothing";
    return QColor::fromRgb(most);
}

TEST_P(ListRingContrastTest, TheStagedRowsRingStandsOutFromTheCardAndTheWindow) {
    start(GetParam().theme);
    if (GetParam().darkPlatform) QGuiApplication::setPalette(darkPlatformPalette());
    model().stage({fileURL("notes.txt", "hello"), fileURL("plan.txt", "hello")}, std::nullopt);
    ASSERT_TRUE(settle([this] { return !model().planning() && model().stagedPlan(); }));
    StagedList* list = screen<SendView>()->stagingPanel()->stagedList();
    ASSERT_TRUE(list->isVisible());
    list->setCurrentIndex(list->model()->index(0, 0));
    screen<SendView>()->stagingPanel()->addButton()->setFocus(Qt::TabFocusReason);
    window().setAttribute(Qt::WA_KeyboardFocusChange);
    QCoreApplication::processEvents();
    const QRect area(list->viewport()->mapTo(&window(), QPoint(0, 0)), list->viewport()->size());
    const QImage before = window().grab(area).toImage();
    list->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    const QImage after = window().grab(area).toImage();

    const QColor ring = mostChanged(before, after);
    const QColor card = dominantColor(before);
    const QColor windowColor = window().palette().color(QPalette::Window);
    EXPECT_GE(contrastRatio(ring, card), 3.0) << ring.name().toStdString() << " on the card " << card.name().toStdString();
    EXPECT_GE(contrastRatio(ring, windowColor), 3.0)
        << ring.name().toStdString() << " on the window " << windowColor.name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Appearances, ListRingContrastTest,
                         ::testing::Values(Case{"light", false}, Case{"dark", false}, Case{"system", false},
                                           Case{"system", true}),
                         caseName);

}  // namespace
}  // namespace fw::test
