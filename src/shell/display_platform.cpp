#include "shell/display_platform.h"

namespace fw {

DisplayEnvironment DisplayEnvironment::current() {
    return {qEnvironmentVariable("QT_QPA_PLATFORM"), qEnvironmentVariable("XDG_SESSION_TYPE"),
            qEnvironmentVariable("WAYLAND_DISPLAY"), qEnvironmentVariable("DISPLAY")};
}

bool prefersXWayland(const DisplayEnvironment& environment, const std::vector<std::string>& args) {
    if (!environment.qpaPlatform.isEmpty()) return false;
    for (const std::string& arg : args)
        if (arg == "-platform" || arg == "--platform" || arg.rfind("-platform=", 0) == 0) return false;
    const bool wayland = environment.sessionType == QLatin1String("wayland") || !environment.waylandDisplay.isEmpty();
    return wayland && !environment.x11Display.isEmpty();
}

bool hasDisplay(const DisplayEnvironment& environment) {
    return !environment.qpaPlatform.isEmpty() || !environment.waylandDisplay.isEmpty() ||
           !environment.x11Display.isEmpty();
}

}  // namespace fw
