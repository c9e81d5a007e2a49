/*
 * Checks how the service's JSON answers become records and how request bodies become JSON.
 * Decoding tests feed literal text through decodeRecord, mostly by way of decode(), and compare
 * fields or whole records, while malformed bodies must throw DecodingError. Encoding tests fill in
 * a body and look at the object from toJson or at the exact bytes from encodeRecord, and some
 * records are written and read back. Equality, hashing and the share link are checked on decoded
 * records too. The tests share no state, so they can run in any order.
 */
#include "service/base_url.h"
#include "service/records.h"
#include "service/site_links.h"

#include <QJsonDocument>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>
#include <unordered_set>

namespace fw {
namespace {

// T appears only in the return type, so each call has to name the record. The text is taken up to
// its first NUL byte, which is why a body must not contain one.
template <class T>
T decode(const char* json) {
    return decodeRecord<T>(QByteArray(json));
}

// Sorted, so a test can compare the keys with a literal list written in alphabetical order.
QStringList keysOf(const QJsonObject& object) {
    QStringList keys = object.keys();
    keys.sort();
    return keys;
}

TEST(TransferMetaDecoding, OnlyTheRequiredKeysLeaveEveryOtherFieldAbsent) {
    const TransferMeta meta = decode<TransferMeta>(R"({"id":"abc123","name":"a.txt","size":12})");
    EXPECT_EQ(meta.id, "abc123");
    EXPECT_EQ(meta.name, "a.txt");
    EXPECT_EQ(meta.size, 12);
    // Comparing against a default record with three fields filled in also covers the fields no
    // line here names: one that decoding filled without a key would make the two unequal.
    TransferMeta expected;
    expected.id = "abc123";
    expected.name = "a.txt";
    expected.size = 12;
    EXPECT_EQ(meta, expected);
}

TEST(TransferMetaDecoding, ReadsEveryField) {
    // The size is 2^53 + 1, which a double would round to 9007199254740992, so passing the number
    // through floating point fails the test. The unknown key somethingNew, with its nested values,
    // has to be skipped and not refused.
    const TransferMeta meta = decode<TransferMeta>(R"({
        "id":"t1","name":"Trip.zip","size":9007199254740993,"mime":"application/zip","isZip":true,
        "fileCount":2,"files":[{"name":"a/b.txt","size":1},{"name":"c","size":0}],"title":"T","message":"M",
        "createdAt":1700000000000.25,"expiresAt":1700000003600.5,"downloads":3,"maxDownloads":0,
        "hasPassword":false,"code":"123456","url":"https://x/d/t1","status":"ready","toSelf":true,
        "device":"Mac \u00b7 Desk","somethingNew":{"nested":[1,2]}})");
    EXPECT_EQ(meta.size, 9007199254740993);  // beyond a double's exact integers
    // An optional equals a plain value only when it holds one, so a check like this fails on an
    // absent field as well as on a wrong one.
    EXPECT_EQ(meta.mime, "application/zip");
    EXPECT_EQ(meta.isZip, true);
    EXPECT_EQ(meta.fileCount, 2);
    // An assertion that ends the test here, because the next line dereferences the optional.
    ASSERT_TRUE(meta.files);
    EXPECT_EQ(*meta.files, (std::vector<FileEntry>{{"a/b.txt", 1}, {"c", 0}}));
    EXPECT_EQ(meta.title, "T");
    EXPECT_EQ(meta.message, "M");
    EXPECT_EQ(meta.createdAt, 1700000000000.25);
    EXPECT_EQ(meta.expiresAt, 1700000003600.5);
    EXPECT_EQ(meta.downloads, 3);
    EXPECT_EQ(meta.maxDownloads, 0);
    EXPECT_EQ(meta.hasPassword, false);
    EXPECT_EQ(meta.code, "123456");
    EXPECT_EQ(meta.url, "https://x/d/t1");
    EXPECT_EQ(meta.status, "ready");
    EXPECT_EQ(meta.toSelf, true);
    EXPECT_EQ(meta.device, QString::fromUtf8("Mac · Desk"));
}

// For an optional key, null means the same as leaving the key out. A required key is stricter:
// "size":null is one of the failing rows further down.
TEST(TransferMetaDecoding, NullOptionalsAreAbsent) {
    const TransferMeta meta = decode<TransferMeta>(
        R"({"id":"a","name":"n","size":1,"mime":null,"isZip":null,"files":null,"expiresAt":null,"device":null})");
    EXPECT_FALSE(meta.mime);
    EXPECT_FALSE(meta.isZip);
    EXPECT_FALSE(meta.files);
    EXPECT_FALSE(meta.expiresAt);
    EXPECT_FALSE(meta.device);
}

TEST(TransferMetaDecoding, IntegersAreWholeSigned64BitNumbers) {
    struct Case {
        const char* size;
        // No value means that decoding this size must throw.
        std::optional<int64_t> expected;
    };
    // What counts is the value and not the spelling: 1e3 and 2.0 are whole and pass, 2.5 is
    // refused and not truncated. The rows just outside the range catch a check made on doubles:
    // -9223372036854776832 is -(2^63 + 1024), halfway between two doubles, and rounds to exactly
    // INT64_MIN, so it would look in range. The same rounding would drop the .5 of
    // -9223372036854775808.5.
    const Case cases[] = {
        {"0", 0},
        {"-0", 0},
        {"-5", -5},
        {"1e3", 1000},
        {"2.0", 2},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"2.5", std::nullopt},
        {"0.000001", std::nullopt},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"-9223372036854776832", std::nullopt},
        {"-9223372036854775808.5", std::nullopt},
        {"-92233720368547758080", std::nullopt},
        {"1e300", std::nullopt},
    };
    for (const Case& c : cases) {
        // The number is spliced in as text, so its exact spelling reaches the decoder without a
        // C++ conversion first.
        const QByteArray body = QByteArray(R"({"id":"a","name":"n","size":)") + c.size + "}";
        if (c.expected) {
            EXPECT_EQ(decodeRecord<TransferMeta>(body).size, *c.expected) << c.size;
        } else {
            EXPECT_THROW(decodeRecord<TransferMeta>(body), DecodingError) << c.size;
        }
    }
}

