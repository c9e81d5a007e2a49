/*
 * Broadcasts the badge count as a session bus signal, so no reply is awaited and without a bus the
 * call does nothing.
 */
#include "platform/unity_launcher_badge.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace fw {

void UnityLauncherBadge::setCount(int count) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage update = QDBusMessage::createSignal(QStringLiteral("/com/quorvex/ferrywell/desktop/LauncherEntry"),
                                                     QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                     QStringLiteral("Update"));
    QVariantMap properties;
    // The count is sent as a 64-bit integer, and a negative one as 0.
    properties.insert(QStringLiteral("count"), qint64(std::max(count, 0)));
    // Zero hides the badge: 3 gives 3 and true, 0 gives 0 and false.
    properties.insert(QStringLiteral("count-visible"), count > 0);
    update << QString::fromLatin1(launcherAppURI) << properties;
    bus.send(update);
}

}  // namespace fw
