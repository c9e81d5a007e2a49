#pragma once
// A row of checkable buttons of which exactly one is chosen (a segmented control), told to
// assistive tools as what it is: a named group of radio buttons, and driven from the
// keyboard as one: the chosen button is the group's one Tab stop, and the arrow keys
// choose the next or the previous button (in the row's direction) and move the focus with
// it. Qt reports a checkable push button as a check box and lets its arrows move the focus
// without choosing; its auto-exclusive buttons leave the Tab stop on the button last
// focused, not on the one chosen. The row's owner keeps the buttons exclusive itself.

class QAbstractButton;
class QString;
class QWidget;

namespace fw {

// The group that holds the choices, under this name.
void makeChoiceGroup(QWidget* group, const QString& name);
// One of the choices of the group that is its parent, after those made before it: a radio
// button with the button's text as its name. A click chooses it without taking the focus.
void makeExclusiveChoice(QAbstractButton* button);

}  // namespace fw
