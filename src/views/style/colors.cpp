/*
 * Fits colours to what they are drawn on or under, by contrast. Fitting ink to a palette first
 * collects its surfaces, including a tab pane painted into a small image, then moves the ink's
 * lightness in small steps until its weakest contrast over them reaches the ratio. Fitting a fill
 * runs the same search against a single ink. The pane and the palette's fitted shades are kept in
 * function statics keyed by the palette's cache key and the style, so a change of either gets a
 * fresh answer.
 */
#include "views/style/colors.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <cmath>
#include <optional>

namespace fw {

namespace {

// Undoes the sRGB transfer curve: the luminance weights hold for linear light only.
double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& color) {
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

double weakestOn(const QColor& ink, const std::vector<QColor>& surfaces) {
    // 21 is the highest ratio there is, so an empty list passes any reachable ratio.
    double weakest = 21;
    for (const QColor& surface : surfaces) weakest = std::min(weakest, contrastRatio(ink, surface));
    return weakest;
}

// The pane of a tab widget as the style paints it: styles tint it off the palette's own
// colours (Fusion lightens the button colour), so it is asked of the style itself. The
// last answer is kept: icons ask at every paint.
std::optional<QColor> tabPaneOf(const QPalette& palette) {
    // Only a QApplication has a widget style to ask; without one the surfaces go without a pane.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return std::nullopt;
    struct Answer {
        const QStyle* style = nullptr;
        qint64 palette = 0;
        QColor pane;
    };
    static Answer last;
    if (last.style == QApplication::style() && last.palette == palette.cacheKey()) return last.pane;
    QImage image(32, 32, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, and the style may leave some of them unpainted.
    image.fill(palette.color(QPalette::Window));
    {
        // Scoped so that the painter has finished before the centre pixel is read.
        QPainter painter(&image);
        QStyleOptionTabWidgetFrame option;
        option.rect = image.rect();
        option.palette = palette;
        option.state = QStyle::State_Enabled;
        QApplication::style()->drawPrimitive(QStyle::PE_FrameTabWidget, &option, &painter);
    }
    last = {QApplication::style(), palette.cacheKey(), image.pixelColor(image.rect().center())};
    return last.pane;
}

// `color` at another HSL lightness, its hue and saturation kept.
QColor atLightness(const QColor& color, double lightness) {
    const QColor hsl = color.toHsl();
    // Greys report hue -1; 0 serves as well, since their saturation is 0.
    const float hue = std::max(0.0f, hsl.hslHueF());
    return QColor::fromHslF(hue, hsl.hslSaturationF(), static_cast<float>(std::clamp(lightness, 0.0, 1.0)),
                            color.alphaF())
        .toRgb();
}

}  // namespace

QColor mixColors(const QColor& a, const QColor& b, double amountOfA) {
    return QColor::fromRgbF(static_cast<float>(a.redF() * amountOfA + b.redF() * (1 - amountOfA)),
                            static_cast<float>(a.greenF() * amountOfA + b.greenF() * (1 - amountOfA)),
                            static_cast<float>(a.blueF() * amountOfA + b.blueF() * (1 - amountOfA)));
}

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    // White on black gives 1.05 / 0.05 = 21; the 0.05 also keeps the divisor above zero.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor nearestShade(const QColor& color, bool lighter, const std::function<bool(const QColor&)>& holds) {
    if (holds(color)) return color;
    const double from = color.toHsl().lightnessF();
    const double step = lighter ? 0.005 : -0.005;
    // From 0.5 going lighter this tries 0.505, 0.510 and so on. The bounds work for either sign of
    // the step and stop about one step short of the end, which is returned below untested.
    for (double lightness = from + step; lightness >= -step && lightness <= 1 - step; lightness += step)
        if (const QColor shade = atLightness(color, lightness); holds(shade)) return shade;
    return atLightness(color, lighter ? 1 : 0);
}

std::vector<QColor> surfacesOf(const QPalette& palette) {
    const QColor window = palette.color(QPalette::Window);
    std::vector<QColor> surfaces{window, palette.color(QPalette::AlternateBase), palette.color(QPalette::Base),
                                 mixColors(palette.color(QPalette::WindowText), window, 0.06)};
    if (const std::optional<QColor> pane = tabPaneOf(palette)) surfaces.push_back(*pane);
    return surfaces;
}

QColor readableOn(const QColor& ink, const std::vector<QColor>& surfaces, double ratio) {
    // Towards whichever end reads better on the weakest surface: white over dark ones,
    // black over light ones.
    const bool lighter = weakestOn(Qt::white, surfaces) >= weakestOn(Qt::black, surfaces);
    return nearestShade(ink, lighter, [&](const QColor& shade) { return weakestOn(shade, surfaces) >= ratio; });
}

QColor readableOn(const QColor& ink, const QPalette& palette, double ratio) {
    // Icons ask at every paint: the answers for the palette in use are kept.
    struct Key {
        qint64 palette;
        // Part of the key because the pane among the surfaces is painted by the style.
        const QStyle* style;
        QRgb ink;
        double ratio;
        bool operator==(const Key&) const = default;
    };
    struct Answer {
        Key key;
        QColor shade;
    };
    static std::vector<Answer> kept;
    const auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    const Key key{palette.cacheKey(), application ? QApplication::style() : nullptr, ink.rgba(), ratio};
    for (const Answer& answer : kept)
        if (answer.key == key) return answer.shade;
    // Each new palette, ink or ratio adds an entry, so the whole list is dropped at 64 to bound
    // both memory and the linear search.
    if (kept.size() >= 64) kept.clear();
    kept.push_back({key, readableOn(ink, surfacesOf(palette), ratio)});
    return kept.back().shade;
}

QColor fillUnder(const QColor& ink, const QColor& fill, double ratio) {
    // White ink has 21 against black and 1 against white, so the fill goes darker; black ink turns
    // it the other way.
    const bool lighter = contrastRatio(ink, Qt::black) < contrastRatio(ink, Qt::white);
    return nearestShade(fill, lighter, [&](const QColor& shade) { return contrastRatio(ink, shade) >= ratio; });
}

}  // namespace fw
