/*
 * Adds invisible Unicode direction characters, which count towards the string's size.
 */
#include "text/isolated_text.h"

namespace fw {

QString isolated(const QString& text) { return QChar(0x2068) + text + QChar(0x2069); }

QString LineAroundName::withName(const QString& shown) const {
    // The test is on name, so an empty shown still gets its isolate.
    return name.isEmpty() ? before + after : before + isolated(shown) + after;
}

QChar directionMark(Qt::LayoutDirection direction) {
    return direction == Qt::RightToLeft ? QChar(0x200F) : QChar(0x200E);
}

QString inDirection(Qt::LayoutDirection direction, const QString& line) { return directionMark(direction) + line; }

}  // namespace fw
