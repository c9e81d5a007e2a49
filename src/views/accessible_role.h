#pragma once
// The role an assistive tool hears for a widget, where its class gives the wrong one: a
// plain QWidget that is a window reads as a "filler" to a screen reader, a card that
// groups related controls as an unnamed "frame".

#include <QAccessible>

class QWidget;

namespace fw {

// From now on the widget is reported with this role (and, when given, this name).
void setAccessibleRole(QWidget* widget, QAccessible::Role role, const QString& name = {});

}  // namespace fw
