#pragma once
// Contrast as WCAG measures it (relative luminance of sRGB colours, and the ratio of two),
// and the two colours a test reads off a rendered picture of a widget: its background and
// the ink drawn on it.

#include <QColor>
#include <QImage>
#include <QRect>

namespace fw::test {

double relativeLuminance(const QColor& color);
// 1 (the same luminance) to 21 (black on white); the order of the colours does not matter.
double contrastRatio(const QColor& a, const QColor& b);
// A translucent colour (a card's, a banner's fill) over an opaque one.
QColor over(const QColor& fill, const QColor& background);

// The colour that covers most of the area (all of the picture when the area is empty).
QColor dominantColor(const QImage& picture, const QRect& area = {});
// The pixel of the area that contrasts most with the background: the ink of a text or
// the colour of a line, at its solid middle rather than its smoothed edges.
QColor strongestAgainst(const QImage& picture, const QColor& background, const QRect& area = {});

}  // namespace fw::test
