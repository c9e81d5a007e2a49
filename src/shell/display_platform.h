#pragma once
// Which windowing platform Qt uses. On a Wayland session Ferrywell runs on XWayland unless
// the user chose a platform: there a client without keyboard focus may not set the
// clipboard (a link copied after a background send) and raising a window from another
// process needs an activation token that not every launcher passes on.

#include <QString>

namespace fw {

struct DisplayEnvironment {
    QString qpaPlatform;     // QT_QPA_PLATFORM
    QString sessionType;     // XDG_SESSION_TYPE
    QString waylandDisplay;
    QString x11Display;      // DISPLAY
    QString platformSwitch;  // the value of a "-platform" switch on the command line
    QString displaySwitch;   // the value of a "-display" switch: Qt's X11 platform goes by it over DISPLAY
    // The environment's variables, with the command line's platform and display switches.
    static DisplayEnvironment current(const QString& platformSwitch, const QString& displaySwitch);
    // The X display Qt connects to on X11: the switch's, else DISPLAY's.
    QString x11DisplayName() const { return displaySwitch.isEmpty() ? x11Display : displaySwitch; }
};

// True when Qt should be told "-platform xcb".
bool prefersXWayland(const DisplayEnvironment& environment);

// Whether a window system can be reached at all (a chosen platform counts, offscreen too).
bool hasDisplay(const DisplayEnvironment& environment);

}  // namespace fw
