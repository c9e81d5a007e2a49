/*
 * Decides the windowing platform from a snapshot of environment variables and command-line
 * switches, so the checks depend on nothing but the struct they are given.
 */
#include "shell/display_platform.h"

namespace fw {

DisplayEnvironment DisplayEnvironment::current(const QString& platformSwitch, const QString& displaySwitch) {
    return {qEnvironmentVariable("QT_QPA_PLATFORM"), qEnvironmentVariable("XDG_SESSION_TYPE"),
            qEnvironmentVariable("WAYLAND_DISPLAY"), qEnvironmentVariable("DISPLAY"), platformSwitch, displaySwitch};
}

namespace {

bool platformChosen(const DisplayEnvironment& environment) {
    return !environment.qpaPlatform.isEmpty() || !environment.platformSwitch.isEmpty();
}

}  // namespace

bool prefersXWayland(const DisplayEnvironment& environment) {
    if (platformChosen(environment)) return false;
    // Either sign of Wayland is enough, but an X display must be named too: with WAYLAND_DISPLAY
    // set and both DISPLAY and the switch empty, the answer is false.
    const bool wayland = environment.sessionType == QLatin1String("wayland") || !environment.waylandDisplay.isEmpty();
    return wayland && !environment.x11DisplayName().isEmpty();
}

bool hasDisplay(const DisplayEnvironment& environment) {
    return platformChosen(environment) || !environment.waylandDisplay.isEmpty() ||
           !environment.x11DisplayName().isEmpty();
}

}  // namespace fw
