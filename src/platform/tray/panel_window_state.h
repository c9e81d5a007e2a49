#pragma once
// A panel that opens from the tray is no window of its own to the desktop: taskbars and
// pagers leave it out, as they do the panels of the desktop's own applets. And it opens
// at a click the tray's program took, not ours, yet must take the keyboard's focus.

class QWindow;

namespace fw {

// X11: puts _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER on the window, which
// must not be shown yet (a window manager reads the states when the window maps; Qt
// keeps the states it finds there when it shows the window). Elsewhere nothing.
void keepOffTaskbarAndPager(QWindow* window);

// X11: asks the window manager to give the shown window the focus, as of the display's
// time now. Qt's own request carries the time of the last event this process saw, older
// than the click on the icon that another program took, and a window manager that guards
// the focus refuses it. Elsewhere nothing.
void askFocusAsOfNow(QWindow* window);

}  // namespace fw
