#pragma once
// Whether the desktop composites windows, so that a window's transparent pixels show what
// lies behind it. Without a compositing manager (a bare X11 session, some window managers
// such as openbox alone) they show as black: a window with rounded corners must then draw
// square ones.

namespace fw {

// X11: a compositing manager owns the selection "_NET_WM_CM_S" + the screen's number.
// Wayland compositors always composite; other platforms (offscreen) draw into images that
// keep their transparency. Asked anew at every call: a compositor may start or stop.
bool compositingManagerRunning();

}  // namespace fw
