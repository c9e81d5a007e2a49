// The whole sign-in with the token kept in a real Secret Service keyring. Runs inside the
// private desktop session (scripts/with-session-bus.sh); skipped anywhere else, so that a
// test never touches the user's own keyring.
#include "account_support.h"

#include "platform/secret_token_store.h"
#include "support/desktop_peer.h"

namespace fw::test {
namespace {

class SignInKeyringTest : public AccountModelTest {};

TEST_F(SignInKeyringTest, TheApprovedTokenLandsInTheKeyringAndSignOutRemovesIt) {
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

}  // namespace
}  // namespace fw::test
