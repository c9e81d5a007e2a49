#include "platform/autostart_login_item.h"
#include "platform/desktop_notifications.h"
#include "platform/desktop_services.h"
#include "platform/desktop_url_opener.h"
#include "platform/login1_wake_watcher.h"
#include "platform/qt_app_activity.h"
#include "platform/qt_clipboard.h"
#include "platform/qt_clock.h"
#include "platform/secret_token_store.h"
#include "platform/settings.h"
#include "platform/unity_launcher_badge.h"

namespace fw {

Platform Platform::desktop() {
    auto settings = std::make_shared<Settings>();
    return Platform{settings,
                    std::make_shared<SecretTokenStore>(),
                    std::make_shared<DesktopNotifications>(settings),
                    std::make_shared<QtClipboard>(),
                    std::make_shared<AutostartLoginItem>(),
                    std::make_shared<UnityLauncherBadge>(),
                    std::make_shared<Login1WakeWatcher>(),
                    std::make_shared<QtAppActivity>(),
                    std::make_shared<DesktopUrlOpener>(),
                    std::make_shared<QtClock>()};
}

}  // namespace fw
