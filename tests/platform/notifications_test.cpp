// Notifications against a recording notification server on the private session bus.

#include "platform/desktop_notifications.h"
#include "platform/settings.h"

#include "support/desktop_peer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// Plays the desktop's side of notifications: a fake server records what DesktopNotifications sends
// and, on request, emits the signals a user's click or close would cause. Each test starts the
// server, posts through postAndWait(), then reads the record with calls() or provokes an answer
// with callServer() and waits for responded. Server and tests share the session bus, so the order
// of calls on one connection is what makes the checks reliable. The declaration here lets a signal
// spy hand a NotificationResponse back out of a QVariant; it has to stand outside the namespaces.
Q_DECLARE_METATYPE(fw::NotificationResponse)

namespace fw {
namespace {

// The recorder's own interface sits on the same service and object path as the standard one, so
// callServer() needs only the interface name to tell them apart.
const QString recorderInterface = QStringLiteral("com.quorvex.ferrywell.test.NotificationRecorder");

// Blocks until the reply or an error message comes back, without running the event loop. Signals
// the server sends meanwhile are therefore handled later, when a test waits on its spy.
QDBusMessage callServer(const QString& interface, const QString& method, const QVariantList& args = {},
                        QDBusConnection bus = QDBusConnection::sessionBus()) {
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                                       QStringLiteral("/org/freedesktop/Notifications"), interface, method);
    call.setArguments(args);
    return bus.call(call);
}

class NotificationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so no test goes on without its
        // settings and bus.
        if (!test::inPrivateSession()) GTEST_SKIP() << "needs scripts/with-session-bus.sh";
        // A value inherited from the caller's environment would silence each post and make the
        // tests wait in vain.
        qunsetenv("FERRYWELL_NO_NOTIFICATIONS");
        ASSERT_TRUE(dir.isValid());
        settings = std::make_shared<Settings>(dir.filePath(QStringLiteral("settings.ini")));
        settings->registerDefaults();
    }

    // The server must be up before DesktopNotifications is built. The arguments go to the fake
    // server, for example to choose its capabilities; without them it acts as one with markup and
    // actions but no sound.
    void startServer(const QStringList& arguments = {}) {
        server = std::make_unique<test::DesktopPeer>(QStringLiteral("ferrywell-fake-notification-server"), arguments);
        ASSERT_TRUE(server->started()) << server->errorOutput().toStdString();
        notifications = std::make_unique<DesktopNotifications>(settings);
    }

    // The Notify calls the server has seen. Asked on the connection our posts use, so the
    // answer comes after every call sent before it.
    QJsonArray calls() {
        const QDBusMessage reply = callServer(recorderInterface, QStringLiteral("Calls"));
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        // The server returns its record as one JSON text. An error reply has no arguments and
        // gives an empty array, which is why the reply type is checked first.
        return QJsonDocument::fromJson(reply.arguments().value(0).toString().toUtf8()).array();
    }
    // A failed call would read as 0 too. The tests that expect 0 also use calls(), which reports
    // an error reply.
    uint capabilityRequests() {
        return callServer(recorderInterface, QStringLiteral("CapabilityRequests")).arguments().value(0).toUInt();
    }
    // Posts and waits until the server has given the notification its id.
    uint postAndWait(const QString& title, const QString& body, const std::optional<QString>& transferID, bool inbox) {
        // The spy has to exist before the post, or a quick delivery could be missed.
        QSignalSpy delivered(notifications.get(), &DesktopNotifications::delivered);
        notifications->post(title, body, transferID, inbox);
        EXPECT_TRUE(delivered.wait(10000));
        // The signal's first argument is the id the server gave. If nothing arrived in ten seconds
        // the test has already failed and 0 is returned.
        return delivered.isEmpty() ? 0 : delivered.first().first().toUInt();
    }

    QTemporaryDir dir;
    std::shared_ptr<Settings> settings;
    std::unique_ptr<test::DesktopPeer> server;
    std::unique_ptr<DesktopNotifications> notifications;
};

