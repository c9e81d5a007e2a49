#pragma once
// The text styles, colours and small helpers every view uses, so that sizes and
// secondary colours read the same everywhere. Text styles scale from the system font:
// body is the system font itself, the others keep their usual ratios to it.

#include "views/style/brand.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QLabel;
class QWidget;
class QAbstractButton;
class QPushButton;

namespace fw {

enum class TextStyle { largeTitle, title, title2, title3, headline, body, callout, subheadline, footnote, caption, caption2 };

// The font of a text style at a weight (headline is semibold unless told otherwise).
QFont styleFont(TextStyle style, std::optional<QFont::Weight> weight = std::nullopt);
// The system font at a size in device-independent pixels (macOS-like point sizes).
QFont systemFontOfSize(double size, QFont::Weight weight = QFont::Normal);
// Monospaced digits (tabular figures) and a monospaced family.
QFont withMonospacedDigits(QFont font);
QFont monospacedFont(const QFont& like);

// The palette's text colour, and its secondary (dimmed) form.
QColor primaryColor(const QPalette& palette);
QColor secondaryColor(const QPalette& palette);
// The primary colour at an opacity (the fills of cards, banners, zones).
QColor primaryAt(const QPalette& palette, double opacity);

// Runs apply now and again whenever the palette the widget inherits changes (a switch of
// appearance while it is shown): for colours a widget takes from the palette and keeps,
// its own palette roles and pixmaps drawn in a palette colour. One follower per purpose;
// a second call with the same purpose replaces the first.
void followPalette(QWidget* widget, const char* purpose, std::function<void(QWidget*)> apply);

// Gives a label a text style and optionally a colour (kept across palette changes): a
// role's, in the shade of the appearance shown (picked again when it switches), or one
// fixed colour.
void setTextStyle(QWidget* widget, TextStyle style, std::optional<QFont::Weight> weight = std::nullopt);
void setTextColor(QWidget* widget, TextRole role);
void setTextColor(QWidget* widget, const QColor& color);
void setSecondary(QWidget* widget);

// Shows a symbol as a label's pixmap, size × size, in the colour of the text it stands
// for or, without a role, in the secondary text colour of the current appearance (drawn
// again when it switches).
void setSymbolPixmap(QLabel* label, const QString& symbol, int size, std::optional<TextRole> role = std::nullopt);
// The same in the brand colour, in the shade a symbol needs on the current palette.
void setBrandSymbolPixmap(QLabel* label, const QString& symbol, int size);

// Label helpers: a label that elides its text in the middle on one line, and one that
// wraps and centres.
QLabel* makeLabel(const QString& text, TextStyle style, QWidget* parent = nullptr);

// The "bordered prominent" look: a push button filled with the brand colour (its shade
// that white reads on), its title and symbol white (set the symbol before).
void makeProminent(QAbstractButton* button);
// At least this much room on either side of a push button's title (and symbol), like the
// room the platform's minimum width gives a short title: a long title would otherwise
// sit almost on the bezel next to roomy short ones. Set the font and title first.
void padSides(QPushButton* button, int padding = 14);

// Reserves the width of a button's widest title, so that a row does not move when the
// title changes (a "Copied" mark in place of "Copy link").
void reserveWidthFor(QPushButton* button, const QStringList& titles);

// An icon-only, borderless button with its tooltip and accessible name.
void makeIconButton(QAbstractButton* button, const QString& symbol, const QString& tooltip, int iconSize = 16,
                    std::optional<QColor> tint = std::nullopt);

}  // namespace fw
