#pragma once
// The one brand colour, the accent of every window (sRGB 30, 142, 62), and the colours of
// text by what it says: the brand's, the warning orange of failure lines and the red of
// what is gone, each in the shade that reads in the appearance shown.

#include <QColor>

class QPalette;

namespace fw {

// The brand colour itself: fills (prominent buttons, highlights), symbols, borders.
const QColor& brandGreen();

// What a coloured text says. Its colour is the role's, in the shade the appearance needs,
// chosen by the role rather than by comparing colour values.
enum class TextRole { warning, brand, gone };

// The role's colour in the shade that reads on the palette's window and on the faint fills
// drawn on it (cards, rows under the pointer, the settings tabs' pane): darker on a light
// window and lighter on a dark one, at least 4.5:1 on each of them.
QColor readableTextColor(TextRole role, const QPalette& palette);

}  // namespace fw