TEST_F(NotificationsTest, WithTheSettingOffNothingIsPostedNorAsked) {
    startServer();
    // The setting is changed after the notifications object was built, so it has to be looked up
    // at each post.
    settings->setValue(keys::notifications, false);
    notifications->post(QStringLiteral("Downloaded"), QStringLiteral("a.txt"), std::nullopt, false);
    EXPECT_FALSE(notifications->permissionAsked());
    EXPECT_EQ(capabilityRequests(), 0u);
    EXPECT_TRUE(calls().isEmpty());

    // Other points still ask, once.
    notifications->requestPermission();
    notifications->requestPermission();
    EXPECT_TRUE(notifications->permissionAsked());
    // Asking for permission shows up at the server as a capability request. The second call finds
    // it already asked and sends nothing.
    EXPECT_EQ(capabilityRequests(), 1u);
    EXPECT_TRUE(calls().isEmpty());
}

TEST_F(NotificationsTest, SwitchedOffForTestsNothingIsPostedNorAsked) {
    startServer();
    // Set only after startServer() has built the object: the variable must be read at the time of
    // use, not once in the constructor. Unsetting it below turns the same object back on.
    qputenv("FERRYWELL_NO_NOTIFICATIONS", "1");
    EXPECT_FALSE(notifications->isRunningAsApp());
    notifications->requestPermission();
    notifications->post(QStringLiteral("Downloaded"), QStringLiteral("a.txt"), std::nullopt, false);
    EXPECT_FALSE(notifications->permissionAsked());
    qunsetenv("FERRYWELL_NO_NOTIFICATIONS");
    EXPECT_TRUE(notifications->isRunningAsApp());
    EXPECT_EQ(capabilityRequests(), 0u);
    EXPECT_TRUE(calls().isEmpty());
}

TEST_F(NotificationsTest, PostsAskOnceAndOnlyInboxItemsCarryTheDownloadAction) {
    startServer();
    const uint plain = postAndWait(QStringLiteral("Downloaded"), QStringLiteral("a.txt"), std::nullopt, false);
    const uint again = postAndWait(QStringLiteral("Downloaded"), QStringLiteral("a.txt"), std::nullopt, false);
    const uint inbox = postAndWait(QStringLiteral("New from your devices"), QStringLiteral("b.zip"),
                                   QStringLiteral("T123"), true);
    EXPECT_TRUE(notifications->permissionAsked());
    // Three posts but one request: the first post asks and the later ones reuse the answer.
    EXPECT_EQ(capabilityRequests(), 1u);
    EXPECT_NE(plain, again);  // two posts, two notifications

    const QJsonArray seen = calls();
    // Checked with ASSERT because the indexes below rely on three entries.
    ASSERT_EQ(seen.size(), 3);
    for (const QJsonValue& call : seen) {
        EXPECT_EQ(call[QStringLiteral("appName")].toString(), QStringLiteral("Ferrywell"));
        EXPECT_EQ(call[QStringLiteral("appIcon")].toString(), QStringLiteral("com.quorvex.ferrywell.desktop"));
        // In the notification protocol 0 means a new notification; another id would overwrite the
        // one on screen.
        EXPECT_EQ(call[QStringLiteral("replacesID")].toInt(), 0);
        EXPECT_EQ(call[QStringLiteral("hints")][QStringLiteral("desktop-entry")].toString(),
                  QStringLiteral("com.quorvex.ferrywell.desktop"));
    }
    EXPECT_EQ(seen[0][QStringLiteral("summary")].toString(), QStringLiteral("Downloaded"));
    // The body starts with the interface's direction mark: a server lays it out by its
    // first strong character.
    EXPECT_EQ(seen[0][QStringLiteral("body")].toString(), QStringLiteral("\u200Ea.txt"));
    // Actions travel as a flat list of key and label pairs. The key "default" is the one invoked
    // by clicking the notification itself.
    EXPECT_EQ(seen[0][QStringLiteral("actions")].toArray(), (QJsonArray{"default", "Open"}));
    EXPECT_EQ(seen[2][QStringLiteral("actions")].toArray(), (QJsonArray{"default", "Open", "FW_DOWNLOAD", "Download"}));
    // The id recorded by the server is the one delivered to the application, which later answers
    // are matched by.
    EXPECT_EQ(seen[2][QStringLiteral("id")].toInt(), static_cast<int>(inbox));
}

