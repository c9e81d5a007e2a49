// The account refresh, the names shown for the account, and the end of a session.
#include "account_support.h"

#include "service/json_record.h"
#include "transfer/background_tasks.h"

namespace fw::test {
namespace {

// Compared word for word with the notice, so a change of the text in the model has to be made here
// too.
const QString kExpired = QStringLiteral("Your sign-in expired. Sign in again to use your account.");

class AccountTest : public AccountModelTest {};

TEST_F(AccountTest, AnonymousRefreshTakesTheServiceLimits) {
    // Unusual limits, a size of 1000 and expiries of 60 and 3600 seconds, so that the values can
    // only have come from the service.
    service().setAnonymousLimits({1000, {60, 3600}});
    model().refreshMe();
    settle();
    const auto me = service().requestsMatching("GET", "/api/me");
    ASSERT_EQ(me.size(), 1u);
    EXPECT_FALSE(me[0].hasHeader("Authorization"));
    ASSERT_TRUE(model().me());
    EXPECT_EQ(model().me()->signedIn, false);
    EXPECT_EQ(model().limits(), (TransferLimits{1000, {60, 3600}}));
    EXPECT_FALSE(settings().data(keys::cachedMe)) << "written only while signed in";
    // 259200 is no longer offered: the choice moves to an allowed one.
    EXPECT_EQ(model().options().expiresIn, 3600);
}

TEST_F(AccountTest, RefreshWithATokenEndsOnlyARejectedSession) {
    // One way the refresh can go. "ends" says whether the session must be over afterwards; with
    // "offline" the connection is dropped in place of an answer.
    struct Case {
        const char* what;
        std::optional<std::pair<int, std::string>> answer;  // none: the service's own
        bool revoke;
        bool ends;
        bool offline = false;
    };
    // A signedIn that is false or missing ends the session. One of the wrong type, such as "yes",
    // makes the answer undecodable, and that counts as a failed refresh which keeps the session,
    // like a server error.
    const Case cases[] = {
        {"the account's answer", std::nullopt, false, false},
        {"a revoked token (401)", std::nullopt, true, true},
        {"signedIn false", std::pair<int, std::string>{200, R"({"signedIn":false})"}, false, true},
        {"signedIn missing", std::pair<int, std::string>{200, R"({"user":{"id":"x"}})"}, false, true},
        {"a server error", std::pair<int, std::string>{500, R"({"error":"x","message":"Down."})"}, false, false},
        {"an undecodable answer", std::pair<int, std::string>{200, R"({"signedIn":"yes"})"}, false, false},
        {"no answer at all", std::nullopt, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string token = addSignedInAccount();
        // The account as the last launch left it.
        MeResponse cached;
        cached.signedIn = true;
        cached.user = UserInfo{"cached-user", std::nullopt, std::nullopt, std::nullopt};
        settings().setData(keys::cachedMe, encodeRecord(cached));
        // The restart makes the model load the stored token and the cached account, as a launch
        // would.
        AppModel& m = restartModel();
        ASSERT_TRUE(m.token());
        ASSERT_EQ(m.me(), cached);
        if (c.revoke) service().revokeToken(token);
        if (c.answer) answerNext("GET", "/api/me", c.answer->first, c.answer->second);
        if (c.offline) service().addFault({"GET", "/api/me", 0, 1, fw::local::fault::DropConnection{true}});
        // Still the cached account here; the failed refreshes are compared with it further down.
        const std::optional<MeResponse> before = m.me();
        m.refreshMe();
        settle();
        const auto sent = service().requestsMatching("GET", "/api/me");
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().header("Authorization"), "Bearer " + token);
        if (c.ends) {
            EXPECT_FALSE(m.token());
            EXPECT_FALSE(m.me());
            EXPECT_EQ(m.notice(), kExpired);
            EXPECT_FALSE(fakes().tokens->stored);
        } else {
            EXPECT_EQ(m.token(), QString::fromStdString(token));
            EXPECT_FALSE(m.notice());
        }
        if (c.offline || (c.answer && !c.ends)) {
            EXPECT_EQ(m.me(), before) << "a failed refresh changes nothing";
        }
        // Only the first case gets here. The service's "user-1" has replaced "cached-user", both
        // in the model and in the settings.
        if (!c.ends && !c.answer && !c.offline) {
            ASSERT_TRUE(m.me());
            EXPECT_EQ(m.me()->user->id, "user-1");
            ASSERT_TRUE(settings().data(keys::cachedMe));
            EXPECT_EQ(decodeRecord<MeResponse>(*settings().data(keys::cachedMe)), *m.me());
        }
        // All cases share one fixture, so the cached account, the service's state and the stored
        // token have to go before the next one starts.
        settings().remove(keys::cachedMe);
        service().reset();
        fakes().tokens->stored.reset();
    }
}

TEST_F(AccountTest, NamesOfTheAccount) {
    struct Case {
        std::optional<std::string> email, name;
        std::map<std::string, std::string> plans;
        QString accountName, planName;
    };
    // An email is used even when it is empty; the name counts only when there is no email. The
    // plan is taken from the "transfer" entry alone, with each word capitalised: "PRO plus"
    // becomes "Pro Plus", and a "media" plan still leaves "Free".
    const Case cases[] = {
        {"a@b.c", "Ann", {{"transfer", "pro"}}, "a@b.c", "Pro"},
        {"", "Ann", {{"transfer", "PRO plus"}}, "", "Pro Plus"},
        {std::nullopt, "Ann", {}, "Ann", "Free"},
        {std::nullopt, std::nullopt, {{"media", "max"}}, "Signed in", "Free"},
    };
    // The fallbacks hold before any account is known too.
    EXPECT_EQ(model().accountName(), "Signed in");
    EXPECT_EQ(model().planName(), "Free");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.accountName.toStdString());
        fw::local::AccountSpec spec;
        spec.email = c.email;
        spec.name = c.name;
        spec.plans = c.plans;
        addSignedInAccount(spec);
        AppModel& m = restartModel();
        m.refreshMe();
        settle();
        EXPECT_EQ(m.accountName(), c.accountName);
        EXPECT_EQ(m.planName(), c.planName);
    }
}