// One bad value anywhere fails the whole body. A list with one good and one bad item throws as
// well, and does not come back shortened.
TEST(RecordDecoding, AMissingNullOrMistypedKeyFailsTheWholeAnswer) {
    struct Case {
        const char* label;
        // Hides the record type, so rows for different records fit in one table. The decoded value
        // is dropped, since only the exception matters.
        std::function<void(const QByteArray&)> decode;
        const char* body;
    };
    const auto meta = [](const QByteArray& b) { decodeRecord<TransferMeta>(b); };
    const auto me = [](const QByteArray& b) { decodeRecord<MeResponse>(b); };
    // The rows mix missing, null and mistyped keys with bodies that are not a single JSON object.
    // Optional keys are held to their type too: isZip given as 1 is refused and not read as true.
    // The invalid UTF-8 row is an ordinary literal, because in a raw one \xff would stay four
    // characters of text instead of becoming one byte.
    const Case cases[] = {
        {"size missing", meta, R"({"id":"a","name":"n"})"},
        {"size null", meta, R"({"id":"a","name":"n","size":null})"},
        {"size a string", meta, R"({"id":"a","name":"n","size":"12"})"},
        {"fileCount 2.5", meta, R"({"id":"a","name":"n","size":1,"fileCount":2.5})"},
        {"id a number", meta, R"({"id":7,"name":"n","size":1})"},
        {"isZip a number", meta, R"({"id":"a","name":"n","size":1,"isZip":1})"},
        {"isZip a string", meta, R"({"id":"a","name":"n","size":1,"isZip":"true"})"},
        {"createdAt a string", meta, R"({"id":"a","name":"n","size":1,"createdAt":"now"})"},
        {"files an object", meta, R"({"id":"a","name":"n","size":1,"files":{}})"},
        {"a file without size", meta, R"({"id":"a","name":"n","size":1,"files":[{"name":"x"}]})"},
        {"a file that is not an object", meta, R"({"id":"a","name":"n","size":1,"files":["x"]})"},
        {"empty body", meta, ""},
        {"not JSON", meta, "<html>502</html>"},
        {"trailing garbage", meta, R"({"id":"a","name":"n","size":1} x)"},
        {"an array", meta, R"([{"id":"a","name":"n","size":1}])"},
        {"invalid UTF-8", meta, "{\"id\":\"a\xff\",\"name\":\"n\",\"size\":1}"},
        {"inbox without items", [](const QByteArray& b) { decodeRecord<InboxResponse>(b); }, "{}"},
        {"inbox with a bad item", [](const QByteArray& b) { decodeRecord<InboxResponse>(b); },
         R"({"items":[{"id":"a","name":"n","size":1},{"id":"b","name":"n"}]})"},
        {"account list without transfers", [](const QByteArray& b) { decodeRecord<AccountTransfersResponse>(b); },
         R"({"items":[]})"},
        {"created without ownerToken", [](const QByteArray& b) { decodeRecord<CreatedTransfer>(b); },
         R"({"id":"a","code":"123456","partSize":8,"partCount":1,"url":"u","expiresAt":1})"},
        {"completed without expiresAt", [](const QByteArray& b) { decodeRecord<CompletedTransfer>(b); },
         R"({"id":"a","code":"123456","url":"u"})"},
        {"code lookup with a number id", [](const QByteArray& b) { decodeRecord<CodeLookup>(b); }, R"({"id":5})"},
        {"unlock without token", [](const QByteArray& b) { decodeRecord<UnlockResponse>(b); }, "{}"},
        {"extend with a string", [](const QByteArray& b) { decodeRecord<ExtendResponse>(b); }, R"({"expiresAt":"1"})"},
        {"ok a string", [](const QByteArray& b) { decodeRecord<OKResponse>(b); }, R"({"ok":"yes"})"},
        {"limits without expiries", me, R"({"limits":{"maxBytes":100}})"},
        {"expiries with a fraction", me, R"({"limits":{"maxBytes":100,"expiries":[3600,1.5]}})"},
        {"a plan that is not a string", me, R"({"plans":{"transfer":"Free","media":3}})"},
        {"user without id", me, R"({"user":{"email":"a@b"}})"},
        {"signedIn a number", me, R"({"signedIn":0})"},
        {"login start without verifyUrl", [](const QByteArray& b) { decodeRecord<DeviceLoginStart>(b); },
         R"({"deviceCode":"d","userCode":"u"})"},
        {"token answer with a number error", [](const QByteArray& b) { decodeRecord<DeviceLoginToken>(b); },
         R"({"error":1})"},
        {"manifest without version", [](const QByteArray& b) { decodeRecord<UpdateInfo>(b); }, R"({"mac":"u"})"},
    };
    // The label is printed on failure, since all rows share this one line.
    for (const Case& c : cases) EXPECT_THROW(c.decode(QByteArray(c.body)), DecodingError) << c.label;
}

