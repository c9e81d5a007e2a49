/*
 * Assembles the desktop services into one Platform. A token store whose lookup was started early
 * waits in a static slot until the next desktop() call takes it; without one, that call makes a
 * fresh store. The settings object is shared with the notifications, so both see the same values.
 */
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

#include <memory>
#include <utility>

namespace fw {

namespace {

// The store whose first lookup readTokenAhead started, until desktop() takes it.
std::shared_ptr<SecretTokenStore>& storeReadAhead() {
    static std::shared_ptr<SecretTokenStore> store;
    return store;
}

}  // namespace

void Platform::readTokenAhead() {
    auto store = std::make_shared<SecretTokenStore>();
    store->readAhead();
    storeReadAhead() = std::move(store);
}

Platform Platform::desktop() {
    auto settings = std::make_shared<Settings>();
    // Taking the store empties the slot, so a second desktop() call gets a store of its own and
    // the static does not keep this one alive until exit.
    std::shared_ptr<SecretTokenStore> tokens = std::exchange(storeReadAhead(), nullptr);
    if (!tokens) tokens = std::make_shared<SecretTokenStore>();
    return Platform{settings,
                    std::move(tokens),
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
