#pragma once
// The Tab stops of a window in reading order: the order its layouts show the widgets in
// (rows top to bottom, cells left to right, columns left to right), whatever order the
// widgets were made in. Rows that come and go (staged items, jobs, history) are made
// long after their neighbours, so the order they were made in is not the order a person
// reads them in.

#include <Qt>

#include <vector>

class QWidget;

namespace fw {

// The shown, enabled widgets under `root` that Tab stops on, in reading order. Windows
// of their own (dialogs, popups) are not part of it.
std::vector<QWidget*> tabStopsInReadingOrder(QWidget* root);

// The Tab stop of `window` that holds `focus` (the focus may sit inside it, as in a combo
// box's field); null when no shown stop holds it.
QWidget* tabStopHolding(QWidget* window, QWidget* focus);

// Gives `stop` the focus and scrolls it into view in every scroll area around it (their
// own setFocus does not).
void focusAndReveal(QWidget* stop, Qt::FocusReason reason);

// Moves the focus to the next (or previous) Tab stop of `window` after the stop that holds
// its focus, round at the ends. False, moving nothing, when no shown stop holds the focus.
bool focusNextInReadingOrder(QWidget* window, bool next);

}  // namespace fw
