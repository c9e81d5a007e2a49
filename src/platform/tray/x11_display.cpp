/*
 * Keeps the chosen display name in one place and derives from it both the screen number and
 * separate xcb connections. An empty name is passed to xcb as null, which makes it read DISPLAY.
 */
#include "platform/tray/x11_display.h"

#include <cstdlib>
#include <xcb/xcb.h>

namespace fw {

namespace {

QByteArray& chosenDisplay() {
    static QByteArray name;
    return name;
}

}  // namespace

void useX11Display(const QByteArray& name) { chosenDisplay() = name; }

QByteArray x11DisplayName() { return chosenDisplay(); }

int x11ScreenNumber() {
    const QByteArray name = x11DisplayName();
    char* host = nullptr;
    int display = 0;
    int screen = 0;
    // A result of 0 means the name could not be parsed; host then stays null, which free accepts.
    if (xcb_parse_display(name.isEmpty() ? nullptr : name.constData(), &host, &display, &screen) == 0) screen = 0;
    std::free(host);
    return screen;
}

OwnX11Connection::OwnX11Connection() {
    const QByteArray display = x11DisplayName();
    int screenNumber = 0;
    xcb_ = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenNumber);
    // root_ stays XCB_WINDOW_NONE here, so the object tests false.
    if (!xcb_ || xcb_connection_has_error(xcb_)) return;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(xcb_));
    // Roots are reached only by stepping: screen 2 takes two steps, and rem stops the walk at the
    // end.
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    if (screens.rem) root_ = screens.data->root;
}

OwnX11Connection::~OwnX11Connection() {
    // xcb_connect returns a connection object even when it fails: it is freed all the same.
    if (xcb_) xcb_disconnect(xcb_);
}

}  // namespace fw
