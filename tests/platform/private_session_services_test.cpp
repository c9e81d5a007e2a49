// The private desktop session (scripts/with-session-bus.sh) as the services it starts on
// demand see it: a service the bus activates runs with the session's own folders, not the
// user's, so that sessions running side by side (CI, several test runs) never share a file.
// The accessibility bus is the one whose socket the real-application pictures rely on.

#include "support/desktop_peer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace fw {
namespace {

TEST(PrivateSessionServices, TheAccessibilityBusListensInsideTheSession) {
    if (!test::inPrivateSession()) GTEST_SKIP() << "needs scripts/with-session-bus.sh";
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
    if (reply.type() == QDBusMessage::ErrorMessage &&
        reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown"))
        GTEST_SKIP() << "no accessibility bus (at-spi2-core) to start";
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    ASSERT_FALSE(reply.arguments().isEmpty());
    const QString address = reply.arguments().constFirst().toString();
    const QRegularExpressionMatch path = QRegularExpression(QStringLiteral("(?:^|;)unix:path=([^,;]+)")).match(address);
    if (!path.hasMatch()) GTEST_SKIP() << "an abstract socket, in no folder: " << address.toStdString();
    // The session's HOME and runtime folder are both made for it; the socket lies in one.
    const QString socket = QDir::cleanPath(path.captured(1));
    const QStringList sessionFolders{QDir::cleanPath(qEnvironmentVariable("XDG_RUNTIME_DIR")),
                                     QDir::cleanPath(QDir::homePath())};
    bool inside = false;
    for (const QString& folder : sessionFolders)
        inside = inside || (!folder.isEmpty() && socket.startsWith(folder + QLatin1Char('/')));
    EXPECT_TRUE(inside) << socket.toStdString() << " lies outside " << sessionFolders.join(", ").toStdString();
}

}  // namespace
}  // namespace fw
