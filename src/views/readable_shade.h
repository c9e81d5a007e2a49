#pragma once
// Shades of our colours that read on what they are drawn on: contrast as WCAG measures it,
// the surfaces of a palette that our texts and symbols lie on, and the shade of a colour
// (its hue and saturation kept) that reaches a ratio on all of them.

#include <QColor>

#include <vector>

class QPalette;

namespace fw {

// The ratio for text, and for symbols and large text.
inline constexpr double kTextContrast = 4.5;
inline constexpr double kSymbolContrast = 3.0;
// What colours of text aim at: the stems of small text rarely cover a whole pixel, so on
// screen their core is a little nearer the surface than the colour they are drawn in.
inline constexpr double kTextContrastWithRoom = 5.5;

// 1 (the same luminance) to 21 (black on white); the order does not matter.
double contrastRatio(const QColor& a, const QColor& b);

// What our texts and symbols are drawn on under this palette: the window, the sidebar's
// alternate base, the base of lists and fields, the faint fills of cards and rows (up to
// an eighth of the text colour over the window) and the pane of a tab widget as the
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
