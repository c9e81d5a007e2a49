/*
 * Runs APIClient against a local test service and checks both directions: what a call sends, read
 * back from the service's request log, and how an answer turns into a result, an APIError or a
 * DecodingError. answerNext prepares answers the service would not give by itself, and lastRequest
 * reads the newest log entry, so it has to follow the call it is about before another request goes
 * out. Tests with accounts or seeded transfers rely on the service's own state instead.
 */
#include "service/api_client.h"
#include "service/errors.h"
#include "support/service_fixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace fw {
namespace {

using namespace std::chrono_literals;
using local::FaultRule;
namespace fault = local::fault;

class APIClientTest : public test::ServiceTest {
protected:
    // An empty log fails the test but still returns a blank request: back() on an empty container
    // is undefined, and an ASSERT cannot be used in a function that returns a value.
    local::LoggedRequest lastRequest() {
        const auto log = service().requests();
        EXPECT_FALSE(log.empty());
        return log.empty() ? local::LoggedRequest{} : log.back();
    }
    // Queues an answer that serves one matching request; after that the service answers for itself
    // again. The path may hold wildcards, such as * in place of an id or code and ** for whatever
    // path comes. The content type is JSON even when the body is empty.
    void answerNext(const std::string& method, const std::string& path, int status, std::string body) {
        service().addFault(FaultRule{method, path, 0, 1, fault::Status{status, std::move(body), "application/json"}});
    }
};

TEST_F(APIClientTest, SignedOutRequestsCarryTheUserAgentAndNoAuthorization) {
    const MeResponse me = APIClient().fetchMe();
    EXPECT_EQ(me.signedIn, false);
    ASSERT_TRUE(me.limits.has_value());
    EXPECT_EQ(me.limits->maxBytes, 524288000);
    const auto request = lastRequest();
    EXPECT_EQ(request.target, "/api/me");
    EXPECT_EQ(request.header("User-Agent"), "Ferrywell-Desktop/1.0 (macOS)");
    EXPECT_FALSE(request.hasHeader("Authorization"));
}

TEST_F(APIClientTest, ATokenTravelsAsBearerByPresence) {
    const std::string token = service().addAccount();
    const MeResponse me = APIClient(QString::fromStdString(token)).fetchMe();
    EXPECT_EQ(me.signedIn, true);
    EXPECT_EQ(lastRequest().header("Authorization"), "Bearer " + token);

    // An empty token is still a token: presence decides.
    EXPECT_EQ(APIClient(QString()).makeRequest("/api/me", "GET").headers.get("Authorization"), "Bearer ");
}

// Header names match without regard to case, so "authorization" takes the place of the built
// "Authorization" instead of travelling beside it. The second half sends the built request to show
// that the replacement also reaches the service.
TEST_F(APIClientTest, ACallersHeaderReplacesTheBuildersOwn) {
    EXPECT_EQ(APIClient(QStringLiteral("t")).makeRequest("/api/me", "GET", {{"authorization", "Basic x"}})
                  .headers.get("Authorization"),
              "Basic x");
    const HttpRequest request =
        APIClient().makeRequest("/api/me", "GET", {{"user-agent", "Other/2"}, {"X-Extra", "1"}});
    EXPECT_EQ(request.headers.get("User-Agent"), "Other/2");
    APIClient().sendRaw(request);
    EXPECT_EQ(lastRequest().header("User-Agent"), "Other/2");
    EXPECT_EQ(lastRequest().header("X-Extra"), "1");
}

TEST_F(APIClientTest, StatusesOutside200To299BecomeAPIErrors) {
    for (int status : {200, 202, 299}) {
        answerNext("GET", "/api/code/*", status, R"({"id":"abc123"})");
        EXPECT_EQ(APIClient().lookupCode("123456"), "abc123") << status;
    }
    // The body for 300, 400 and 500 would decode as it stands, so the status alone must cause the
    // error.
    for (int status : {300, 304, 400, 500}) {
        // A 304 carries no body; one sent anyway would corrupt the reused connection.
        answerNext("GET", "/api/code/*", status, status == 304 ? "" : R"({"id":"abc123"})");
        try {
            APIClient().lookupCode("123456");
            // FAIL would leave the test at the first wrong status; this records it and goes on
            // with the next.
            ADD_FAILURE() << status;
        } catch (const APIError& e) {
            EXPECT_EQ(e.status(), status);
        }
    }
}

TEST_F(APIClientTest, RedirectsAreNotFollowed) {
    service().addFault(FaultRule{"GET", "/api/me", 0, 1, fault::Status{302, "", ""}});
    try {
        APIClient(QStringLiteral("secret")).fetchMe();
        FAIL();
    } catch (const APIError& e) {
        EXPECT_EQ(e.status(), 302);
        EXPECT_EQ(e.code(), "http_302");
    }
    // A followed redirect would show up as a second entry in the log.
    EXPECT_EQ(service().requests().size(), 1u);
}

TEST_F(APIClientTest, AnEmptySuccessBodyIsAcknowledgementOnlyForDelete) {
    const auto seeded = service().seedTransfer({});
    service().setDeleteAnswersEmpty(true);
    EXPECT_NO_THROW(APIClient().deleteTransfer(QString::fromStdString(seeded.id), QString::fromStdString(seeded.ownerToken)));
    EXPECT_EQ(lastRequest().header("X-Owner-Token"), seeded.ownerToken);

    answerNext("DELETE", "/api/transfers/*", 200, "");
    EXPECT_NO_THROW(APIClient().deleteTransfer("abc", std::nullopt));

    // 204 is a success, so its empty body is a decoding failure everywhere else.
    for (int status : {200, 204}) {
        answerNext("GET", "/api/me", status, "");
        EXPECT_THROW(APIClient().fetchMe(), DecodingError) << status;
    }
}

// "ok" must be a boolean, but its value does not matter: false passes, while "yes" is a
// DecodingError. By the last call both queued answers are used up, so it is the service itself
// that turns down the id "unknown".
TEST_F(APIClientTest, DeleteIgnoresTheValueOfOkButNotAnUnreadableBody) {
    answerNext("DELETE", "/api/transfers/*", 200, R"({"ok":false})");
    EXPECT_NO_THROW(APIClient().deleteTransfer("abc", std::nullopt));
    EXPECT_FALSE(lastRequest().hasHeader("X-Owner-Token"));
    answerNext("DELETE", "/api/transfers/*", 200, R"({"ok":"yes"})");
    EXPECT_THROW(APIClient().deleteTransfer("abc", std::nullopt), DecodingError);
    EXPECT_THROW(APIClient().deleteTransfer("unknown", std::nullopt), APIError);
}

TEST_F(APIClientTest, VariableSegmentsArePercentEncoded) {
    // Answers whatever path is requested, so the test depends on the logged target and not on how
    // the service routes odd paths.
    answerNext("GET", "**", 404, "");
    EXPECT_THROW(APIClient().fetchTransfer("a b"), APIError);
    EXPECT_EQ(lastRequest().target, "/api/transfers/a%20b");
    answerNext("GET", "**", 404, "");
    // Sent as it is, /api/transfers/.. could be normalised to /api/ and so name another resource.
    EXPECT_THROW(APIClient().fetchTransfer(".."), APIError);
    EXPECT_EQ(lastRequest().target, "/api/transfers/%2E%2E");
    answerNext("GET", "**", 404, "");
    EXPECT_THROW(APIClient().lookupCode(QString::fromUtf8("١٢٣٤٥٦")), APIError);
    EXPECT_EQ(lastRequest().target, "/api/code/%D9%A1%D9%A2%D9%A3%D9%A4%D9%A5%D9%A6");
}

// The steps share one transfer and depend on their order: the expiry read first is the baseline
// for the extension, the second extension gets a 409 because the first has gone through, and
// deletion comes last since the id stops working after it.
TEST_F(APIClientTest, LookupDescribeUnlockExtendAndDeleteASeededTransfer) {
    local::SeedSpec seedSpec;
    seedSpec.name = "photo.jpg";
    seedSpec.bytes = "0123456789";
    seedSpec.password = "pw";
    const auto seeded = service().seedTransfer(seedSpec);
    const QString id = QString::fromStdString(seeded.id);
    const APIClient client;

    EXPECT_EQ(client.lookupCode(QString::fromStdString(seeded.code)), id);
    EXPECT_EQ(lastRequest().target, "/api/code/" + seeded.code);

    const TransferMeta meta = client.fetchTransfer(id);
    EXPECT_EQ(meta.id, id);
    EXPECT_EQ(meta.name, "photo.jpg");
    EXPECT_EQ(meta.size, 10);
    EXPECT_EQ(meta.hasPassword, true);

    try {
        client.unlock(id, "wrong");
        FAIL();
    } catch (const APIError& e) {
        EXPECT_EQ(e.status(), 403);
    }
    EXPECT_FALSE(client.unlock(id, "pw").isEmpty());
    const auto unlock = lastRequest();
    EXPECT_EQ(unlock.header("Content-Type"), "application/json");
    EXPECT_EQ(unlock.body, R"({"password":"pw"})");

    const double expiry = client.extendTransfer(id, QString::fromStdString(seeded.ownerToken));
    EXPECT_GT(expiry, meta.expiresAt.value_or(0));
    const auto extend = lastRequest();
    EXPECT_EQ(extend.bodySize, 0);
    EXPECT_FALSE(extend.hasHeader("Content-Type"));
    EXPECT_EQ(extend.header("X-Owner-Token"), seeded.ownerToken);
    try {
        client.extendTransfer(id, QString::fromStdString(seeded.ownerToken));
        FAIL();
    } catch (const APIError& e) {
        EXPECT_EQ(e.status(), 409);
    }

    client.deleteTransfer(id, QString::fromStdString(seeded.ownerToken));
    EXPECT_THROW(client.fetchTransfer(id), APIError);
}

TEST_F(APIClientTest, ExtendWithoutAnOwnerTokenSendsNeitherHeaderNorBody) {
    // The half millisecond shows that the expiry stays a double; cutting it to an integer would
    // fail the comparison.
    answerNext("POST", "/api/transfers/*/extend", 200, R"({"expiresAt":1700000000000.5})");
    EXPECT_DOUBLE_EQ(APIClient().extendTransfer("abc", std::nullopt), 1700000000000.5);
    const auto request = lastRequest();
    EXPECT_FALSE(request.hasHeader("X-Owner-Token"));
    EXPECT_FALSE(request.hasHeader("Content-Type"));
    EXPECT_EQ(request.bodySize, 0);
}

TEST_F(APIClientTest, TheAccountsTransfersListsWhatItOwns) {
    const std::string token = service().addAccount();
    local::SeedSpec mine;
    mine.name = "mine.txt";
    mine.ownerBearer = token;
    service().seedTransfer(mine);
    // A second transfer not tied to the account, which must not turn up in its list.
    service().seedTransfer(local::SeedSpec{});
    const auto transfers = APIClient(QString::fromStdString(token)).fetchAccountTransfers();
    ASSERT_EQ(transfers.size(), 1u);
    EXPECT_EQ(transfers[0].name, "mine.txt");
}

TEST_F(APIClientTest, ARevokedTokenGetsTheSignInMessage) {
    const std::string token = service().addAccount();
    service().revokeToken(token);
    try {
        APIClient(QString::fromStdString(token)).fetchMe();
        FAIL();
    } catch (const APIError& e) {
        EXPECT_EQ(e.status(), 401);
        EXPECT_EQ(errorText(e), "Your sign-in expired or was revoked. Sign in again.");
        // The text of what() can end up in logs, so it must not carry the token.
        EXPECT_FALSE(QString::fromUtf8(e.what()).contains(QString::fromStdString(token)));
    }
}

}  // namespace
}  // namespace fw
