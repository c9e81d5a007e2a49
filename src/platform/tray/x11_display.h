#pragma once
// The X display this process shows on, for the X11 connections of our own beside Qt's
// (the tray panel's watch of the pointer's buttons, the check for a compositing manager):
// they must reach the screen Qt reached, which Qt's "-display" switch chooses over
// DISPLAY.

#include <QByteArray>

namespace fw {

// Set once at start, before any window, from the parsed command line; empty: DISPLAY.
void useX11Display(const QByteArray& name);
// The name to connect to (empty: DISPLAY, as xcb_connect takes it).
QByteArray x11DisplayName();
// The screen number of that name ("host:1.2" is screen 2), 0 when it gives none.
int x11ScreenNumber();

}  // namespace fw
