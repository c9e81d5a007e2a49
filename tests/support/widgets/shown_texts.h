#pragma once
// Every text a widget tree shows or tells an assistive tool, found by walking the tree
// whole (hidden children too): what a test of wording or of names reads instead of
// picking labels one by one.

#include <QString>
#include <QStringList>

class QWidget;

namespace fw::test {

struct ShownTexts {
    // Drawn as the widget's own line: a label as drawn (markup as its text) and a
    // shortened label's whole text, button and group titles, placeholders, the items of
    // combo boxes, tab bars, lists and menus.
    QStringList drawn;
    // Told around it: tooltips, accessible names and descriptions, window titles, status
    // tips and What's This.
    QStringList told;

    QStringList all() const { return drawn + told; }
};

// Empty texts are left out.
ShownTexts shownTexts(const QWidget& root);

}  // namespace fw::test