TEST_F(NotificationsTest, ABodyStartsWithTheMarkOfTheInterfacesDirection) {
    startServer();
    // The Hebrew file name sits inside an isolate, which a search for the first strong character
    // skips. Without a mark that search would land on the "c" of "code" and lay the text out left
    // to right, even in a right-to-left interface.
    const QString body = QStringLiteral("\u2068דוח.pdf\u2069 · code 123 456");
    postAndWait(QStringLiteral("Ready to share"), body, std::nullopt, false);
    // The direction belongs to the whole process, so it is put back right after the post for the
    // sake of later tests. The second post must pick it up although the object was built before
    // the change.
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    postAndWait(QStringLiteral("Ready to share"), body, std::nullopt, false);
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    const QJsonArray seen = calls();
    ASSERT_EQ(seen.size(), 2);
    // U+200E is the left-to-right mark and U+200F the right-to-left one; the body behind the mark
    // stays unchanged, isolates included.
    EXPECT_EQ(seen[0][QStringLiteral("body")].toString(), QChar(0x200E) + body);
    EXPECT_EQ(seen[1][QStringLiteral("body")].toString(), QChar(0x200F) + body);
}

TEST_F(NotificationsTest, MarkupSoundAndActionsFollowTheServersCapabilities) {
    const QString body = QStringLiteral("Tom & Jerry <b>final</b>.zip");
    struct Case {
        QStringList arguments;
        QString expectedBody;
        QJsonArray expectedActions;
    };
    // Escaping follows body-markup: a server that reads markup gets the ampersand and angle
    // brackets as entities, while one without it would show those entities literally and so gets
    // the plain text. The second case has sound but no markup, the third has markup but no
    // actions.
    const std::vector<Case> cases{
        {{}, QStringLiteral("Tom &amp; Jerry &lt;b&gt;final&lt;/b&gt;.zip"), {"default", "Open", "FW_DOWNLOAD", "Download"}},
        {{QStringLiteral("--capabilities"), QStringLiteral("body,actions,sound")}, body,
         {"default", "Open", "FW_DOWNLOAD", "Download"}},
        // A server without actions is sent none: it could not show them.
        {{QStringLiteral("--capabilities"), QStringLiteral("body,body-markup")},
         QStringLiteral("Tom &amp; Jerry &lt;b&gt;final&lt;/b&gt;.zip"), {}},
    };
    for (const Case& c : cases) {
        // The old server has to go first. The assignment in startServer() would create the new one
        // while the old one still exists, and both are reached under the same bus name.
        server.reset();
        startServer(c.arguments);
        postAndWait(QStringLiteral("New"), body, QStringLiteral("T1"), true);
        const QJsonArray seen = calls();
        // Each case has a fresh server, so its record holds this one post.
        ASSERT_EQ(seen.size(), 1);
        EXPECT_EQ(seen[0][QStringLiteral("body")].toString(), QChar(0x200E) + c.expectedBody) << c.arguments.join(' ').toStdString();
        // All cases post as an inbox item with a transfer id, so a missing Download action can
        // come only from the server's capabilities.
        EXPECT_EQ(seen[0][QStringLiteral("actions")].toArray(), c.expectedActions) << c.arguments.join(' ').toStdString();
        // The usual message sound is asked for only where the server plays sounds.
        EXPECT_EQ(seen[0][QStringLiteral("hints")][QStringLiteral("sound-name")].toString(),
                  c.arguments.join(' ').contains(QStringLiteral("sound")) ? QStringLiteral("message-new-instant") : QString());
    }
}

