#pragma once
// What the mouse may change without meaning to, and what Return does, for every window of
// the application (main window, Settings, the tray panel, sheets and dialogs alike):
// - a push button takes the keyboard focus by Tab only, so a click leaves the focus where
//   it was and a later Return is the window's Return, not a second press of that button;
// - a picker changes with the wheel only while it has the keyboard focus; otherwise the
//   wheel goes on to what holds it, so turning it over a form scrolls the form;
// - Return or Enter on a focused button presses it, as Space does (a button with a menu
//   opens it), as desktop buttons do; check boxes and radio buttons keep Space alone. A
//   dialog's own default button is only Return's when the focus is on no button.
// Installed once, before the first window is built.

class QKeyEvent;
class QWidget;

namespace fw {

void installInputPolicy();

// Presses `focus` for `key` when the key is Return or Enter and `focus` is a button that
// takes them (visible and enabled); true when it did. The rule above, for a window that
// handles its keys itself where the policy is not installed.
bool pressButtonOnReturn(QWidget* focus, const QKeyEvent* key);

}  // namespace fw
