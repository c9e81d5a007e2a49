/*
 * Turns the service's records into the JSON objects its answers carry, and builds a transfer's two
 * links from the base URL. Optional fields without a value are left out, not written as null. The
 * functions take no lock, so a caller that passes records from the shared state must hold its
 * mutex meanwhile.
 */
#include "record_json.h"

#include "json_answer.h"

#include <QJsonArray>

namespace fw::local {

QJsonObject limitsJSON(const Limits &limits) {
    QJsonArray expiries;
    // The casts select QJsonValue's 64-bit integer constructor; other integer types can be
    // ambiguous between its overloads.
    for (const auto seconds : limits.expiries) expiries.append(static_cast<qint64>(seconds));
    return {{"maxBytes", static_cast<qint64>(limits.maxBytes)}, {"expiries", expiries}};
}

QJsonObject userJSON(const AccountSpec &account) {
    QJsonObject user{{"id", qs(account.userId)}};
    if (account.email) user.insert("email", qs(*account.email));
    if (account.name) user.insert("name", qs(*account.name));
    if (account.picture) user.insert("picture", qs(*account.picture));
    return user;
}

QJsonObject plansJSON(const AccountSpec &account) {
    QJsonObject plans;
    for (const auto &[kind, plan] : account.plans) plans.insert(qs(kind), qs(plan));
    return plans;
}

std::string shareURL(const std::string &baseURL, const Transfer &transfer) {
    return baseURL + "/d/" + transfer.id;
}

std::string codeURL(const std::string &baseURL, const Transfer &transfer) {
    return baseURL + "/r/" + transfer.code;
}

QJsonObject transferMetaJSON(const Transfer &t, const std::string &baseURL, double now) {
    QJsonObject meta{{"id", qs(t.id)}, {"name", qs(t.name)}, {"size", static_cast<qint64>(t.size)}};
    if (t.mime) meta.insert("mime", qs(*t.mime));
    // Three cases reach the reader: true, false and, when the key is missing, not known.
    if (t.isZip) meta.insert("isZip", *t.isZip);
    meta.insert("fileCount", static_cast<qint64>(t.files.size()));
    QJsonArray files;
    for (const auto &file : t.files)
        files.append(QJsonObject{{"name", qs(file.name)}, {"size", static_cast<qint64>(file.size)}});
    meta.insert("files", files);
    if (t.title) meta.insert("title", qs(*t.title));
    if (t.message) meta.insert("message", qs(*t.message));
    meta.insert("createdAt", static_cast<qint64>(t.createdAt));
    meta.insert("expiresAt", static_cast<qint64>(t.expiresAt));
    meta.insert("downloads", static_cast<qint64>(t.downloads));
    // Zero or less means no limit, as in handleDownload, and shows as a missing key.
    if (t.maxDownloads > 0) meta.insert("maxDownloads", static_cast<qint64>(t.maxDownloads));
    // Tells only that a password is set; the password itself stays out of the answer.
    meta.insert("hasPassword", t.password.has_value());
    meta.insert("code", qs(t.code));
    meta.insert("url", qs(shareURL(baseURL, t)));
    // Judged against the caller's `now`, so the entries of one list share the same moment. The
    // upload state is not looked at here; callers select by it.
    meta.insert("status", t.isExpired(now) ? "expired" : "ready");
    if (t.toSelf) meta.insert("toSelf", true);
    if (t.device) meta.insert("device", qs(*t.device));
    return meta;
}

}  // namespace fw::local
