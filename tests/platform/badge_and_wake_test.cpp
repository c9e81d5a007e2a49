// The launcher badge's signal and the wake watcher on a fake logind.

#include "platform/login1_wake_watcher.h"
#include "platform/unity_launcher_badge.h"

#include "support/desktop_peer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace fw {
namespace {

// Receives the launcher's Update signal as a dock does.
class DockListener : public QObject {
    Q_OBJECT
public:
    // Empty service and path names match the signal from any sender and any object. The slot's
    // parameter types must fit the signal's arguments, or Qt does not deliver it. The result is
    // kept in a field because a constructor can't return it.
    explicit DockListener(QDBusConnection bus) : bus_(bus) {
        connected = bus_.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                 QStringLiteral("Update"), this, SLOT(onUpdate(QString, QVariantMap)));
    }
    bool connected = false;
signals:
    void updated(const QString& appURI, const QVariantMap& properties);
private slots:
    // Passes the D-Bus signal on as a Qt signal, which QSignalSpy can record.
    void onUpdate(const QString& appURI, const QVariantMap& properties) { emit updated(appURI, properties); }

private:
    // A QDBusConnection is a handle: this copy shares the connection it was made from.
    QDBusConnection bus_;
};

TEST(LauncherBadge, CountsAreSentForOurDesktopEntry) {
    if (!test::inPrivateSession()) GTEST_SKIP() << "needs scripts/with-session-bus.sh";
    // A connection of its own under the name "dock", by which it is looked up below and closed at
    // the end.
    DockListener dock(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("dock")));
    ASSERT_TRUE(dock.connected);
    QSignalSpy updates(&dock, &DockListener::updated);
    // The match rule is in place once a round trip on the dock's connection is done.
    QDBusConnection(QStringLiteral("dock")).interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));

    UnityLauncherBadge badge;
    badge.setCount(3);
    badge.setCount(0);
    // One wait() may return after the first signal, so the loop goes on until both are in. After
    // 10 s without a signal it gives up, and the count below reports it.
    while (updates.count() < 2 && updates.wait(10000)) {
    }
    ASSERT_EQ(updates.count(), 2);
    EXPECT_EQ(updates.at(0).at(0).toString(), QStringLiteral("application://com.quorvex.ferrywell.desktop.desktop"));
    const QVariantMap shown = updates.at(0).at(1).toMap();
    // The type is checked apart from the value, because toLongLong() would also convert a 32-bit
    // number and hide a wrong type on the bus.
    EXPECT_EQ(shown.value(QStringLiteral("count")).metaType(), QMetaType::fromType<qlonglong>());
    EXPECT_EQ(shown.value(QStringLiteral("count")).toLongLong(), 3);
    EXPECT_EQ(shown.value(QStringLiteral("count-visible")).toBool(), true);
    const QVariantMap hidden = updates.at(1).at(1).toMap();
    // A count of 0 is still sent, with the badge switched to invisible. Without this signal a dock
    // would go on showing 3.
    EXPECT_EQ(hidden.value(QStringLiteral("count")).toLongLong(), 0);
    EXPECT_EQ(hidden.value(QStringLiteral("count-visible")).toBool(), false);
    QDBusConnection::disconnectFromBus(QStringLiteral("dock"));
}

// Has the fake logind emit PrepareForSleep with this argument: true before sleep, false after
// waking. The call blocks until the reply, so a failed request shows here and not as a missing
// wake later.
void askFakeLogind(bool goingToSleep) {
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
                                                       QStringLiteral("/org/freedesktop/login1"),
                                                       QStringLiteral("com.quorvex.ferrywell.test.Login1Control"),
                                                       QStringLiteral("EmitPrepareForSleep"));
    call << goingToSleep;
    const QDBusMessage reply = QDBusConnection::systemBus().call(call);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
}

TEST(WakeWatcher, WakingFromSleepIsReportedOnceAndOnlyFromLogind) {
    if (!test::inPrivateSession()) GTEST_SKIP() << "needs scripts/with-session-bus.sh";
    // Started before the watcher, so that the login service is there when watching begins.
    test::DesktopPeer logind(QStringLiteral("ferrywell-fake-login1"));
    ASSERT_TRUE(logind.started()) << logind.errorOutput().toStdString();

    Login1WakeWatcher watcher;
    ASSERT_TRUE(watcher.isWatching());
    QSignalSpy woke(&watcher, &WakeWatcher::woke);

    // Someone else's PrepareForSleep(false) on the bus is not a wake.
    QDBusConnection impostor = QDBusConnection::connectToBus(QDBusConnection::SystemBus, QStringLiteral("impostor"));
    // Path, interface, member and argument are the same as in the real signal. The sender is the
    // one difference the watcher can go by.
    QDBusMessage forged = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                     QStringLiteral("org.freedesktop.login1.Manager"),
                                                     QStringLiteral("PrepareForSleep"));
    forged << false;
    ASSERT_TRUE(impostor.send(forged));
    impostor.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.login1"));  // routed by now

    askFakeLogind(true);   // going to sleep: nothing yet
    askFakeLogind(false);  // awake again
    ASSERT_TRUE(woke.wait(10000));
    // Exactly one: the impostor's signal came earlier and would have made it two, as would a
    // report on going to sleep.
    EXPECT_EQ(woke.count(), 1);

    // A second round shows that the watcher goes on listening after its first report.
    askFakeLogind(true);
    askFakeLogind(false);
    ASSERT_TRUE(woke.wait(10000));
    EXPECT_EQ(woke.count(), 2);
    QDBusConnection::disconnectFromBus(QStringLiteral("impostor"));
}

}  // namespace
}  // namespace fw

#include "badge_and_wake_test.moc"
