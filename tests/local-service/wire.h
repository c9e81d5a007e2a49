/*
 * Gives the local service's tests a fixture that starts a service and connects an HTTP client to
 * it, with helpers that take a transfer through create, part upload and complete. The helpers
 * build JSON bodies, send them and read the answers back into a small record, which the later
 * steps need for the id, the owner token and the part size. Some return the raw HTTP result so
 * that a test can check refusals, while create and upload check for success themselves.
 */
#pragma once
// Small helpers for talking to the local service over the wire in its own tests.
#include "local_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <httplib.h>

#include <gtest/gtest.h>

#include <string>

namespace fw::local::test {

// Text that is not JSON, or whose top level is not an object, gives an empty object. A broken
// answer therefore shows up as missing values, not as a parse error.
inline QJsonObject parseObject(const std::string &body) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
}

inline std::string text(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// A missing key and a value that is not a string both come back as an empty string.
inline std::string str(const QJsonObject &object, const char *key) {
    return object.value(QLatin1String(key)).toString().toStdString();
}

// GCC 12 warns about designated initializers that leave members out, so
// specs are built field by field.
inline SeedSpec seed(std::string bytes) {
    SeedSpec seedSpec;
    seedSpec.bytes = std::move(bytes);
    return seedSpec;
}

inline AccountSpec account(std::string userId) {
    AccountSpec accountSpec;
    accountSpec.userId = std::move(userId);
    return accountSpec;
}

// A create body the service accepts; tests change single keys of it.
inline QJsonObject validCreateBody(int64_t size, int64_t partSize) {
    // The one file entry has the same size as the whole transfer. The casts to qint64 are needed
    // because int64_t can be a different type, for which the QJsonValue constructors are
    // ambiguous.
    return {{"name", "a.bin"},
            {"size", static_cast<qint64>(size)},
            {"files", QJsonArray{QJsonObject{{"name", "a.bin"}, {"size", static_cast<qint64>(size)}}}},
            {"expiresIn", 3600},
            {"maxDownloads", 0},
            {"partSize", static_cast<qint64>(partSize)},
            {"source", "mac"}};
}

// What the service answered to a create. The zero counts matter when there was no answer: upload
// then finds no parts to send.
struct Created {
    std::string id, code, ownerToken;
    int64_t partSize = 0, partCount = 0;
};

// A fresh service per test, with a client on it.
class WireTest : public testing::Test {
protected:
    explicit WireTest(Options options = {}) : service(std::move(options)), client(service.baseURL()) {
        // Ten seconds, so that an answer that never comes fails the test instead of hanging it.
        client.set_read_timeout(10);
    }

    httplib::Result postJSON(const std::string &path, const std::string &body,
                             httplib::Headers headers = {}) {
        return client.Post(path.c_str(), headers, body, "application/json");
    }

    Created create(int64_t size, int64_t partSize, httplib::Headers headers = {}) {
        auto r = postJSON("/api/transfers", text(validCreateBody(size, partSize)), headers);
        EXPECT_TRUE(r);
        // EXPECT_TRUE records the failure but goes on, and an ASSERT cannot be used in a function
        // that returns a value. This return keeps the empty result from being read.
        if (!r) return {};
        EXPECT_EQ(r->status, 200) << r->body;
        const auto o = parseObject(r->body);
        return {str(o, "id"), str(o, "code"), str(o, "ownerToken"),
                o.value("partSize").toInteger(), o.value("partCount").toInteger()};
    }

    // An empty ownerToken stands for the transfer's own token, so this helper cannot be used to
    // send an empty one.
    httplib::Result putPart(const Created &t, int n, const std::string &bytes,
                            const std::string &ownerToken = {}) {
        return client.Put(("/api/transfers/" + t.id + "/parts/" + std::to_string(n)).c_str(),
                          {{"X-Owner-Token", ownerToken.empty() ? t.ownerToken : ownerToken}},
                          bytes, "application/octet-stream");
    }

    // The list is sent just as it is given, so a test can pass parts that are missing, out of
    // order or wrongly tagged.
    httplib::Result complete(const Created &t, const QJsonArray &parts) {
        return postJSON("/api/transfers/" + t.id + "/complete", text({{"parts", parts}}),
                        {{"X-Owner-Token", t.ownerToken}});
    }

    // Uploads `bytes` in parts and completes; returns the created transfer.
    Created upload(const std::string &bytes, int64_t partSize, httplib::Headers headers = {}) {
        auto t = create(static_cast<int64_t>(bytes.size()), partSize, headers);
        QJsonArray parts;
        // Count and size come from the service's answer and not from the caller's partSize, so
        // this also works when the service forces another size.
        for (int n = 1; n <= t.partCount; ++n) {
            // Ten bytes in parts of 4: part 3 starts at offset 8 and substr shortens it to the 2
            // bytes that are left.
            auto r = putPart(t, n, bytes.substr(static_cast<size_t>((n - 1) * t.partSize),
                                                static_cast<size_t>(t.partSize)));
            EXPECT_TRUE(r && r->status == 200);
            if (!r) return t;
            // The etag goes back unchanged, under the number of the part it was given for;
            // complete checks the two together.
            parts.append(QJsonObject{{"partNumber", n}, {"etag", parseObject(r->body).value("etag")}});
        }
        auto r = complete(t, parts);
        EXPECT_TRUE(r && r->status == 200) << (r ? r->body : "no answer");
        return t;
    }

    // The service must stay declared before the client. Members are built in this order, and the
    // client needs baseURL(); on the way out the client goes first.
    LocalService service;
    httplib::Client client;
};

}  // namespace fw::local::test
