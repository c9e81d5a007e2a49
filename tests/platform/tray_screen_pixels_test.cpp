// A tray host's point, given in the screen's own pixels, in Qt's coordinates: one screen
// and side-by-side screens, unscaled and at the scales Qt runs at.

#include "platform/tray/screen_pixels.h"

#include <gtest/gtest.h>

namespace fw {
namespace {

TEST(ScreenPixels, AHostsPointInQtsCoordinates) {
    // 1280 × 800 pixels, and beside it 2560 × 1440 pixels whose corner Qt keeps.
    const QList<ScreenScale> unscaled{{QRect(0, 0, 1280, 800), 1.0}, {QRect(1280, 0, 2560, 1440), 1.0}};
    const QList<ScreenScale> twice{{QRect(0, 0, 640, 400), 2.0}, {QRect(1280, 0, 1280, 720), 2.0}};
    const QList<ScreenScale> mixed{{QRect(0, 0, 1280, 800), 1.0}, {QRect(1280, 0, 1707, 960), 1.5}};
    const struct {
        const char* what;
        QList<ScreenScale> screens;
        QPoint pixel;
        QPoint expected;
    } cases[] = {
        {"unscaled: as given", unscaled, QPoint(1212, 12), QPoint(1212, 12)},
        {"unscaled, on the second screen", unscaled, QPoint(3000, 20), QPoint(3000, 20)},
        {"at scale 2", twice, QPoint(1212, 12), QPoint(606, 6)},
        {"at scale 2, half a coordinate rounded as Qt rounds the pointer's place", twice, QPoint(1213, 13),
         QPoint(607, 7)},
        {"at scale 2, on the second screen, from its corner", twice, QPoint(1280 + 600, 100), QPoint(1280 + 300, 50)},
        {"at scale 1.5 beside an unscaled screen", mixed, QPoint(1280 + 300, 30), QPoint(1280 + 200, 20)},
        {"the unscaled one beside it", mixed, QPoint(1000, 30), QPoint(1000, 30)},
        {"on no screen: as on the first", twice, QPoint(-40, 10), QPoint(-20, 5)},
        {"no screens: as given", {}, QPoint(1212, 12), QPoint(1212, 12)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(qtPointOfScreenPixel(c.pixel, c.screens), c.expected);
    }
}

}  // namespace
}  // namespace fw
