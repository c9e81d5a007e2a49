/*
 * Turns logind's sleep signal on the system bus into woke(): the constructor subscribes, leaving
 * watching_ false when there is no bus, and the slot passes on only the report whose argument is
 * false.
 */
#include "platform/login1_wake_watcher.h"

#include <QDBusConnection>

namespace fw {

Login1WakeWatcher::Login1WakeWatcher(QObject* parent) : WakeWatcher(parent) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return;
    watching_ = bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                            SLOT(onPrepareForSleep(bool)));
}

void Login1WakeWatcher::onPrepareForSleep(bool goingToSleep) {
    if (!goingToSleep) emit woke();
}

}  // namespace fw
