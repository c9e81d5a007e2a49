/*
 * Converts a point in physical screen pixels to Qt's scaled coordinates, using the screen whose
 * pixel area contains it.
 */
#include "platform/tray/screen_pixels.h"

#include <QGuiApplication>
#include <QScreen>

namespace fw {

namespace {

QRect pixelArea(const ScreenScale& screen) {
    return {screen.geometry.topLeft(), (QSizeF(screen.geometry.size()) * screen.pixelRatio).toSize()};
}

}  // namespace

QPoint qtPointOfScreenPixel(QPoint pixel, const QList<ScreenScale>& screens) {
    if (screens.isEmpty()) return pixel;
    // The first screen serves for points outside all areas.
    const ScreenScale* on = &screens.front();
    for (const ScreenScale& screen : screens)
        if (pixelArea(screen).contains(pixel)) {
            on = &screen;
            break;
        }
    // With a corner at (1920, 0) and ratio 2, pixel (2120, 100) becomes (2020, 50).
    const QPointF corner = on->geometry.topLeft();
    return (corner + (QPointF(pixel) - corner) / on->pixelRatio).toPoint();
}

QPoint qtPointOfScreenPixel(QPoint pixel) {
    QList<ScreenScale> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.push_back({screen->geometry(), screen->devicePixelRatio()});
    return qtPointOfScreenPixel(pixel, screens);
}

}  // namespace fw
