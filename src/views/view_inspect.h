#pragma once
// What a view shows, read back from its widgets: the texts of its labels and the titles
// (or, for icon-only buttons, the tooltips) of its buttons, in layout order. Used by the
// views' own accessors for tests and screenshots.

#include <QStringList>

class QAbstractButton;
class QWidget;

namespace fw {

QStringList shownTexts(const QWidget* root);
QStringList shownButtonTitles(const QWidget* root);
QAbstractButton* findShownButton(const QWidget* root, const QString& titleOrTooltip);

}  // namespace fw
