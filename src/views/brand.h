#pragma once
// The one brand colour, the accent of every window (sRGB 30, 142, 62).

#include <QColor>

namespace fw {

const QColor& brandGreen();

// The warning colour of failure lines (the platform's orange).
const QColor& warningOrange();

}  // namespace fw
