#pragma once
// The window's default and cancel keys, the way a desktop dialog has them: Return presses
// the screen's default button and Escape its cancel button from anywhere in the window,
// but a focused text field that has a use of its own for the key gets it first (a
// multi-line field takes Return as a new line, a field with its own Return action runs
// that action).

#include <QKeySequence>

#include <functional>

class QAbstractButton;
class QWidget;

namespace fw {

// Return and Enter press `button` (when it is visible and enabled) while `scope` is shown.
void bindDefaultKey(QWidget* scope, QAbstractButton* button);
// Escape presses `button` (when it is visible and enabled) while `scope` is shown.
void bindCancelKey(QWidget* scope, QAbstractButton* button);

// The field receives Return and Enter itself: a window-wide default key never takes them
// from it while it has the focus.
void keepReturnKey(QWidget* field);
// The same, and Return or Enter runs `action` (the key goes no further).
void onReturnKey(QWidget* field, std::function<void()> action);

}  // namespace fw
