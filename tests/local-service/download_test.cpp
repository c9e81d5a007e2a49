/*
 * Checks what the local service answers when a transfer is downloaded: byte ranges, password
 * protection, download limits, expiry and empty content. Each test seeds its transfer directly in
 * the service, skipping the upload, and then fetches it by id under /dl/. The statuses separate
 * the reasons for a refusal, such as 404 for unknown and 410 for no longer available.
 */
#include "wire.h"

namespace fw::local::test {
namespace {

class DownloadTest : public WireTest {};

std::string percentEncoded(const std::string &value) {
    static const char *hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because isalnum must not get a negative value and the shift below needs an index
    // from 0 to 15.
    for (unsigned char c : value) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High half first, then low: '+' is 0x2B, so it becomes %2B, and '=' is 0x3D, so %3D.
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

TEST_F(DownloadTest, RangesAnswerThePartAskedForAndPastTheEndIs416) {
    const auto seeded = service.seedTransfer(seed("abcdefghij"));
    const auto path = "/dl/" + seeded.id;
    struct Case {
        const char *range;
        int status;
        const char *body;
        const char *contentRange;
    };
    // The content has 10 bytes, numbered 0 to 9. From 3 on, 7 bytes remain; 9 is the last valid
    // start, and 10 is already past the end. A null range sends no header, and a null body is not
    // compared.
    const std::vector<Case> cases = {
        {nullptr, 200, "abcdefghij", ""},
        {"bytes=3-", 206, "defghij", "bytes 3-9/10"},
        {"bytes=9-", 206, "j", "bytes 9-9/10"},
        {"bytes=0-", 206, "abcdefghij", "bytes 0-9/10"},
        {"bytes=10-", 416, nullptr, "bytes */10"},
        {"bytes=25-", 416, nullptr, "bytes */10"},
    };
    for (const auto &c : cases) {
        httplib::Headers headers;
        if (c.range) headers.emplace("Range", c.range);
        auto r = client.Get(path.c_str(), headers);
        ASSERT_TRUE(r) << (c.range ? c.range : "whole");
        EXPECT_EQ(r->status, c.status) << (c.range ? c.range : "whole");
        if (c.body) {
            EXPECT_EQ(r->body, c.body);
        }
        // A missing header reads as an empty string, so the whole download also proves that no
        // Content-Range was sent.
        EXPECT_EQ(r->get_header_value("Content-Range"), c.contentRange);
    }
    // The two are the request without a range and "bytes=0-"; resumed parts and the 416 answers
    // leave the count alone.
    EXPECT_EQ(service.transfer(seeded.id)->downloads, 2) << "only requests from byte 0 count";
}

TEST_F(DownloadTest, ProtectedTransferNeedsTheUnlockTokenEscaped) {
    auto seedSpec = seed("secret");
    seedSpec.password = "pw";
    const auto seeded = service.seedTransfer(seedSpec);
    const auto path = "/dl/" + seeded.id;
    const auto unlock = [&](const char *password) {
        return postJSON("/api/transfers/" + seeded.id + "/unlock",
                        text({{"password", password}}));
    };
    EXPECT_EQ(unlock("wrong")->status, 403);
    auto r = unlock("pw");
    ASSERT_EQ(r->status, 200);
    const auto token = str(parseObject(r->body), "token");
    // Makes sure the token holds a character that needs escaping; otherwise the raw request below
    // would prove nothing.
    ASSERT_NE(token.find_first_of("+&="), std::string::npos);

    // No token gives 401 and a damaged one 403: in a query, a raw + can be read as a space and &
    // ends the value.
    EXPECT_EQ(client.Get(path.c_str())->status, 401);
    EXPECT_EQ(client.Get((path + "?t=" + token).c_str())->status, 403) << "raw + & = break it";
    auto good = client.Get((path + "?t=" + percentEncoded(token)).c_str());
    ASSERT_TRUE(good);
    EXPECT_EQ(good->status, 200);
    EXPECT_EQ(good->body, "secret");
}

TEST_F(DownloadTest, DownloadLimitAnswers410LimitReached) {
    auto seedSpec = seed("x");
    seedSpec.maxDownloads = 1;
    const auto seeded = service.seedTransfer(seedSpec);
    const auto path = "/dl/" + seeded.id;
    // The first download uses up the limit of 1, so the same request is refused the second time.
    EXPECT_EQ(client.Get(path.c_str())->status, 200);
    auto r = client.Get(path.c_str());
    EXPECT_EQ(r->status, 410);
    EXPECT_EQ(str(parseObject(r->body), "error"), "limit_reached");
}

TEST_F(DownloadTest, ExpiredAndUnknownTransfers) {
    const auto seeded = service.seedTransfer(seed("x"));
    service.expireTransfer(seeded.id);
    // An expired transfer answers 410 by id and by code alike, whereas an id or code that was not
    // seeded gives 404.
    EXPECT_EQ(client.Get(("/dl/" + seeded.id).c_str())->status, 410);
    EXPECT_EQ(client.Get(("/api/code/" + seeded.code).c_str())->status, 410);
    EXPECT_EQ(client.Get("/dl/nosuchid")->status, 404);
    EXPECT_EQ(client.Get("/api/code/000000")->status, 404);
}

TEST_F(DownloadTest, EmptyTransferDownloadsAsAnEmpty200) {
    const auto seeded = service.seedTransfer(seed(""));
    auto r = client.Get(("/dl/" + seeded.id).c_str());
    ASSERT_TRUE(r);
    // No bytes is still a success: a plain request for empty content must not turn into a range
    // error.
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "");
}

}  // namespace
}  // namespace fw::local::test
