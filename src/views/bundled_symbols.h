#pragma once
// The few symbols no freedesktop theme icon fits, drawn by us as monochrome SVGs (black
// on transparent; they are tinted when drawn).

#include <QByteArray>
#include <QString>

namespace fw {

// The SVG of a bundled symbol; empty when the name is not one of ours.
QByteArray bundledSymbolSVG(const QString& name);

}  // namespace fw
