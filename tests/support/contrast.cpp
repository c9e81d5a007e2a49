/*
 * Computes WCAG contrast from linearised sRGB channels and picks colours out of a rendered picture
 * with it. dominantColor finds the background by counting pixels, and its result can be given to
 * strongestAgainst, which looks for the pixel with the highest contrastRatio to it. Both go
 * through within(), so an empty area means the whole picture and an area over the edge is cut to
 * it.
 */
#include "support/contrast.h"

#include <QHash>

#include <cmath>

namespace fw::test {

namespace {

double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

QRect within(const QImage& picture, const QRect& area) {
    return area.isEmpty() ? picture.rect() : area.intersected(picture.rect());
}

}  // namespace

double relativeLuminance(const QColor& color) {
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    // The 0.05 keeps the divisor above zero for black: white on black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Mixes each channel by the fill's alpha: white at 0.25 over black gives 0.25. The result is
// opaque, since the background's own alpha is not looked at.
QColor over(const QColor& fill, const QColor& background) {
    const double a = fill.alphaF();
    return QColor::fromRgbF(static_cast<float>(fill.redF() * a + background.redF() * (1 - a)),
                            static_cast<float>(fill.greenF() * a + background.greenF() * (1 - a)),
                            static_cast<float>(fill.blueF() * a + background.blueF() * (1 - a)));
}

QColor dominantColor(const QImage& picture, const QRect& area) {
    const QRect box = within(picture, area);
    QHash<QRgb, int> counts;
    // Stays 0, which fromRgb turns into black, when the area lies wholly outside the picture.
    QRgb best = 0;
    int bestCount = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            // With alpha forced to full, pixels that differ only in alpha count as one colour.
            const QRgb pixel = picture.pixel(x, y) | 0xff000000u;
            const int count = ++counts[pixel];
            if (count > bestCount) {
                best = pixel;
                bestCount = count;
            }
        }
    return QColor::fromRgb(best);
}

QColor strongestAgainst(const QImage& picture, const QColor& background, const QRect& area) {
    const QRect box = within(picture, area);
    QColor strongest = background;
    // 1.0 is the ratio of equal luminances, so a picture with nothing but background gives the
    // background back.
    double most = 1.0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor pixel = QColor::fromRgb(picture.pixel(x, y) | 0xff000000u);
            if (const double ratio = contrastRatio(pixel, background); ratio > most) {
                most = ratio;
                strongest = pixel;
            }
        }
    return strongest;
}

}  // namespace fw::test
