#pragma once
// The X display this process shows on, for the X11 connections of our own beside Qt's
// (the tray panel's watch of the pointer's buttons, the check for a compositing manager):
// they must reach the screen Qt reached, which Qt's "-display" switch chooses over
// DISPLAY.

#include <QByteArray>

#include <xcb/xcb.h>

namespace fw {

// Set once at start, before any window, from the parsed command line; empty: DISPLAY.
void useX11Display(const QByteArray& name);
// The name to connect to (empty: DISPLAY, as xcb_connect takes it).
QByteArray x11DisplayName();
// The screen number of that name ("host:1.2" is screen 2), 0 when it gives none.
int x11ScreenNumber();

// A connection of our own to that display, beside Qt's (whose events are Qt's), with the
// root window of its screen; closed with the object. False when the display is out of reach.
class OwnX11Connection {
public:
    OwnX11Connection();
    ~OwnX11Connection();
    OwnX11Connection(const OwnX11Connection&) = delete;
    OwnX11Connection& operator=(const OwnX11Connection&) = delete;

    explicit operator bool() const { return root_ != XCB_WINDOW_NONE; }
    xcb_connection_t* xcb() const { return xcb_; }
    xcb_window_t root() const { return root_; }

private:
    xcb_connection_t* xcb_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
};

}  // namespace fw
