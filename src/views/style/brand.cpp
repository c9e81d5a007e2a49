#include "views/style/brand.h"

#include "views/style/colors.h"

#include <QPalette>

namespace fw {

const QColor& brandGreen() {
    static const QColor color = QColor::fromRgb(30, 142, 62);
    return color;
}

const QColor& brandFill() {
    static const QColor fill = fillUnder(Qt::white, brandGreen(), kTextContrastWithRoom);
    return fill;
}

namespace {

// The palette's surfaces, and the faint brand tint of the boxes and banners that hold
// brand-coloured texts and symbols.
std::vector<QColor> brandSurfacesOf(const QPalette& palette) {
    std::vector<QColor> surfaces = surfacesOf(palette);
    surfaces.push_back(mixColors(brandGreen(), palette.color(QPalette::Window), kBrandTint));
    return surfaces;
}

// Where each role's shade starts, before it is fitted to the palette's surfaces.
QColor startingShade(TextRole role, const QPalette& palette) {
    const bool darkWindow = palette.color(QPalette::Window).lightness() < 128;
    switch (role) {
    case TextRole::warning:
        // The platform's orange (230, 126, 0) measures 2.6:1 on the light window. The desktop
        // palette's oranges: its darkest (198, 70, 0) a little darker still for light windows
        // (it measures only 4.1:1 on a card there), a light one for dark windows.
        return darkWindow ? QColor::fromRgb(255, 163, 72) : QColor::fromRgb(176, 62, 0);
    case TextRole::brand:
        // The brand green at another lightness, its hue and saturation kept: itself it
        // measures 3.9:1 on the light window and 2.1:1 on the dark tabs' pane.
        return darkWindow ? QColor::fromRgb(66, 215, 108) : QColor::fromRgb(23, 109, 48);
    case TextRole::gone:
        // The platform's red (224, 27, 36) reads on a light window but measures under 3:1 on
        // the dark ones: a lighter red there, a little darker one on light cards.
        return darkWindow ? QColor::fromRgb(255, 123, 114) : QColor::fromRgb(192, 28, 40);
    }
    return palette.color(QPalette::WindowText);
}

}  // namespace

QColor brandSymbolColor(const QPalette& palette) {
    return readableOn(brandGreen(), brandSurfacesOf(palette), kSymbolContrast);
}

QColor readableTextColor(TextRole role, const QPalette& palette) {
    return readableOn(startingShade(role, palette), brandSurfacesOf(palette), kTextContrastWithRoom);
}

}  // namespace fw
