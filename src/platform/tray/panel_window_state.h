#pragma once
// A panel that opens from the tray is no window of its own to the desktop: taskbars and
// pagers leave it out, as they do the panels of the desktop's own applets.

class QWindow;

namespace fw {

// X11: puts _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER on the window, which
// must not be shown yet (a window manager reads the states when the window maps; Qt
// keeps the states it finds there when it shows the window). Elsewhere nothing.
void keepOffTaskbarAndPager(QWindow* window);

}  // namespace fw
