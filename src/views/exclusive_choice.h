#pragma once
// A row of checkable buttons of which exactly one is chosen (a segmented control), told to
// assistive tools as what it is: a named group of radio buttons. Qt reports a checkable
// push button as a check box, and only its auto-exclusive buttons as radio buttons; but
// auto-exclusive buttons take Tab from every button of the row except the one last
// focused, and the row's owner keeps them exclusive itself so that Tab reaches each one.

class QAbstractButton;
class QString;
class QWidget;

namespace fw {

// The group that holds the choices, under this name.
void makeChoiceGroup(QWidget* group, const QString& name);
// One of the group's choices: a radio button with the button's text as its name.
void makeExclusiveChoice(QAbstractButton* button);

}  // namespace fw