TEST_F(AccountTest, EndingTheSessionClearsIt) {
    fw::local::AccountSpec spec;
    // The expiry of 604800 is offered only through these limits, so the choice made below has to
    // be withdrawn when the account goes.
    spec.limits = {4'000'000'000, {3600, 86400, 604800}};
    const std::string token = addSignedInAccount(spec);
    addInboxItem(token, "a.txt");
    AppModel& m = model();
    m.refreshMe();
    settle();
    SendOptions chosen = m.options();
    chosen.expiresIn = 604800;  // allowed only by the account
    chosen.toSelf = true;
    m.setOptions(chosen);
    m.startPolling();
    settle();
    ASSERT_EQ(m.inbox().size(), 1u);
    ASSERT_TRUE(settings().data(keys::cachedMe));

    m.endSession(QString("Bye."));
    EXPECT_FALSE(m.token());
    EXPECT_FALSE(m.me());
    EXPECT_FALSE(fakes().tokens->stored);
    EXPECT_FALSE(settings().data(keys::cachedMe));
    EXPECT_TRUE(m.inbox().empty());
    EXPECT_TRUE(m.account().empty());
    EXPECT_FALSE(m.options().toSelf);
    // Back at 259200, since 604800 is not allowed without the account.
    EXPECT_EQ(m.options().expiresIn, 259200);
    EXPECT_EQ(m.notice(), "Bye.");
    EXPECT_EQ(fakes().badge->counts.back(), 0);
    // The loop stopped: no poll comes any more.
    const size_t polls = inboxRequests();
    advance(60s);
    EXPECT_EQ(inboxRequests(), polls);
    // The seen sets stay.
    EXPECT_EQ(m.seenInbox().size(), 1);
}

TEST_F(AccountTest, SignOutEndsTheSessionOnTheServiceToo) {
    const std::string token = addSignedInAccount();
    AppModel& m = model();
    m.setNotice(QString("Old notice."));
    m.signOut();
    // Checked before the background tasks are waited for: signing out clears the session here at
    // once and does not depend on the service's answer.
    EXPECT_FALSE(m.token());
    EXPECT_FALSE(m.notice());
    // The logout request is sent in the background, so the log can be read only after this.
    waitForBackgroundTasks();
    const auto logout = service().requestsMatching("POST", "/api/cli/logout");
    ASSERT_EQ(logout.size(), 1u);
    EXPECT_EQ(logout[0].header("Authorization"), "Bearer " + token);
    EXPECT_EQ(logout[0].bodySize, 0);
    EXPECT_FALSE(service().tokenValid(token));

    // Offline, or already signed out: still cleared here, nothing sent without a token.
    addSignedInAccount();
    AppModel& offline = restartModel();
    service().addFault({"POST", "/api/cli/logout", 0, -1, fw::local::fault::DropConnection{true}});
    offline.signOut();
    EXPECT_FALSE(offline.token());
    offline.signOut();
    waitForBackgroundTasks();
    // One logout from the first session and one from the offline attempt, which is logged although
    // it was dropped. The last signOut had no token and sent nothing.
    EXPECT_EQ(service().requestsMatching("POST", "/api/cli/logout").size(), 2u);
}

TEST_F(AccountTest, AStaleAnonymousAnswerDoesNotEndANewSession) {
    // The launch refresh goes out signed out and answers only after a sign-in finished.
    service().setAutoApprove(service().addAccount());
    service().setLoginTiming(1, 600);
    // The gate catches both refreshes, the anonymous one from the launch and the one that follows
    // the sign-in.
    service().holdRequests("GET", "/api/me");
    AppModel& m = model();
    m.refreshMe();
    ASSERT_TRUE(service().waitForHeld(1, 10s));
    m.startSignIn();
    ASSERT_TRUE(waitUntil([&] { return m.signIn() && m.signIn()->kind == SignInState::Kind::waiting; }));
    // The sign-in waits on virtual time; moving it on lets the model ask again and get its token.
    clock().advance(1s);
    ASSERT_TRUE(waitUntil([&] { return m.token().has_value(); }));
    ASSERT_TRUE(service().waitForHeld(2, 10s)) << "the sign-in's own refresh";
    // Both answers arrive now, when the model already has a token. The anonymous one says signed
    // out, and taking it at its word would end the new session.
    service().releaseRequests();
    settle();
    EXPECT_TRUE(m.token());
    ASSERT_TRUE(m.me());
    EXPECT_EQ(m.me()->signedIn, true);
    EXPECT_FALSE(m.notice());
    EXPECT_TRUE(settings().data(keys::cachedMe));
}

TEST_F(AccountTest, ALateAnswerAfterSignOutIsDropped) {
    addSignedInAccount();
    AppModel& m = model();
    service().holdRequests("GET", "/api/me");
    m.refreshMe();
    ASSERT_TRUE(service().waitForHeld(1, 10s));
    m.signOut();
    // Only now does the answer to the signed-in refresh come back, to a model that has no session
    // any more.
    service().releaseRequests();
    settle();
    EXPECT_FALSE(m.me()) << "the old account's answer does not come back";
    EXPECT_FALSE(settings().data(keys::cachedMe));
}

}  // namespace
}  // namespace fw::test
