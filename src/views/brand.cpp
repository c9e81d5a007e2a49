#include "views/brand.h"

#include <QPalette>

namespace fw {

const QColor& brandGreen() {
    static const QColor color = QColor::fromRgb(30, 142, 62);
    return color;
}

const QColor& warningOrange() {
    static const QColor color = QColor::fromRgb(230, 126, 0);
    return color;
}

QColor readableShade(const QColor& color, const QPalette& palette) {
    if (color != warningOrange()) return color;
    // The desktop palette's oranges: its darkest (198, 70, 0) a little darker still for light
    // windows (it measures only 4.1:1 on a card there), a light one for dark windows.
    const bool darkWindow = palette.color(QPalette::Window).lightness() < 128;
    return darkWindow ? QColor::fromRgb(255, 163, 72) : QColor::fromRgb(176, 62, 0);
}

}  // namespace fw
