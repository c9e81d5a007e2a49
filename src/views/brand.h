#pragma once
// The one brand colour, the accent of every window (sRGB 30, 142, 62), and the warning
// colour, whose shade the appearance chooses.

#include <QColor>

class QPalette;

namespace fw {

const QColor& brandGreen();

// The warning colour of failure lines: the platform's orange. Shown through
// `readableShade`, like any colour a view is given.
const QColor& warningOrange();

// The shade of a colour that reads on the palette's window: the warning orange darker on
// a light window and lighter on a dark one (at least 4.5:1 on the window and on the faint
// fills of cards); every other colour as it is.
QColor readableShade(const QColor& color, const QPalette& palette);

}  // namespace fw