// The model's own titles: a failure is told apart from a success by its category, every
// notification is of normal urgency (a byte, as the notification protocol types that hint), and the texts
// and actions go as they are.
TEST_F(NotificationsTest, CategoryAndUrgencySayWhatHappened) {
    struct Case {
        QString title;
        bool inbox;
        QString category;
        QJsonArray actions;
    };
    const QJsonArray open{"default", "Open"};
    // post() is not told about success or failure, so the category must come from what it does
    // get. "Downloaded a.txt" and "Couldn't send a.txt" are posted with the same inbox flag and no
    // transfer id; only their texts differ.
    const std::vector<Case> cases{
        {QStringLiteral("Link copied"), false, QStringLiteral("transfer.complete"), open},
        {QStringLiteral("Ready to share"), false, QStringLiteral("transfer.complete"), open},
        {QStringLiteral("Sent to your devices"), false, QStringLiteral("transfer.complete"), open},
        {QStringLiteral("Downloaded a.txt"), false, QStringLiteral("transfer.complete"), open},
        {QStringLiteral("Couldn't send a.txt"), false, QStringLiteral("transfer.error"), open},
        {QStringLiteral("Couldn't send"), false, QStringLiteral("transfer.error"), open},
        {QStringLiteral("Couldn't download a.txt"), false, QStringLiteral("transfer.error"), open},
        {QStringLiteral("Sign in to send to your devices"), false, QStringLiteral("transfer.error"), open},
        {QStringLiteral("New file from Phone"), true, QStringLiteral("transfer"),
         {"default", "Open", "FW_DOWNLOAD", "Download"}},
    };
    startServer();
    // Waiting for each delivery before the next post keeps the record in the order of the table,
    // so both can be compared by index.
    for (const Case& c : cases)
        postAndWait(c.title, QStringLiteral("body of ") + c.title, c.inbox ? std::optional<QString>(QStringLiteral("T1")) : std::nullopt,
                    c.inbox);
    const QJsonArray seen = calls();
    ASSERT_EQ(seen.size(), static_cast<qsizetype>(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        const QJsonValue call = seen[static_cast<qsizetype>(i)];
        const std::string name = cases[i].title.toStdString();
        EXPECT_EQ(call[QStringLiteral("summary")].toString(), cases[i].title) << name;
        EXPECT_EQ(call[QStringLiteral("body")].toString(), QStringLiteral("\u200Ebody of ") + cases[i].title) << name;
        EXPECT_EQ(call[QStringLiteral("actions")].toArray(), cases[i].actions) << name;
        EXPECT_EQ(call[QStringLiteral("hints")][QStringLiteral("category")].toString(), cases[i].category) << name;
        // JSON has a single number type, so the D-Bus type of a hint is recorded separately: "s"
        // is a string, "y" a byte.
        EXPECT_EQ(call[QStringLiteral("hintTypes")][QStringLiteral("category")].toString(), QStringLiteral("s")) << name;
        // The fallback of -1 keeps a missing hint from passing for a real urgency; 1 is normal.
        EXPECT_EQ(call[QStringLiteral("hints")][QStringLiteral("urgency")].toInt(-1), 1) << name;
        EXPECT_EQ(call[QStringLiteral("hintTypes")][QStringLiteral("urgency")].toString(), QStringLiteral("y")) << name;
    }
}

TEST_F(NotificationsTest, ResponsesMapBackToTheirNotificationsOnly) {
    startServer();
    const uint plain = postAndWait(QStringLiteral("Downloaded"), QStringLiteral("a.txt"), std::nullopt, false);
    const uint inbox = postAndWait(QStringLiteral("New"), QStringLiteral("b.zip"), QStringLiteral("T123"), true);
    const uint other = postAndWait(QStringLiteral("New"), QStringLiteral("c.zip"), QStringLiteral("T456"), true);
    // The spy is on the base class signal, the one that code knowing only Notifications would
    // connect to.
    QSignalSpy responses(notifications.get(), &Notifications::responded);

    // Each case first sends what must be ignored, then the answer that must come; the
    // server sends them in this order, so the first response seen is the second one.
    struct Case {
        // Each entry is a recorder method with its arguments: an id and an action key for
        // InvokeAction, an id and a close reason for Close. Ids and reasons are held as uint
        // because QtDBus takes the type sent from the QVariant.
        std::vector<std::pair<QString, QVariantList>> ignored;
        std::pair<QString, QVariantList> answer;
        NotificationResponse::Action action;
        std::optional<QString> transferID;
    };
    // The cases build on each other. The first acts on the inbox notification, so its close with
    // reason 2 in the second case comes after an action and must stay silent. Reason 1 means
    // expired, reason 2 closed by the user. The post inside the last case runs while the table is
    // being built, before the loop starts.
    const std::vector<Case> cases{
        {{{"InvokeAction", {uint(9999), QStringLiteral("FW_DOWNLOAD")}}},
         {"InvokeAction", {inbox, QStringLiteral("FW_DOWNLOAD")}},
         NotificationResponse::Action::download,
         QStringLiteral("T123")},
        // The server's close after an action is not a dismissal; an unknown action is nothing.
        {{{"Close", {inbox, uint(2)}}, {"InvokeAction", {other, QStringLiteral("something-else")}}},
         {"InvokeAction", {plain, QStringLiteral("default")}},
         NotificationResponse::Action::open,
         std::nullopt},
        {{{"Close", {other, uint(1)}}},  // expired: nobody dismissed it, and it is gone
         {"InvokeAction", {postAndWait(QStringLiteral("New"), QStringLiteral("d.zip"), QStringLiteral("T789"), true),
                           QStringLiteral("default")}},
         NotificationResponse::Action::open,
         QStringLiteral("T789")},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // Drops the answer of the previous case, so the count below is about this case alone.
        responses.clear();
        for (const auto& [method, args] : cases[i].ignored) callServer(recorderInterface, method, args);
        callServer(recorderInterface, cases[i].answer.first, cases[i].answer.second);
        // wait() counts only signals emitted after it starts. The blocking calls above run no
        // event loop, so the answer is still pending here.
        ASSERT_TRUE(responses.wait(10000)) << i;
        // Had an ignored signal got through, it would be handled before the real answer and show
        // up as an extra or wrong first response.
        ASSERT_EQ(responses.count(), 1) << i;
        const auto response = responses.first().first().value<NotificationResponse>();
        EXPECT_EQ(response.action, cases[i].action) << i;
        EXPECT_EQ(response.transferID, cases[i].transferID) << i;
    }

    // A user's close is a dismissal.
    const uint closed = postAndWait(QStringLiteral("New"), QStringLiteral("e.zip"), QStringLiteral("T999"), true);
    responses.clear();
    // The same reason 2 as in the second case, but with no action before it, so this time it is
    // reported, with the transfer id still attached.
    callServer(recorderInterface, QStringLiteral("Close"), {closed, uint(2)});
    ASSERT_TRUE(responses.wait(10000));
    const auto dismissed = responses.first().first().value<NotificationResponse>();
    EXPECT_EQ(dismissed.action, NotificationResponse::Action::dismissed);
    EXPECT_EQ(dismissed.transferID, QStringLiteral("T999"));
}

TEST_F(NotificationsTest, SignalsFromAnyoneButTheServerAreIgnored) {
    startServer();
    const uint inbox = postAndWait(QStringLiteral("New"), QStringLiteral("b.zip"), QStringLiteral("T123"), true);
    QSignalSpy responses(notifications.get(), &Notifications::responded);

    // A second connection has its own unique bus name. Path, interface, member and notification id
    // of the forged signal are all genuine, so the sender is the only thing left to tell it apart
    // by.
    QDBusConnection impostor = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("impostor"));
    ASSERT_TRUE(impostor.isConnected());
    QDBusMessage forged = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                     QStringLiteral("org.freedesktop.Notifications"),
                                                     QStringLiteral("ActionInvoked"));
    forged << inbox << QStringLiteral("FW_DOWNLOAD");
    // send() only queues the message and returns, which does not yet mean the bus has passed it
    // on.
    ASSERT_TRUE(impostor.send(forged));
    // A round trip on the impostor's connection: the bus has routed the forged signal.
    impostor.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications"));

    // The genuine answer uses another action than the forged one. If the forgery were accepted,
    // the count would be 2 and the first action download instead of open.
    callServer(recorderInterface, QStringLiteral("InvokeAction"), {inbox, QStringLiteral("default")});
    ASSERT_TRUE(responses.wait(10000));
    ASSERT_EQ(responses.count(), 1);
    EXPECT_EQ(responses.first().first().value<NotificationResponse>().action, NotificationResponse::Action::open);
    // Qt keeps named connections in a process-wide table; taking this one out lets the name be
    // used for a fresh connection.
    QDBusConnection::disconnectFromBus(QStringLiteral("impostor"));
}

}  // namespace
}  // namespace fw