TEST(RecordDecoding, TheErrorNamesRecordAndKeyButNoValue) {
    try {
        // Both the id and the mistyped size contain "secret", so the single search below shows
        // that neither the offending value nor its neighbour leaks into the message.
        decode<TransferMeta>(R"({"id":"secret-id","name":"n","size":"secret-size"})");
        FAIL() << "decoded";
    } catch (const DecodingError& error) {
        const std::string what = error.what();
        EXPECT_NE(what.find("TransferMeta"), std::string::npos) << what;
        EXPECT_NE(what.find("size"), std::string::npos) << what;
        EXPECT_EQ(what.find("secret"), std::string::npos) << what;
    }
}

TEST(TransferMetaEquality, EveryFieldCounts) {
    const TransferMeta a = decode<TransferMeta>(R"({"id":"a","name":"n","size":1,"downloads":1})");
    TransferMeta b = a;
    EXPECT_EQ(a, b);
    // Equal records must hash alike under both functions: QSet uses qHash and std::unordered_set
    // uses std::hash, and either would keep duplicates if its hash disagreed with equality.
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_EQ(std::hash<TransferMeta>()(a), std::hash<TransferMeta>()(b));

    b.downloads = 2;
    EXPECT_NE(a, b);

    // Absent and false are different values, so equality must not treat a missing isZip as false.
    TransferMeta absentZip = a;
    TransferMeta falseZip = a;
    falseZip.isZip = false;
    EXPECT_NE(absentZip, falseZip);

    TransferMeta otherFiles = a;
    otherFiles.files = std::vector<FileEntry>{{"x", 1}};
    EXPECT_NE(a, otherFiles);

    // Record a goes in twice and b differs from it only in downloads, so two entries remain.
    // Equality that ignored downloads would leave one.
    const std::unordered_set<TransferMeta> set{a, b, a};
    EXPECT_EQ(set.size(), 2u);
    const QSet<TransferMeta> qset{a, b, a};
    EXPECT_EQ(qset.size(), 2);
}

