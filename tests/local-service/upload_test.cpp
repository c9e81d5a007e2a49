/*
 * Drives the upload protocol from end to end: create a transfer, put its numbered parts, then
 * complete or abort it, and compare the HTTP answers with the state the service holds. The owner
 * token from the create answer has to go with each later step, and the etag of each part has to
 * come back in the complete call. Most refusals are tried against one pending transfer, which also
 * shows that a refused step leaves it usable. A second fixture runs the same upload on a service
 * that does not keep the bytes.
 */
#include "wire.h"

#include <QJsonArray>

namespace fw::local::test {
namespace {

class UploadTest : public WireTest {};

TEST_F(UploadTest, PartsCompleteIntoTheStoredTransferAndItsCodeAndDescription) {
    const std::string bytes = "0123456789";
    const auto t = upload(bytes, 4);
    // Ten bytes in parts of 4 make 4 + 4 + 2, so three parts.
    EXPECT_EQ(t.partCount, 3);
    EXPECT_EQ(t.code.size(), 6u);
    EXPECT_EQ(service.storedBytes(t.id), bytes);

    auto lookup = client.Get(("/api/code/" + t.code).c_str());
    ASSERT_TRUE(lookup);
    EXPECT_EQ(str(parseObject(lookup->body), "id"), t.id);

    auto meta = client.Get(("/api/transfers/" + t.id).c_str());
    ASSERT_TRUE(meta);
    const auto o = parseObject(meta->body);
    EXPECT_EQ(str(o, "name"), "a.bin");
    EXPECT_EQ(o.value("size").toInteger(), 10);
    EXPECT_EQ(str(o, "url"), service.baseURL() + "/d/" + t.id);
    // The default of true makes a missing or non-boolean hasPassword fail the check as well.
    EXPECT_FALSE(o.value("hasPassword").toBool(true));
}

TEST_F(UploadTest, ForcedPartSizeWinsOverTheAskedOneAndAnEmptyTransferHasNoParts) {
    service.setForcedPartSize(3);
    // The service's 3 replaces the 4 asked for: ten bytes become 3 + 3 + 3 + 1, four parts instead
    // of three.
    EXPECT_EQ(create(10, 4).partCount, 4);
    EXPECT_EQ(create(10, 4).partSize, 3);
    // With no parts the upload loop never runs, and the transfer is completed with an empty list.
    const auto empty = upload("", 4);
    EXPECT_EQ(empty.partCount, 0);
    EXPECT_EQ(service.storedBytes(empty.id), "");
}

TEST_F(UploadTest, CreateRefusesBodiesThatBreakTheRecordRules) {
    // Each case changes one key of a body that is otherwise valid, so the status can be traced to
    // that key alone.
    struct Case {
        const char *what;
        std::function<void(QJsonObject &)> change;
        int status;
    };
    const std::vector<Case> cases = {
        {"missing size", [](QJsonObject &o) { o.remove("size"); }, 400},
        {"size 2.5", [](QJsonObject &o) { o["size"] = 2.5; }, 400},
        {"size as text", [](QJsonObject &o) { o["size"] = "10"; }, 400},
        {"negative size", [](QJsonObject &o) { o["size"] = -1; }, 400},
        {"missing files", [](QJsonObject &o) { o.remove("files"); }, 400},
        {"null title", [](QJsonObject &o) { o["title"] = QJsonValue::Null; }, 400},
        {"unknown key", [](QJsonObject &o) { o["expires_in"] = 3600; }, 400},
        {"toSelf false", [](QJsonObject &o) { o["toSelf"] = false; }, 400},
        {"device without toSelf", [](QJsonObject &o) { o["device"] = "Mac"; }, 400},
        {"expiry not offered", [](QJsonObject &o) { o["expiresIn"] = 7200; }, 400},
        {"missing source", [](QJsonObject &o) { o.remove("source"); }, 400},
        {"part size 0", [](QJsonObject &o) { o["partSize"] = 0; }, 400},
        {"toSelf while signed out", [](QJsonObject &o) { o["toSelf"] = true; }, 401},
        {"above the limit", [](QJsonObject &o) { o["size"] = 524288001; }, 413},
        {"exactly the limit", [](QJsonObject &o) { o["size"] = 524288000; }, 200},
    };
    for (const auto &c : cases) {
        // Built anew for each case, so that no change carries over into the next one.
        auto body = validCreateBody(10, 4);
        c.change(body);
        auto r = postJSON("/api/transfers", text(body));
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->status, c.status) << c.what << ": " << r->body;
        // The answer for a too large transfer also states the limit. The limit itself is still
        // allowed: 524288000 is accepted and one byte more is refused.
        if (c.status == 413) {
            EXPECT_EQ(parseObject(r->body).value("limit").toInteger(), 524288000);
        }
    }
    // The body is a valid one; only the content type is wrong, which gives 415 and not 400.
    auto wrongType = client.Post("/api/transfers", text(validCreateBody(10, 4)), "text/plain");
    ASSERT_TRUE(wrongType);
    EXPECT_EQ(wrongType->status, 415);
}

TEST_F(UploadTest, PartAndCompleteChecksRefuseWhatTheTransferDoesNotExpect) {
    const auto t = create(10, 4);
    EXPECT_EQ(putPart(t, 1, "0123", "not-the-owner")->status, 403);
    // Part numbers start at 1, and ten bytes in parts of 4 have parts 1 to 3, so 0 and 4 are both
    // out of range.
    EXPECT_EQ(putPart(t, 0, "0123")->status, 400);
    EXPECT_EQ(putPart(t, 4, "0123")->status, 400);
    EXPECT_EQ(putPart(t, 3, "890")->status, 400) << "the last part is 2 bytes";
    std::vector<std::string> tags;
    for (int n = 1; n <= 3; ++n) {
        // substr stops at the end of the string: part 3 starts at offset 8 and gets only "89",
        // exactly the 2 bytes expected of it.
        auto r = putPart(t, n, std::string("0123456789").substr(static_cast<size_t>(n - 1) * 4, 4));
        ASSERT_EQ(r->status, 200);
        tags.push_back(str(parseObject(r->body), "etag"));
    }
    auto part = [&](int n, const std::string &tag) {
        return QJsonObject{{"partNumber", n}, {"etag", QString::fromStdString(tag)}};
    };
    // The three refused lists are out of order, one part short, and carrying an etag that was not
    // handed out for part 2.
    EXPECT_EQ(complete(t, {part(2, tags[1]), part(1, tags[0]), part(3, tags[2])})->status, 400);
    EXPECT_EQ(complete(t, {part(1, tags[0]), part(2, tags[1])})->status, 400);
    EXPECT_EQ(complete(t, {part(1, tags[0]), part(2, "stale"), part(3, tags[2])})->status, 400);
    // None of the refusals moved the transfer out of pending, which is why the correct list still
    // succeeds further down.
    EXPECT_EQ(service.transfer(t.id)->state, TransferState::pending);
    EXPECT_EQ(client.Get(("/api/code/" + t.code).c_str())->status, 404) << "not complete yet";
    EXPECT_EQ(complete(t, {part(1, tags[0]), part(2, tags[1]), part(3, tags[2])})->status, 200);
    // Completing is not repeatable: the same correct list now meets a finished transfer and gets a
    // conflict.
    EXPECT_EQ(complete(t, {part(1, tags[0]), part(2, tags[1]), part(3, tags[2])})->status, 409);
}

TEST_F(UploadTest, AbortDropsAPendingTransfer) {
    const auto t = create(10, 4);
    ASSERT_EQ(putPart(t, 1, "0123")->status, 200);
    auto r = client.Post(("/api/transfers/" + t.id + "/abort").c_str(),
                         {{"X-Owner-Token", t.ownerToken}}, "", "");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(service.abortCount(), 1);
    EXPECT_EQ(service.transfer(t.id)->state, TransferState::aborted);
    // The owner token and the part are right, but an aborted transfer takes no more parts and
    // answers as if it were not there.
    EXPECT_EQ(putPart(t, 2, "4567")->status, 404);
}

TEST_F(UploadTest, FirstAttemptOfEveryPartFailsWhenAsked) {
    service.setFailPartFirstAttempt(503);
    const auto t = create(8, 4);
    EXPECT_EQ(putPart(t, 1, "0123")->status, 503);
    EXPECT_EQ(putPart(t, 1, "0123")->status, 200);
    // First attempts are counted for each part: part 2 fails once although part 1 has already gone
    // through.
    EXPECT_EQ(putPart(t, 2, "4567")->status, 503);
    EXPECT_EQ(putPart(t, 2, "4567")->status, 200);
}

class DiscardingUploadTest : public WireTest {
protected:
    // Static because its result is handed to the base class constructor, which runs before this
    // object exists.
    static Options discarding() {
        Options options;
        options.discardPartBodies = true;
        return options;
    }
    DiscardingUploadTest() : WireTest(discarding()) {}
};

TEST_F(DiscardingUploadTest, CountsPartsWithoutKeepingTheirBytes) {
    // 100 bytes in parts of 30 make four parts, the last of 10 bytes.
    const auto t = upload(std::string(100, 'x'), 30);
    const auto view = service.transfer(t.id);
    EXPECT_EQ(view->state, TransferState::complete);
    EXPECT_EQ(view->bytesReceived, 100);
    // No value at all, unlike the empty string that an empty transfer has in a service that keeps
    // its bytes.
    EXPECT_FALSE(service.storedBytes(t.id));
}

}  // namespace
}  // namespace fw::local::test
