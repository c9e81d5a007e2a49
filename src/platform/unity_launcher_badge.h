#pragma once
// The launcher's count badge through the com.canonical.Unity.LauncherEntry signal, which
// docks and panels (Dash to Dock, Plasma's task manager, Plank) listen to.

#include "platform/desktop_services.h"

namespace fw {

inline constexpr const char* launcherAppURI = "application://com.quorvex.ferrywell.desktop.desktop";

class UnityLauncherBadge : public LauncherBadge {
public:
    void setCount(int count) override;
};

}  // namespace fw
