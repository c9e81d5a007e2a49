#pragma once
// The one brand colour, the accent of every window (sRGB 30, 142, 62), and the colours of
// text by what it says: the brand's, the warning orange of failure lines and the red of
// what is gone, each in the shade that reads in the appearance shown.

#include <QColor>

class QPalette;

namespace fw {

// The brand colour itself: borders, and where it reads, symbols.
const QColor& brandGreen();

// The brand colour as a fill under white titles and symbols (prominent buttons, the
// selection): its hue, dark enough that white reads on it at 4.5:1 with room.
const QColor& brandFill();

// How much of the brand colour the faint brand boxes and banners lay over the window.
inline constexpr double kBrandTint = 0.1;

// The brand colour for a symbol: itself where it reaches 3:1 on the palette's surfaces,
// else the nearest shade that does.
QColor brandSymbolColor(const QPalette& palette);

// What a coloured text says. Its colour is the role's, in the shade the appearance needs,
// chosen by the role rather than by comparing colour values.
enum class TextRole { warning, brand, gone };

// The role's colour in the shade that reads on every surface of the palette (its window,
// sidebar, lists, the faint fills of cards and rows, the settings tabs' pane): darker on a
// light window and lighter on a dark one, at least 4.5:1 on each of them.
QColor readableTextColor(TextRole role, const QPalette& palette);

}  // namespace fw
