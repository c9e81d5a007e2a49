#pragma once
// The colour rules of every view: mixing, contrast as WCAG measures it, the surfaces of a
// palette that our texts and symbols lie on, and the one search for a shade of a colour
// (its hue and saturation kept) that a test holds for, by which texts, symbols, rings and
// fills are fitted to what they are drawn on or under.

#include <QColor>

#include <functional>
#include <vector>

class QPalette;

namespace fw {

// The ratio for text, and for symbols and large text.
inline constexpr double kTextContrast = 4.5;
inline constexpr double kSymbolContrast = 3.0;
// What colours of text aim at: the stems of small text rarely cover a whole pixel, so on
// screen their core is a little nearer the surface than the colour they are drawn in.
inline constexpr double kTextContrastWithRoom = 5.5;

// `amountOfA` of a and the rest of b, channel by channel.
QColor mixColors(const QColor& a, const QColor& b, double amountOfA);

// 1 (the same luminance) to 21 (black on white); the order does not matter.
double contrastRatio(const QColor& a, const QColor& b);

// The shade of `color` nearest to its own lightness, going one way (lighter or darker),
// for which `holds` is true: `color` itself when it holds already, the end of that way
// (white or black) when no shade does.
QColor nearestShade(const QColor& color, bool lighter, const std::function<bool(const QColor&)>& holds);

// What our texts and symbols are drawn on under this palette: the window, the sidebar's
// alternate base, the base of lists and fields, the faint fills of cards and rows (up to
// 6 % of the text colour over the window) and the pane of a tab widget as the
// application's style paints it.
std::vector<QColor> surfacesOf(const QPalette& palette);

// `ink` at the lightness nearest to its own that reaches `ratio` on every surface: lighter
// over dark surfaces, darker over light ones. `ink` itself when it reads already.
QColor readableOn(const QColor& ink, const std::vector<QColor>& surfaces, double ratio);
QColor readableOn(const QColor& ink, const QPalette& palette, double ratio);

// `fill` at the lightness nearest to its own on which `ink` reaches `ratio`: darker under
// light ink, lighter under dark ink.
QColor fillUnder(const QColor& ink, const QColor& fill, double ratio);

}  // namespace fw
