// The model on the real desktop layers where they matter to it: the sign-in with its token
// in a Secret Service keyring, and logind's wake signal polling the inbox. Runs inside the
// private desktop session (scripts/with-session-bus.sh); skipped anywhere else, so that a
// test never touches the user's own keyring or buses.
#include "account_support.h"

#include "platform/login1_wake_watcher.h"
#include "platform/secret_token_store.h"
#include "support/desktop_peer.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace fw::test {
namespace {

class PrivateSessionTest : public AccountModelTest {};

TEST_F(PrivateSessionTest, TheApprovedTokenLandsInTheKeyringAndSignOutRemovesIt) {
    if (!inPrivateSession()) GTEST_SKIP() << "needs the private desktop session";
    auto keyring = std::make_shared<SecretTokenStore>();
    keyring->remove();
    Platform platform = fakes().platform();
    platform.tokens = keyring;
    service().setLoginTiming(1, 600);
    {
        AppModel m(platform);
        m.startSignIn();
        ASSERT_TRUE(waitUntil([&] { return m.signIn() && m.signIn()->kind == SignInState::Kind::waiting; }));
        httplib::Client web = browser();
        auto pressed = web.Post("/device", "code=" + m.signIn()->userCode.toStdString() + "&decision=approve",
                                "application/x-www-form-urlencoded");
        ASSERT_TRUE(pressed);
        clock().advance(1s);
        ASSERT_TRUE(waitUntil([&] { return m.token().has_value() && m.pendingBackgroundTasks() == 0; }));
        ASSERT_TRUE(keyring->waitUntilIdle(10s));
        EXPECT_EQ(keyring->load(), m.token());
    }
    {
        // A restart finds the token in the keyring and is signed in.
        AppModel again(platform);
        ASSERT_TRUE(again.token());
        again.signOut();
        ASSERT_TRUE(keyring->waitUntilIdle(10s));
        EXPECT_FALSE(keyring->load());
        ASSERT_TRUE(waitUntil([&] { return again.pendingBackgroundTasks() == 0; }));
    }
}

TEST_F(PrivateSessionTest, LogindWakePollsTheInboxAtOnce) {
    if (!inPrivateSession()) GTEST_SKIP() << "needs the private desktop session";
    DesktopPeer logind(QStringLiteral("ferrywell-fake-login1"));
    ASSERT_TRUE(logind.started()) << logind.errorOutput().toStdString();
    Platform platform = fakes().platform();
    auto watcher = std::make_shared<Login1WakeWatcher>();
    ASSERT_TRUE(watcher->isWatching());
    platform.wake = watcher;
    addSignedInAccount();
    AppModel m(platform);
    m.start();
    ASSERT_TRUE(waitUntil([&] { return m.pendingBackgroundTasks() == 0; }));
    ASSERT_EQ(inboxRequests(), 1u);
    for (const bool goingToSleep : {true, false}) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("com.quorvex.ferrywell.test.Login1Control"), QStringLiteral("EmitPrepareForSleep"));
        call << goingToSleep;
        ASSERT_EQ(QDBusConnection::systemBus().call(call).type(), QDBusMessage::ReplyMessage);
    }
    // No virtual time passes: only the wake can have sent it.
    EXPECT_TRUE(waitUntil([&] { return inboxRequests() == 2u; }));
    ASSERT_TRUE(waitUntil([&] { return m.pendingBackgroundTasks() == 0; }));
    EXPECT_EQ(inboxRequests(), 2u);
}

}  // namespace
}  // namespace fw::test
