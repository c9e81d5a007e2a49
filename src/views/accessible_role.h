#pragma once
// The role an assistive tool hears for a widget, where its class gives the wrong one: a
// plain QWidget that is a window reads as a "filler" to a screen reader, a card that
// groups related controls as an unnamed "frame".

#include <QAccessible>

class QWidget;

namespace fw {

// From now on the widget is reported with this role (and, when given, this name).
void setAccessibleRole(QWidget* widget, QAccessible::Role role, const QString& name = {});

// Qt keeps the first interface it made for an object (a text set while an assistive tool
// listens makes one): one made before a factory of ours could answer for the widget, with
// another role than the one wanted, is dropped, so that the next one asked for is ours.
void forgetEarlierInterface(QWidget* widget, QAccessible::Role wanted);

}  // namespace fw