TEST(TransferMetaShareURL, UsesTheServicesLinkElseTheSiteLink) {
    // This answer has no url, so the link is built from the site's base and the id. Once url is
    // set below it is returned as it stands, even though it points to another host.
    TransferMeta meta = decode<TransferMeta>(R"({"id":"Ab12Cd34","name":"n","size":1})");
    EXPECT_EQ(meta.shareURL(), siteBaseURL() + "/d/Ab12Cd34");
    EXPECT_TRUE(meta.shareURL().startsWith(QString::fromStdString(serviceBaseURL()) + "/d/"));
    meta.url = "https://elsewhere.example/d/zz";
    EXPECT_EQ(meta.shareURL(), "https://elsewhere.example/d/zz");
}

TEST(TransferRecordDecoding, AnswersOfTheUploadAndOwnerExchanges) {
    const CreatedTransfer created = decode<CreatedTransfer>(
        R"({"id":"t","code":"654321","ownerToken":"o","partSize":67108864,"partCount":3,"url":"u","expiresAt":5.5})");
    EXPECT_EQ(created.id, "t");
    EXPECT_EQ(created.code, "654321");
    EXPECT_EQ(created.ownerToken, "o");
    EXPECT_EQ(created.partSize, 67108864);
    EXPECT_EQ(created.partCount, 3);
    EXPECT_EQ(created.url, "u");
    // The answer above has no codeUrl and still decodes, so that key is optional here, unlike
    // ownerToken, whose absence is a failing row above.
    EXPECT_FALSE(created.codeUrl);
    EXPECT_EQ(created.expiresAt, 5.5);

    const CompletedTransfer completed =
        decode<CompletedTransfer>(R"({"id":"t","code":"c","url":"u","codeUrl":"cu","expiresAt":7,"size":10})");
    EXPECT_EQ(completed.codeUrl, "cu");
    // The JSON holds the integer 7, so a time need not be written with a fraction to be read as a
    // floating-point value.
    EXPECT_EQ(completed.expiresAt, 7.0);
    EXPECT_EQ(completed.size, 10);

    EXPECT_EQ(decode<CodeLookup>(R"({"id":"xyz"})").id, "xyz");
    EXPECT_EQ(decode<UnlockResponse>(R"({"token":"dl"})").token, "dl");
    EXPECT_EQ(decode<ExtendResponse>(R"({"expiresAt":1700000000000.125})").expiresAt, 1700000000000.125);
    // An empty object is a valid answer and leaves ok absent, which is distinct from false.
    EXPECT_EQ(decode<OKResponse>("{}").ok, std::nullopt);
    EXPECT_EQ(decode<OKResponse>(R"({"ok":true})").ok, true);
}

TEST(TransferRecordDecoding, ListsOfTransfers) {
    // An empty list is a valid inbox, but the key itself is required: "{}" is refused in the table
    // of failing bodies.
    EXPECT_TRUE(decode<InboxResponse>(R"({"items":[]})").items.empty());
    const InboxResponse inbox = decode<InboxResponse>(
        R"({"items":[{"id":"a","name":"n","size":1},{"id":"b","name":"m","size":2,"toSelf":true}]})");
    // Stops the test before items[1] would be read past the end.
    ASSERT_EQ(inbox.items.size(), 2u);
    EXPECT_EQ(inbox.items[1].id, "b");
    EXPECT_EQ(inbox.items[1].toSelf, true);
    EXPECT_EQ(decode<AccountTransfersResponse>(R"({"transfers":[{"id":"a","name":"n","size":1}]})").transfers.size(), 1u);
}

