#pragma once
// Icons by the symbol names the views use ("paperplane", "xmark.circle.fill", ...). One
// table maps each name to a freedesktop icon-theme name; the theme is the platform's, with
// Adwaita as the fallback theme; a few symbols without a fitting theme icon are bundled
// SVGs of our own. Symbolic icons can be drawn in a tint colour.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace fw {

// The icon of a symbol name; a null icon for a name the table does not know.
QIcon symbolIcon(const QString& symbolName);

// The icon drawn in one colour (the symbol's shape filled with tint), for every size and
// device-pixel ratio it is asked for.
QIcon tintedSymbolIcon(const QString& symbolName, const QColor& tint);
// The same, in another tint while it is drawn selected (on a selected row).
QIcon tintedSymbolIcon(const QString& symbolName, const QColor& tint, const QColor& selectedTint);
// Drawn in the current palette's text colour, or its dimmed secondary form, read at
// every paint so that a theme switch recolours it.
QIcon primarySymbolIcon(const QString& symbolName);
QIcon secondarySymbolIcon(const QString& symbolName);

// One rendering of a tinted symbol: size × size device-independent pixels at the given
// device-pixel ratio.
QPixmap symbolPixmap(const QString& symbolName, int size, const QColor& tint, qreal devicePixelRatio = 1.0);

// The theme name (or bundled resource path) a symbol maps to; empty when unknown.
QString symbolThemeName(const QString& symbolName);

// Makes Adwaita the fallback theme and the bundled symbols findable; called once at start
// (the views call it themselves on first use).
void installIconThemeFallback();

}  // namespace fw
