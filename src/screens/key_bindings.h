#pragma once
// The window's default and cancel keys, the way a desktop dialog has them: Return presses
// the shown screen's default button and Escape its cancel button, but only when nothing
// else used the key. An open list or menu is a window of its own and keeps its keys; a
// focused text field that has a use for the key gets it first (a multi-line field takes
// Return as a new line, a field with its own Return action runs that action); a focused
// button takes Return as a press of itself.
//
// No key here is a shortcut: the keys travel as key presses from the focused widget up to
// the window, and the window's last look at them decides. So they never clash with a
// shortcut, and a popup that closes on the key cannot pass it on to the window.

#include <functional>

class QAbstractButton;
class QWidget;

namespace fw {

// Return on a focused button of `window` presses it, and the keys bound below reach their
// buttons there. A scope's window gets this when the scope shows; a window whose buttons
// take Return before any scope of it has shown asks for it itself.
void handleWindowKeys(QWidget* window);

// Return and Enter press `button` (when it is visible and enabled) while `scope` is shown.
void bindDefaultKey(QWidget* scope, QAbstractButton* button);
// Escape presses `button` (when it is visible and enabled) while `scope` is shown.
void bindCancelKey(QWidget* scope, QAbstractButton* button);

// Return or Enter in `field` runs `action`, and the key goes no further.
void onReturnKey(QWidget* field, std::function<void()> action);

}  // namespace fw