TEST(CreateTransferBodyEncoding, LeavesOutEveryUnsetOptional) {
    CreateTransferBody body;
    body.name = "a.txt";
    body.size = 5;
    body.files = {{"a.txt", 5}};
    body.expiresIn = 86400;
    body.partSize = 67108864;
    const QJsonObject json = body.toJson();
    // maxDownloads and source are written although the test sets neither: they are not optional
    // and go out with the values 0 and "mac" checked below.
    EXPECT_EQ(keysOf(json), (QStringList{"expiresIn", "files", "maxDownloads", "name", "partSize", "size", "source"}));
    EXPECT_EQ(json["source"].toString(), "mac");
    // The fallback of -1 tells a written 0 from a key that is missing or not a number.
    EXPECT_EQ(json["maxDownloads"].toInteger(-1), 0);
    EXPECT_EQ(json["files"].toArray().at(0).toObject(), (QJsonObject{{"name", "a.txt"}, {"size", 5}}));
    // Searches the whole text, so an unset field written as null at any depth would show. It works
    // because none of the values contains that word.
    EXPECT_FALSE(encodeRecord(body).contains("null"));
}

TEST(CreateTransferBodyEncoding, WritesOptionsWhenSetAndTheDeviceOnlyWithToSelf) {
    CreateTransferBody body;
    body.name = "Trip.zip";
    body.size = 8589934592;  // beyond 32 bits
    body.mime = "application/zip";
    body.title = "T";
    body.message = "";
    body.password = "pw";
    body.maxDownloads = 3;
    body.device = "Mac · Desk";

    // device stays set throughout and only toSelf changes. With toSelf absent or false neither key
    // is written, so false is sent as if it were unset.
    body.toSelf = std::nullopt;
    EXPECT_FALSE(body.toJson().contains("device"));
    body.toSelf = false;
    EXPECT_FALSE(body.toJson().contains("toSelf"));
    EXPECT_FALSE(body.toJson().contains("device"));

    body.toSelf = true;
    const QJsonObject json = body.toJson();
    EXPECT_EQ(json["toSelf"], QJsonValue(true));
    EXPECT_EQ(json["device"].toString(), "Mac · Desk");
    EXPECT_EQ(json["mime"].toString(), "application/zip");
    EXPECT_EQ(json["title"].toString(), "T");
    EXPECT_TRUE(json.contains("message"));  // set, though empty
    EXPECT_EQ(json["password"].toString(), "pw");
    EXPECT_EQ(json["size"].toInteger(), 8589934592);
    // toInteger above would accept other spellings of the number, whereas this requires plain
    // digits, with no exponent.
    EXPECT_TRUE(encodeRecord(body).contains("\"size\":8589934592"));
}

TEST(RecordEncoding, TextThatIsNotUnicodeIsReplacedBeforeItIsWritten) {
    // A high surrogate without its partner has no UTF-8 form. It must come out as U+FFFD, the
    // bytes EF BF BD, with the letters around it kept.
    QString lone = "a";
    lone.append(QChar(0xD800));
    lone.append("b");
    const QByteArray json = encodeRecord(PasswordBody{lone});
    // The literal is split after \xBD because a hex escape takes in every hex digit that follows,
    // and b is one.
    EXPECT_EQ(json, QByteArray("{\"password\":\"a\xEF\xBF\xBD" "b\"}"));
    EXPECT_EQ(encodeRecord(PasswordBody{QString::fromUtf8("😀é")}), QByteArray("{\"password\":\"😀é\"}"));
}

TEST(CompleteBodyEncoding, PartsInAscendingOrder) {
    // Given as 3, 1, 2 to show that encoding does the sorting, so a caller may list parts in
    // whatever order they finished.
    const CompleteBody body{{{3, "c"}, {1, "a"}, {2, "b"}}};
    EXPECT_EQ(encodeRecord(body),
              R"({"parts":[{"etag":"a","partNumber":1},{"etag":"b","partNumber":2},{"etag":"c","partNumber":3}]})");
    // With no parts the key is still written, holding an empty array.
    EXPECT_EQ(encodeRecord(CompleteBody{}), R"({"parts":[]})");
}

