#pragma once
// Qt makes a window active when the window system gives it the keyboard, except while a
// popup is open: then it takes the news for a late event and drops it. A modal dialog that
// closes with a popup of its own still open (the file dialog's completion list under its
// name field, gone only with the dialog) can see the window system hand the keyboard back
// to the window under it before that popup goes: that change is dropped, and nothing
// brings it back. The window then has the keyboard (its keys arrive, a window-wide Return
// still presses its default button) while Qt holds it inactive: setFocus only notes the
// control for later, so Tab moves nothing that is shown or announced, and no ring is drawn.
// The accessibility bridge with a listener makes closing slow enough for exactly that order.

class QWidget;

namespace fw {

// Makes `window` active again whenever the window system's keyboard window is its own and
// Qt dropped the change for a popup, once the last popup has gone.
void keepActiveWithTheKeyboard(QWidget* window);

}  // namespace fw
