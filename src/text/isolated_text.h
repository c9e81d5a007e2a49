#pragma once
// Text from outside (a name, a device) placed inside a sentence of ours. Inside a first
// strong isolate … pop directional isolate the text keeps its own direction, and the
// parts around it (" · ", a size, a code) keep their order and place whatever script it
// is written in: "تقرير.pdf · 59 KB" otherwise reads from the right, size first.
//
// Qt lays a label out in the interface's direction; a notification server or another
// toolkit's menu takes a line's direction from its first strong character instead. A line
// for such a reader starts with the mark of the interface's direction. The direction is
// the caller's to give (QGuiApplication::layoutDirection(), which "-reverse" turns): this
// library stands below Qt Gui.

#include <QChar>
#include <QString>
#include <Qt>

namespace fw {

// FSI + text + PDI.
QString isolated(const QString& text);

// One line of our own words around one name from outside ("15 files · 1.9 MB · sent as
// <name>", "from <device> · 2 KB"), the name isolated inside it. A line without a name
// (none: "Preparing…") has no isolate.
struct LineAroundName {
    QString before, name, after;

    QString text() const { return withName(name); }
    // The same line with another form of its name in the isolate (a shortened one).
    QString withName(const QString& shown) const;
};

// The invisible mark of a direction: left-to-right mark, or right-to-left mark for
// Qt::RightToLeft.
QChar directionMark(Qt::LayoutDirection direction);

// The line as a reader that goes by its first strong character should lay it out: in
// the given direction, whatever the name at its start is written in.
QString inDirection(Qt::LayoutDirection direction, const QString& line);

}  // namespace fw
