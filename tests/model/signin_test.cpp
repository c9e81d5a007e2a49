// The device-code sign-in against the local service: the answers of its poll, its
// timing on virtual time, cancelling and restarting, and the whole road through the
// approval page.
#include "account_support.h"

#include "service/errors.h"
#include "service/site_links.h"

#include <QUrl>

#include <limits>

namespace fw::test {
namespace {

// Each test scripts the service, starts a sign-in, moves a fake clock to the moment a poll is due,
// and then checks the model's state against what the service counted. Order matters: login timing
// and scripted start answers are set before the start, since the model takes its interval and
// lifetime from the start answer, and a scripted poll answer goes in before the clock move that
// makes that poll due. Loops over cases share one model and one service, so each round ends by
// cancelling the sign-in. One test builds its own model around a recording clock to look at the
// timers themselves.
class SignInTest : public AccountModelTest {
protected:
    // Starts a sign-in and waits until the code is shown.
    void startAndWait() {
        model().startSignIn();
        // The starting state is set inside startSignIn(), before any answer arrives, so it has to
        // be checked ahead of settle().
        EXPECT_EQ(model().signIn(), SignInState::starting());
        settle();
        // A failed ASSERT here leaves just this helper; the calling test runs on, so its later
        // checks may fail as well.
        ASSERT_TRUE(model().signIn());
        ASSERT_EQ(model().signIn()->kind, SignInState::Kind::waiting);
    }
    // False both when no sign-in is shown and when it has ended, so callers need not test the
    // optional first.
    bool waitingStill() {
        const std::optional<SignInState> state = model().signIn();
        return state && state->kind == SignInState::Kind::waiting;
    }
};

TEST_F(SignInTest, PollAnswersDecideTheOutcome) {
    struct Case {
        const char* what;
        int status;
        std::string body;
        std::string contentType;
        std::optional<QString> failure;  // none: still waiting
    };
    const std::string html = "text/html";
    // The cases pin an order of precedence. A slow_down error beats a token in the same 200
    // answer, and 410 and 403 are decided by status, with their message ignored. Otherwise a
    // message present in the body is shown, even an empty one, and without a message the text is
    // built from the status, as in "Sign-in failed (HTTP 502)."
    const Case cases[] = {
        {"428 with an empty body", 428, "", "application/json", std::nullopt},
        {"400 authorization_pending", 400, R"({"error":"authorization_pending"})", "application/json", std::nullopt},
        {"429 slows down", 429, "", "application/json", std::nullopt},
        {"slow_down under 200 with a token", 200, R"({"token":"t","error":"slow_down"})", "application/json",
         std::nullopt},
        {"410 whatever its body", 410, R"({"message":"gone"})", "application/json",
         QString("The sign-in code expired. Try again.")},
        {"403 whatever its body", 403, R"({"message":"no"})", "application/json",
         QString("Sign-in was denied in the browser.")},
        {"200 without token or message", 200, "{}", "application/json", QString("Sign-in failed (HTTP 200).")},
        {"500 with a message", 500, R"({"message":"Try later."})", "application/json", QString("Try later.")},
        {"an empty message counts", 400, R"({"error":"other","message":""})", "application/json", QString("")},
        {"502 with an HTML page", 502, "<html><body>Bad gateway</body></html>", html,
         QString("Sign-in failed (HTTP 502).")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        service().setLoginTiming(1, 600);
        startAndWait();
        // Scripted while the sign-in is waiting and before the clock moves, so the first poll, due
        // at 1 s, is the request that meets this answer.
        answerNext("POST", "/api/cli/token", c.status, c.body, 1, c.contentType);
        advance(1s);
        EXPECT_EQ(tokenPolls(), 1u);
        // Tests whether a failure is expected, not whether its text is empty: the empty-message
        // case holds an empty QString and still expects a failed state.
        if (c.failure) {
            EXPECT_EQ(model().signIn(), SignInState::failed(*c.failure));
        } else {
            EXPECT_TRUE(waitingStill());
            // Exactly one timer: zero would mean polling had stopped, two would mean a second
            // chain of polls.
            EXPECT_EQ(clock().pendingCalls(), 1u) << "the next poll is scheduled";
        }
        // Checked in each case, also where the answer carried the token "t" beside slow_down.
        EXPECT_FALSE(model().token());
        model().cancelSignIn();
        // The check for exactly one poll holds in each round only if the polls of earlier rounds
        // are no longer counted.
        service().reset();
    }
}

TEST_F(SignInTest, IntervalsComeFromTheStartAnswer) {
    struct Case {
        std::optional<double> interval;
        std::chrono::milliseconds expected;
    };
    // No interval gives 3 s, 0.2 s is raised to a minimum of 1 s, and 7 s is used as it stands.
    for (const Case& c : {Case{std::nullopt, 3000ms}, Case{0.2, 1000ms}, Case{7, 7000ms}}) {
        SCOPED_TRACE(c.expected.count());
        service().setLoginTiming(c.interval, 600);
        startAndWait();
        // Two rounds show that the interval also holds after a pending answer. For 7 s, the count
        // is still 0 at 6999 ms and 1 at 7000 ms, then 1 at 13999 ms and 2 at 14000 ms.
        for (int poll = 1; poll <= 2; ++poll) {
            advance(c.expected - 1ms);
            EXPECT_EQ(tokenPolls(), static_cast<size_t>(poll - 1));
            advance(1ms);
            EXPECT_EQ(tokenPolls(), static_cast<size_t>(poll));
        }
        model().cancelSignIn();
        service().reset();
    }
}

// Virtual time that also records how long each timer asked for was.
class RecordingClock : public Clock {
public:
    explicit RecordingClock(FakeClock& inner) : inner_(inner) {}
    QDateTime now() const override { return inner_.now(); }
    // The timer itself is set on the inner clock, so moving that clock still fires it; the wrapper
    // just notes the length asked for.
    CallHandle callAfter(std::chrono::milliseconds delay, std::function<void()> fn) override {
        delays.push_back(delay);
        return inner_.callAfter(delay, std::move(fn));
    }
    std::vector<std::chrono::milliseconds> delays;

private:
    // Borrowed, not owned: the fake clock must outlive this wrapper and the model that holds it.
    FakeClock& inner_;
};

TEST_F(SignInTest, AnIntervalLongerThanOneTimerIsWaitedInFull) {
    // 30 days between polls: more than one of the platform's timers can wait.
    constexpr std::chrono::milliseconds month = 30 * 24h;
    // 2,592,000 s is 2,592,000,000 ms, above the 2,147,483,647 that a 32-bit int can hold, so the
    // wait has to be split over several timers.
    service().setLoginTiming(30 * 24 * 3600, 600);
    auto recording = std::make_shared<RecordingClock>(clock());
    Platform platform = fakes().platform();
    platform.clock = recording;
    // A separate model, because the clock is handed over with the platform. startAndWait() works
    // on model(), so the waiting is spelled out for m below.
    AppModel m(platform);
    const auto idle = [&] { return m.pendingBackgroundTasks() == 0; };
    m.startSignIn();
    ASSERT_TRUE(waitUntil([&] { return m.signIn() && m.signIn()->kind == SignInState::Kind::waiting; }));
    clock().advance(month - 1ms);
    ASSERT_TRUE(waitUntil(idle));
    // A timer that ends partway through the split wait must lead to another timer, not to an early
    // poll.
    EXPECT_EQ(tokenPolls(), 0u);
    clock().advance(1ms);
    // Both conditions are needed: the service can have counted the poll while the model is still
    // handling its answer.
    ASSERT_TRUE(waitUntil([&] { return tokenPolls() == 1u && idle(); }));
    // The code's 600 s were over long ago: the pending answer ends it.
    EXPECT_EQ(m.signIn(), SignInState::failed("The sign-in code expired. Try again."));
    // With an empty list the loop below would pass without checking anything.
    ASSERT_FALSE(recording->delays.empty());
    for (const auto delay : recording->delays) EXPECT_LE(delay.count(), std::numeric_limits<int>::max());
}

TEST_F(SignInTest, EachSlowDownAddsFiveSeconds) {
    service().setLoginTiming(5, 600);
    service().scriptSlowDown(2);
    startAndWait();
    advance(5s);
    EXPECT_EQ(tokenPolls(), 1u);
    // The first slow-down raised the interval from 5 s to 10 s, so the second poll is due at 15 s
    // after the start, not at 10 s.
    advance(10s - 1ms);
    EXPECT_EQ(tokenPolls(), 1u);
    advance(1ms);
    EXPECT_EQ(tokenPolls(), 2u);
    // Two slow-downs: 15 s from now on, also after a pending answer.
    for (int poll = 3; poll <= 4; ++poll) {
        // Polls three and four fall at 30 s and 45 s. The third gets a plain pending answer, which
        // must not bring the interval back to 5 s.
        advance(15s - 1ms);
        EXPECT_EQ(tokenPolls(), static_cast<size_t>(poll - 1));
        advance(1ms);
        EXPECT_EQ(tokenPolls(), static_cast<size_t>(poll));
    }
    EXPECT_TRUE(waitingStill());
}

TEST_F(SignInTest, ExpiryEndsTheSignIn) {
    // A code that is already expired: the page opens, but nothing is polled.
    service().setLoginTiming(1, 0);
    model().startSignIn();
    settle();
    EXPECT_EQ(model().signIn(), SignInState::failed("The sign-in code expired. Try again."));
    EXPECT_EQ(fakes().urlOpener->opened.size(), 1);
    advance(10s);
    EXPECT_EQ(tokenPolls(), 0u);

    // Offline the whole time: polls go on silently until the deadline.
    service().setLoginTiming(1, 3);
    // A dropped connection is not an answer, so it must neither end the sign-in nor show an error
    // before the deadline.
    service().addFault({"POST", "/api/cli/token", 0, -1, fw::local::fault::DropConnection{true}});
    startAndWait();
    // Stepped one interval at a time, so that each poll fails and sets the next timer before the
    // clock moves on; polls fall at 1, 2 and 3 s.
    advance(1s);
    advance(1s);
    EXPECT_TRUE(waitingStill());
    advance(1s);
    EXPECT_EQ(model().signIn(), SignInState::failed("The sign-in code expired. Try again."));
    EXPECT_EQ(tokenPolls(), 3u) << "the poll after the last wait goes out at the deadline";

    // Without expiresIn the code lives 600 s.
    service().clearFaults();
    service().setLoginTiming(100, std::nullopt);
    startAndWait();
    // 500 s is still inside the default lifetime, and the further 100 s lands exactly on its end
    // at 600 s.
    advance(500s);
    EXPECT_TRUE(waitingStill());
    advance(100s);
    EXPECT_EQ(model().signIn(), SignInState::failed("The sign-in code expired. Try again."));
}

TEST_F(SignInTest, VerificationPageIsAWebLinkOrTheSite) {
    struct Case {
        std::string startBody;
        QString shown;
    };
    // The complete link is chosen if present, otherwise the plain one, and just that choice is
    // checked. A rejected complete link therefore leads to the site, not back to the valid plain
    // link, as the last two cases show.
    const Case cases[] = {
        {R"({"deviceCode":"d","userCode":"U","verifyUrl":"https://x.test/a","verifyUrlComplete":"https://x.test/a?c=U"})",
         "https://x.test/a?c=U"},
        {R"({"deviceCode":"d","userCode":"U","verifyUrl":"https://x.test/a"})", "https://x.test/a"},
        {R"({"deviceCode":"d","userCode":"U","verifyUrl":"not a url"})", siteBaseURL()},
        // A complete form that is present wins even when empty, and an empty one is no page.
        {R"({"deviceCode":"d","userCode":"U","verifyUrl":"https://x.test/a","verifyUrlComplete":""})", siteBaseURL()},
        // Only web pages go to the browser.
        {R"({"deviceCode":"d","userCode":"U","verifyUrl":"https://x.test/a","verifyUrlComplete":"file:///etc/passwd"})",
         siteBaseURL()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startBody);
        // The opener's list grows from case to case; cleared, it can be compared whole below,
        // which also proves that a single page was opened.
        fakes().urlOpener->opened.clear();
        answerNext("POST", "/api/cli/login", 200, c.startBody);
        model().startSignIn();
        settle();
        EXPECT_EQ(model().signIn(), SignInState::waiting("U", c.shown));
        EXPECT_EQ(fakes().urlOpener->opened, QStringList{c.shown});
        model().cancelSignIn();
    }
}

TEST_F(SignInTest, StartFailureShowsTheServiceMessage) {
    const std::string body = R"({"error":"down","message":"Sign-in is down."})";
    answerNext("POST", "/api/cli/login", 503, body);
    model().startSignIn();
    settle();
    // Built with the same error type and text function the application has, so the test follows
    // the service's message without fixing its exact wording here.
    const QString expected =
        errorText(std::make_exception_ptr(APIError::fromResponse(503, QByteArray::fromStdString(body))));
    EXPECT_EQ(model().signIn(), SignInState::failed(expected));
    EXPECT_TRUE(fakes().urlOpener->opened.isEmpty());
    advance(10s);
    EXPECT_EQ(tokenPolls(), 0u) << "nothing is retried";
}

TEST_F(SignInTest, AnAnswerAfterTheDeadlineEndsAsExpired) {
    // The poll after the last wait goes out at the deadline; pending or slow-down then
    // means expired, not another round.
    for (const int status : {428, 429}) {
        SCOPED_TRACE(status);
        // Interval and lifetime are both 1 s, so the very first poll falls on the deadline.
        service().setLoginTiming(1, 1);
        startAndWait();
        answerNext("POST", "/api/cli/token", status, "");
        advance(1s);
        EXPECT_EQ(tokenPolls(), 1u);
        EXPECT_EQ(model().signIn(), SignInState::failed("The sign-in code expired. Try again."));
        advance(30s);
        EXPECT_EQ(tokenPolls(), 1u);
        model().cancelSignIn();
        service().reset();
    }
}

TEST_F(SignInTest, CancelDuringADelayedPollLeavesNoSheet) {
    service().setLoginTiming(1, 600);
    startAndWait();
    service().holdRequests("POST", "/api/cli/token");
    clock().advance(1s);
    // Makes sure the poll has reached the service before the cancel; otherwise the cancel could
    // stop the timer's work first and the late answer would go untested.
    ASSERT_TRUE(service().waitForHeld(1, 10s));
    model().cancelSignIn();
    EXPECT_FALSE(model().signIn());
    service().releaseRequests();
    settle();
    EXPECT_FALSE(model().signIn());
    advance(10s);
    EXPECT_EQ(tokenPolls(), 1u);
    // A late pending answer that was still acted on would have left a timer for the next poll
    // here.
    EXPECT_EQ(clock().pendingCalls(), 0u);
}

TEST_F(SignInTest, CancelWhileTheStartRequestIsOutLeavesNoSheet) {
    service().setLoginTiming(1, 600);
    // Held before the start, so that the cancel is certain to come while the request has no answer
    // yet.
    service().holdRequests("POST", "/api/cli/login");
    model().startSignIn();
    ASSERT_TRUE(service().waitForHeld(1, 10s));
    model().cancelSignIn();
    EXPECT_FALSE(model().signIn());
    service().releaseRequests();
    settle();
    EXPECT_FALSE(model().signIn()) << "the code that came back is not shown";
    EXPECT_TRUE(fakes().urlOpener->opened.isEmpty());
    advance(10s);
    EXPECT_EQ(tokenPolls(), 0u);
}

TEST_F(SignInTest, StartingAgainLeavesOnePoller) {
    service().setLoginTiming(1, 600);
    startAndWait();
    // Started over without a cancel: the new start has to retire the first sign-in and its timer
    // by itself.
    startAndWait();
    advance(1s);
    advance(1s);
    const auto logins = service().logins();
    ASSERT_EQ(logins.size(), 2u);
    // Had the first timer survived, the old login would show polls of its own after these two
    // seconds.
    EXPECT_EQ(logins[0].polls, 0);
    EXPECT_EQ(logins[1].polls, 2);
    // The link is taken from the model itself, so this compares just the state and the second
    // login's code.
    EXPECT_EQ(model().signIn(), SignInState::waiting(QString::fromStdString(logins[1].userCode),
                                                     model().signIn()->url));
}

TEST_F(SignInTest, ApprovedInTheBrowserSignsIn) {
    fw::local::AccountSpec spec;
    spec.userId = "u-7";
    spec.email = "seven@example.com";
    const std::string browserToken = service().addAccount(spec);
    service().setBrowserAccount(browserToken);
    service().setLoginTiming(2, 600);
    // Set beforehand so that the empty notice after success shows it was cleared.
    model().setNotice(QString("Something earlier."));
    startAndWait();

    // The page the model opened shows the code with the two buttons.
    ASSERT_EQ(fakes().urlOpener->opened.size(), 1);
    const QUrl page(fakes().urlOpener->opened.front());
    const std::string userCode = model().signIn()->userCode.toStdString();
    httplib::Client web = browser();
    // The client is already bound to the service's host, so just the path and query of the opened
    // link are passed on.
    auto shown = web.Get((page.path() + "?" + page.query()).toStdString());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->status, 200);
    EXPECT_NE(shown->body.find(userCode), std::string::npos);
    EXPECT_NE(shown->body.find(">Approve<"), std::string::npos);
    EXPECT_NE(shown->body.find(">Deny<"), std::string::npos);

    // The poll at 2 s comes before the approval and the one at 4 s after it, which makes the two
    // polls counted at the end.
    advance(2s);
    EXPECT_TRUE(waitingStill()) << "pending until approved";
    auto pressed = web.Post("/device", "code=" + userCode + "&decision=approve", "application/x-www-form-urlencoded");
    ASSERT_TRUE(pressed);
    EXPECT_EQ(pressed->status, 200);

    advance(2s);
    EXPECT_FALSE(model().signIn());
    EXPECT_FALSE(model().notice());
    ASSERT_TRUE(model().token());
    EXPECT_EQ(fakes().tokens->stored, model().token());
    EXPECT_TRUE(service().tokenValid(model().token()->toStdString()));
    ASSERT_TRUE(model().me());
    EXPECT_EQ(model().me()->signedIn, true);
    EXPECT_EQ(model().me()->user->id, "u-7");
    EXPECT_EQ(model().accountName(), "seven@example.com");
    // This is 2^31, one more than a signed 32-bit int holds, so the limit must keep its full width
    // on the way from the answer.
    EXPECT_EQ(model().limits().maxBytes, 2147483648);
    // The account refresh ran with the new token and cached its answer.
    const auto me = service().requestsMatching("GET", "/api/me");
    ASSERT_FALSE(me.empty());
    EXPECT_EQ(me.back().header("Authorization"), "Bearer " + model().token()->toStdString());
    EXPECT_TRUE(settings().data(keys::cachedMe));
    // The inbox loop started, and the permission was asked once.
    EXPECT_EQ(inboxRequests(), 1u);
    EXPECT_EQ(fakes().notifications->permissionRequests, 1);
    // No poll after success.
    advance(10s);
    EXPECT_EQ(tokenPolls(), 2u);
}

TEST_F(SignInTest, DeniedInTheBrowser) {
    service().setLoginTiming(1, 600);
    startAndWait();
    httplib::Client web = browser();
    auto pressed = web.Post("/device", "code=" + model().signIn()->userCode.toStdString() + "&decision=deny",
                            "application/x-www-form-urlencoded");
    ASSERT_TRUE(pressed);
    // Pressing Deny changes nothing in the model by itself; it learns of the decision from its
    // next poll.
    advance(1s);
    EXPECT_EQ(model().signIn(), SignInState::failed("Sign-in was denied in the browser."));
    EXPECT_FALSE(model().token());
}

TEST_F(SignInTest, TheApprovalPageRefusesWhatWaitsForNoDecision) {
    service().setLoginTiming(1, 600);
    startAndWait();
    const std::string code = model().signIn()->userCode.toStdString();
    httplib::Client web = browser();
    EXPECT_EQ(web.Get("/device?code=NOPE-NOPE")->status, 404);
    // The code is valid but the decision is not. The refusal must leave the code open, since the
    // deny further down still has to succeed with 200.
    EXPECT_EQ(web.Post("/device", "code=" + code + "&decision=maybe", "application/x-www-form-urlencoded")->status,
              400);
    EXPECT_EQ(web.Post("/device", "code=NOPE-NOPE&decision=approve", "application/x-www-form-urlencoded")->status,
              404);
    // A page without a code asks for one; markup in a code is never echoed as markup.
    auto blank = web.Get("/device");
    ASSERT_TRUE(blank);
    EXPECT_NE(blank->body.find("<input name=\"code\">"), std::string::npos);
    // %3Cb%3E is the percent-encoded form of <b>.
    EXPECT_EQ(web.Get("/device?code=%3Cb%3E")->body.find("<b>"), std::string::npos);
    // Decided once, the code is gone from the page.
    EXPECT_EQ(web.Post("/device", "code=" + code + "&decision=deny", "application/x-www-form-urlencoded")->status,
              200);
    EXPECT_EQ(web.Post("/device", "code=" + code + "&decision=approve", "application/x-www-form-urlencoded")->status,
              404);
    // The poll reports the first decision, so the refused approve has not replaced the deny.
    advance(1s);
    EXPECT_EQ(model().signIn(), SignInState::failed("Sign-in was denied in the browser."));
}

TEST_F(SignInTest, ARefreshThatEndsTheSessionStillLetsTheStepsFinish) {
    service().setAutoApprove(service().addAccount());
    service().setLoginTiming(1, 600);
    SendOptions chosen = model().options();
    // The chosen expiry, 3600, differs from the stored default, 86400, so that a reset can be told
    // from a value left alone.
    chosen.expiresIn = 3600;
    model().setOptions(chosen);
    settings().setValue(keys::defaultExpiry, 86400);
    // The poll hands out a token first; this 401 then meets the account refresh that follows and
    // takes the token away again.
    answerNext("GET", "/api/me", 401, R"({"error":"unauthorized","message":"Sign in first."})");
    startAndWait();
    advance(1s);
    EXPECT_FALSE(model().token());
    EXPECT_EQ(model().notice(), "Your sign-in expired. Sign in again to use your account.");
    EXPECT_EQ(model().options().expiresIn, 86400) << "the expiry is reset to the default";
    EXPECT_EQ(inboxRequests(), 0u) << "no loop without a token";
    // The permission is still asked for, although the refresh has just ended the session: the
    // steps after it run to their end.
    EXPECT_EQ(fakes().notifications->permissionRequests, 1);
    EXPECT_FALSE(model().signIn());
}

}  // namespace
}  // namespace fw::test
