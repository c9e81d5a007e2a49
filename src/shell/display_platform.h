#pragma once
// Which windowing platform Qt uses. On a Wayland session Ferrywell runs on XWayland unless
// the user chose a platform: there a client without keyboard focus may not set the
// clipboard (a link copied after a background send) and raising a window from another
// process needs an activation token that not every launcher passes on.

#include <QString>

#include <string>
#include <vector>

namespace fw {

struct DisplayEnvironment {
    QString qpaPlatform;   // QT_QPA_PLATFORM
    QString sessionType;   // XDG_SESSION_TYPE
    QString waylandDisplay;
    QString x11Display;    // DISPLAY
    static DisplayEnvironment current();
};

// True when Qt should be told "-platform xcb".
bool prefersXWayland(const DisplayEnvironment& environment, const std::vector<std::string>& args);

// Whether a window system can be reached at all (a chosen platform counts, offscreen too).
bool hasDisplay(const DisplayEnvironment& environment);

}  // namespace fw