TEST(MeResponseDecoding, EmptyAndPartialAnswers) {
    EXPECT_EQ(decode<MeResponse>("{}"), MeResponse{});
    const MeResponse signedOut = decode<MeResponse>(R"({"signedIn":false})");
    // Comparing the whole record shows that signedIn holds false while the other three fields stay
    // absent.
    EXPECT_EQ(signedOut, (MeResponse{false, std::nullopt, std::nullopt, std::nullopt}));
    const MeResponse nulls = decode<MeResponse>(R"({"signedIn":null,"user":null,"plans":null,"limits":null})");
    EXPECT_EQ(nulls, MeResponse{});
}

TEST(MeResponseEncoding, WrittenAndReadBackIsEqualAndLeavesOutAbsentFields) {
    const MeResponse full = decode<MeResponse>(R"({
        "signedIn":true,"user":{"id":"u1","email":"a@b.example","name":"Ann","picture":"https://p"},
        "plans":{"transfer":"Pro","media":"Free","api":"None"},
        "limits":{"maxBytes":107374182400,"expiries":[86400,3600,604800]}})");
    ASSERT_TRUE(full.limits);
    // The values are not in numeric order, so sorting them on the way in would fail here.
    EXPECT_EQ(full.limits->expiries, (std::vector<int64_t>{86400, 3600, 604800}));  // order kept
    EXPECT_EQ(full.plans->at("transfer"), "Pro");
    EXPECT_EQ(decodeRecord<MeResponse>(encodeRecord(full)), full);

    MeResponse partial;
    // Two of the four user fields are absent. The exact text below shows that they are left out
    // inside a nested object too, and that the absent top-level fields leave no key.
    partial.user = UserInfo{"u2", std::nullopt, "Bo", std::nullopt};
    const QByteArray written = encodeRecord(partial);
    EXPECT_EQ(written, R"({"user":{"id":"u2","name":"Bo"}})");
    EXPECT_EQ(decodeRecord<MeResponse>(written), partial);

    // A difference of one in a nested value must make the outer records unequal. Otherwise the
    // round-trip checks above would prove little.
    MeResponse otherLimit = full;
    otherLimit.limits->maxBytes += 1;
    EXPECT_NE(otherLimit, full);
}

TEST(SignInRecordDecoding, StartAndTokenAnswers) {
    const DeviceLoginStart start =
        decode<DeviceLoginStart>(R"({"deviceCode":"d","userCode":"ABCD-EFGH","verifyUrl":"https://v","interval":2.5})");
    EXPECT_EQ(start.deviceCode, "d");
    EXPECT_EQ(start.userCode, "ABCD-EFGH");
    EXPECT_EQ(start.verifyUrl, "https://v");
    EXPECT_FALSE(start.verifyUrlComplete);
    EXPECT_EQ(start.interval, 2.5);
    EXPECT_FALSE(start.expiresIn);

    // A sign-in still waiting is a normal answer and not a decoding failure: error is filled in
    // and the rest stays absent, so a caller has to look at the fields to tell the outcomes apart.
    const DeviceLoginToken pending = decode<DeviceLoginToken>(R"({"error":"authorization_pending"})");
    EXPECT_EQ(pending.error, "authorization_pending");
    EXPECT_FALSE(pending.token);
    EXPECT_FALSE(pending.user);
    EXPECT_FALSE(pending.plans);
    EXPECT_FALSE(pending.limits);
    EXPECT_FALSE(pending.message);

    const DeviceLoginToken done = decode<DeviceLoginToken>(
        R"({"token":"tk","user":{"id":"u"},"plans":{"transfer":"Free"},"limits":{"maxBytes":1,"expiries":[60]}})");
    EXPECT_EQ(done.token, "tk");
    // Only the id is required of a user, so the other three fields are absent here.
    EXPECT_EQ(done.user, (UserInfo{"u", std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(done.limits, (Limits{1, {60}}));
}

TEST(UpdateInfoDecoding, OnlyTheVersionIsRequired) {
    EXPECT_EQ(decode<UpdateInfo>(R"({"version":"1.2.0"})"), (UpdateInfo{"1.2.0", std::nullopt, std::nullopt}));
    // The unknown key extra is ignored, so a manifest can gain keys without breaking this
    // decoding.
    EXPECT_EQ(decode<UpdateInfo>(R"({"version":"1.2.0","mac":"https://d","notes":"N","extra":1})"),
              (UpdateInfo{"1.2.0", "https://d", "N"}));
}

}  // namespace
}  // namespace fw
