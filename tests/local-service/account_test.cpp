/*
 * Checks the account side of the local service over HTTP: who the caller is, signing in a device,
 * and what an owner may do with transfers. The tests send requests through the fixture's client
 * and use the service object directly for what a request cannot do here, such as adding accounts
 * or approving, denying and expiring sign-ins. Statuses and error words are compared exactly,
 * since a client tells the cases apart by them.
 */
#include "wire.h"

#include <QJsonArray>

namespace fw::local::test {
namespace {

class AccountTest : public WireTest {
protected:
    httplib::Headers bearer(const std::string &token) {
        return {{"Authorization", "Bearer " + token}};
    }
    // One poll of a pending sign-in. The device code identifies the sign-in, so no bearer token is
    // sent.
    httplib::Result poll(const std::string &deviceCode) {
        return postJSON("/api/cli/token", text({{"deviceCode", QString::fromStdString(deviceCode)}}));
    }
};

TEST_F(AccountTest, AnonymousSignedInAndRevokedAnswersOfMe) {
    auto anonymous = client.Get("/api/me");
    ASSERT_TRUE(anonymous);
    // Compared as a whole string, which also pins the key order and the lack of spaces. The
    // anonymous size limit is 500 * 1024 * 1024 bytes.
    EXPECT_EQ(anonymous->body,
              R"({"limits":{"expiries":[3600,86400,259200],"maxBytes":524288000},"signedIn":false})");

    auto accountSpec = account("u1");
    accountSpec.email = "a@b.c";
    const auto token = service.addAccount(accountSpec);
    auto me = client.Get("/api/me", bearer(token));
    const auto o = parseObject(me->body);
    EXPECT_TRUE(o.value("signedIn").toBool());
    EXPECT_EQ(str(o.value("user").toObject(), "email"), "a@b.c");
    // The signed-in limit is 2^31, one more than a 32-bit int holds, hence toInteger and not
    // toInt.
    EXPECT_EQ(o.value("limits").toObject().value("maxBytes").toInteger(), 2147483648);

    // The same token that worked above must now be refused with 401, not treated as an anonymous
    // caller, who would get a normal answer.
    service.revokeToken(token);
    auto revoked = client.Get("/api/me", bearer(token));
    EXPECT_EQ(revoked->status, 401);
    EXPECT_EQ(str(parseObject(revoked->body), "error"), "unauthorized");
}

TEST_F(AccountTest, DeviceSignInPendingSlowDownApprovalAndLogout) {
    const auto owner = service.addAccount(account("u1"));
    auto start = postJSON("/api/cli/login", text({{"name", "Ferrywell on test"}}));
    ASSERT_EQ(start->status, 200);
    const auto s = parseObject(start->body);
    const auto deviceCode = str(s, "deviceCode");
    // Two codes belong to one sign-in: the device polls with deviceCode, while userCode goes into
    // the link and is what approval names.
    const auto userCode = str(s, "userCode");
    EXPECT_EQ(str(s, "verifyUrlComplete"), service.baseURL() + "/device?code=" + userCode);
    EXPECT_EQ(service.logins().at(0).clientName, "Ferrywell on test");

    EXPECT_EQ(str(parseObject(poll(deviceCode)->body), "error"), "authorization_pending");
    // Scripts a single slow_down, so the poll after it is back to authorization_pending and the
    // sign-in is still alive.
    service.scriptSlowDown(1);
    EXPECT_EQ(str(parseObject(poll(deviceCode)->body), "error"), "slow_down");
    EXPECT_EQ(str(parseObject(poll(deviceCode)->body), "error"), "authorization_pending");

    // Approval yields a new token for the owner's account, and the next poll must deliver that
    // very token.
    const auto issued = service.approveLogin(userCode, owner);
    ASSERT_TRUE(issued);
    auto approved = poll(deviceCode);
    ASSERT_EQ(approved->status, 200);
    const auto a = parseObject(approved->body);
    EXPECT_EQ(str(a, "token"), *issued);
    EXPECT_EQ(str(a.value("user").toObject(), "id"), "u1");
    EXPECT_NE(poll(deviceCode)->status, 200) << "a token is handed out once";

    auto logout = client.Post("/api/cli/logout", bearer(*issued), "", "");
    EXPECT_EQ(logout->status, 200);
    // Logging out ends just the device's token; the owner's own token stays valid.
    EXPECT_FALSE(service.tokenValid(*issued));
    EXPECT_TRUE(service.tokenValid(owner));
}

TEST_F(AccountTest, DeniedAndExpiredSignInsEndWithTheirStatuses) {
    // Each round starts a fresh sign-in, as the one before has ended: denied polls answer 403,
    // expired ones 410.
    for (const bool deny : {true, false}) {
        const auto s = parseObject(postJSON("/api/cli/login", text({{"name", "x"}}))->body);
        if (deny)
            service.denyLogin(str(s, "userCode"));
        else
            service.expireLogin(str(s, "userCode"));
        EXPECT_EQ(poll(str(s, "deviceCode"))->status, deny ? 403 : 410);
    }
}

TEST_F(AccountTest, OwnerListsInboxExtendAndDelete) {
    const auto token = service.addAccount(account("u1"));
    auto body = validCreateBody(3, 4);
    // This transfer is addressed to the account itself, which puts it in the inbox under its
    // device name.
    body["toSelf"] = true;
    body["device"] = "Phone";
    auto created = parseObject(postJSON("/api/transfers", text(body), bearer(token))->body);
    Created t{str(created, "id"), str(created, "code"), str(created, "ownerToken"), 4, 1};
    auto part = putPart(t, 1, "abc");
    // The etag from the part's answer is handed back on completion, tying the finished transfer to
    // the bytes that were stored.
    ASSERT_EQ(complete(t, {QJsonObject{{"partNumber", 1},
                                       {"etag", parseObject(part->body).value("etag")}}})
                  ->status,
              200);
    const auto plain = upload("xy", 4, bearer(token));

    const auto inbox = parseObject(client.Get("/api/me/inbox", bearer(token))->body);
    // Two transfers exist but the inbox holds one; the plain upload shows up in the transfers list
    // below and not here. The assertion also guards the index 0 that follows.
    ASSERT_EQ(inbox.value("items").toArray().size(), 1);
    EXPECT_EQ(str(inbox.value("items").toArray()[0].toObject(), "device"), "Phone");
    const auto mine = parseObject(client.Get("/api/me/transfers", bearer(token))->body);
    EXPECT_EQ(mine.value("transfers").toArray().size(), 2);
    EXPECT_EQ(client.Get("/api/me/inbox")->status, 401);

    const auto extendPath = "/api/transfers/" + plain.id + "/extend";
    // Three answers in order: 403 without a token, 200 for the first extension, 409 for the
    // second, so a transfer is extended once.
    EXPECT_EQ(client.Post(extendPath.c_str(), "", "")->status, 403) << "neither token";
    EXPECT_EQ(client.Post(extendPath.c_str(), bearer(token), "", "")->status, 200);
    EXPECT_EQ(client.Post(extendPath.c_str(), bearer(token), "", "")->status, 409);

    const auto deletePath = "/api/transfers/" + t.id;
    // A refused delete must leave the transfer in place, or the valid one after it could not
    // answer 200. The repeat then finds nothing and gets 404.
    EXPECT_EQ(client.Delete(deletePath.c_str(), {{"X-Owner-Token", "wrong"}})->status, 403);
    auto deleted = client.Delete(deletePath.c_str(), {{"X-Owner-Token", t.ownerToken}});
    EXPECT_EQ(deleted->status, 200);
    EXPECT_EQ(deleted->body, R"({"ok":true})");
    EXPECT_EQ(client.Delete(deletePath.c_str(), {{"X-Owner-Token", t.ownerToken}})->status, 404);

    // Switches the service to its other form of success, 204 with no body, so clients can be tried
    // against both. This delete is authorised by the account's token in place of the owner token.
    service.setDeleteAnswersEmpty(true);
    auto empty = client.Delete(("/api/transfers/" + plain.id).c_str(), bearer(token));
    EXPECT_EQ(empty->status, 204);
    EXPECT_EQ(empty->body, "");
}

}  // namespace
}  // namespace fw::local::test
