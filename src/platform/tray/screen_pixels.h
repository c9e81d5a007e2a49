#pragma once
// Points that other programs give in the screen's own pixels (a tray host's click on the
// icon), in Qt's coordinates. Qt's are device-independent: under a scale (QT_SCALE_FACTOR,
// a screen's own ratio) one of them is several of the screen's pixels, counted from each
// screen's corner, which both share.

#include <QList>
#include <QPoint>
#include <QRect>

namespace fw {

struct ScreenScale {
    QRect geometry;      // in Qt's coordinates (QScreen::geometry)
    qreal pixelRatio;    // the screen's pixels per coordinate (QScreen::devicePixelRatio)
};

// The point on the screen whose pixels hold it; a point on none is taken on the first
// screen (the primary one, as QGuiApplication lists them). Unchanged without screens.
QPoint qtPointOfScreenPixel(QPoint pixel, const QList<ScreenScale>& screens);
// The same on the application's screens.
QPoint qtPointOfScreenPixel(QPoint pixel);

}  // namespace fw
