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
    if (xcb_parse_display(name.isEmpty() ? nullptr : name.constData(), &host, &display, &screen) == 0) screen = 0;
    std::free(host);
    return screen;
}

}  // namespace fw
