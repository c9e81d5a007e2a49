/*
 * Converts the transfer records between JSON objects and structs, and hashes the two that serve as
 * hash keys. Reading goes through a JsonReader given the record's name, writing through a
 * JsonWriter whose object is returned at the end. HashFold combines the fields for qHash, which
 * the std::hash specialisations in the header also use.
 */
#include "service/transfer_records.h"

#include "service/json_record.h"
#include "service/site_links.h"

#include <QHashFunctions>

#include <algorithm>

namespace fw {

namespace {

// Folds field hashes in order; an absent optional hashes differently from any value.
class HashFold {
public:
    explicit HashFold(size_t seed) : hash_(seed) {}

    // The leading :: reaches Qt's overloads, which the qHash functions declared in fw would
    // otherwise hide for built-in types.
    HashFold& add(const QString& value) { return mix(::qHash(value)); }
    // int64_t can be long on some platforms while qint64 is long long; the cast settles on one
    // overload.
    HashFold& add(int64_t value) { return mix(::qHash(static_cast<qint64>(value))); }
    HashFold& add(double value) { return mix(::qHash(value)); }
    HashFold& add(bool value) { return mix(value ? 1u : 2u); }
    HashFold& add(const FileEntry& entry) { return mix(qHash(entry)); }
    template <class T>
    HashFold& add(const std::vector<T>& values) {
        // The length goes in first, so an empty list still changes the hash and neighbouring lists
        // do not run together.
        mix(values.size());
        for (const T& value : values) add(value);
        return *this;
    }
    template <class T>
    HashFold& add(const std::optional<T>& value) {
        // An absent value mixes one constant; a present one mixes 1 and then its own hash. An
        // optional false therefore differs from an unset flag.
        if (!value) return mix(0x9e3779b9u);
        mix(1u);
        return add(*value);
    }

    size_t value() const { return hash_; }

private:
    HashFold& mix(size_t h) {
        // The shifts of the running hash make the result depend on order, so swapping the values
        // of two fields normally gives a different hash.
        hash_ ^= h + 0x9e3779b97f4a7c15ull + (hash_ << 6) + (hash_ >> 2);
        return *this;
    }
    size_t hash_;
};

}  // namespace

FileEntry FileEntry::fromJson(const QJsonObject& object) {
    const JsonReader in(object, "FileEntry");
    // The braces fill the members in declaration order, so name must stay before size in the
    // struct.
    return {in.requiredString("name"), in.requiredInteger("size")};
}

QJsonObject FileEntry::toJson() const {
    JsonWriter out;
    out.putString("name", name);
    out.putInteger("size", size);
    return out.object();
}

size_t qHash(const FileEntry& entry, size_t seed) noexcept {
    return HashFold(seed).add(entry.name).add(entry.size).value();
}

TransferMeta TransferMeta::fromJson(const QJsonObject& object) {
    // Just id, name and size are read as required. The rest stay optional, which keeps a missing
    // count or flag distinct from 0 or false.
    const JsonReader in(object, "TransferMeta");
    TransferMeta meta;
    meta.id = in.requiredString("id");
    meta.name = in.requiredString("name");
    meta.size = in.requiredInteger("size");
    meta.mime = in.optionalString("mime");
    meta.isZip = in.optionalBool("isZip");
    meta.fileCount = in.optionalInteger("fileCount");
    meta.files = in.optionalRecords<FileEntry>("files");
    meta.title = in.optionalString("title");
    meta.message = in.optionalString("message");
    meta.createdAt = in.optionalNumber("createdAt");
    meta.expiresAt = in.optionalNumber("expiresAt");
    meta.downloads = in.optionalInteger("downloads");
    meta.maxDownloads = in.optionalInteger("maxDownloads");
    meta.hasPassword = in.optionalBool("hasPassword");
    meta.code = in.optionalString("code");
    meta.url = in.optionalString("url");
    meta.status = in.optionalString("status");
    meta.toSelf = in.optionalBool("toSelf");
    meta.device = in.optionalString("device");
    return meta;
}

QString TransferMeta::shareURL() const {
    // Presence decides, not content: a url that is set is returned unchanged.
    if (url) return *url;
    return siteBaseURL() + QStringLiteral("/d/") + id;
}

size_t qHash(const TransferMeta& m, size_t seed) noexcept {
    // Equality is defaulted and picks up a new field by itself, but this chain does not. A field
    // left out here still gives equal records equal hashes, though records differing only in that
    // field would collide.
    return HashFold(seed)
        .add(m.id).add(m.name).add(m.size).add(m.mime).add(m.isZip).add(m.fileCount).add(m.files)
        .add(m.title).add(m.message).add(m.createdAt).add(m.expiresAt).add(m.downloads)
        .add(m.maxDownloads).add(m.hasPassword).add(m.code).add(m.url).add(m.status).add(m.toSelf)
        .add(m.device)
        .value();
}

QJsonObject CreateTransferBody::toJson() const {
    JsonWriter out;
    out.putString("name", name);
    out.putInteger("size", size);
    out.putString("mime", mime);
    out.putRecords("files", files);
    out.putString("title", title);
    out.putString("message", message);
    out.putInteger("expiresIn", expiresIn);
    out.putInteger("maxDownloads", maxDownloads);
    out.putString("password", password);
    out.putInteger("partSize", partSize);
    out.putString("source", source);
    // Unset and false are treated alike: neither key is written, even if device has a value.
    if (toSelf.value_or(false)) {
        out.putBool("toSelf", true);
        out.putString("device", device);
    }
    return out.object();
}

CreatedTransfer CreatedTransfer::fromJson(const QJsonObject& object) {
    const JsonReader in(object, "CreatedTransfer");
    // Filled by name rather than by braces, so reordering the struct's members cannot mix up its
    // several strings.
    CreatedTransfer created;
    created.id = in.requiredString("id");
    created.code = in.requiredString("code");
    created.ownerToken = in.requiredString("ownerToken");
    created.partSize = in.requiredInteger("partSize");
    created.partCount = in.requiredInteger("partCount");
    created.url = in.requiredString("url");
    created.codeUrl = in.optionalString("codeUrl");
    created.expiresAt = in.requiredNumber("expiresAt");
    return created;
}

QJsonObject PartETag::toJson() const {
    JsonWriter out;
    out.putInteger("partNumber", partNumber);
    out.putString("etag", etag);
    return out.object();
}

QJsonObject CompleteBody::toJson() const {
    // Sorting works on a copy because the method is const, so the caller's list keeps its order.
    // Parts 3, 1, 2 are written as 1, 2, 3. Entries sharing a number stay in their given order,
    // and none is dropped.
    std::vector<PartETag> ascending = parts;
    std::stable_sort(ascending.begin(), ascending.end(),
                     [](const PartETag& a, const PartETag& b) { return a.partNumber < b.partNumber; });
    JsonWriter out;
    out.putRecords("parts", ascending);
    return out.object();
}

CompletedTransfer CompletedTransfer::fromJson(const QJsonObject& object) {
    const JsonReader in(object, "CompletedTransfer");
    CompletedTransfer completed;
    completed.id = in.requiredString("id");
    completed.code = in.requiredString("code");
    completed.url = in.requiredString("url");
    completed.codeUrl = in.optionalString("codeUrl");
    completed.expiresAt = in.requiredNumber("expiresAt");
    // The size is optional here, unlike in TransferMeta, so callers must handle its absence.
    completed.size = in.optionalInteger("size");
    return completed;
}

CodeLookup CodeLookup::fromJson(const QJsonObject& object) {
    // The temporary reader lives until the whole return expression is evaluated, long enough for
    // this single read. The other one-field answers below use the same form.
    return {JsonReader(object, "CodeLookup").requiredString("id")};
}

QJsonObject PasswordBody::toJson() const {
    JsonWriter out;
    out.putString("password", password);
    return out.object();
}

UnlockResponse UnlockResponse::fromJson(const QJsonObject& object) {
    return {JsonReader(object, "UnlockResponse").requiredString("token")};
}

ExtendResponse ExtendResponse::fromJson(const QJsonObject& object) {
    return {JsonReader(object, "ExtendResponse").requiredNumber("expiresAt")};
}

OKResponse OKResponse::fromJson(const QJsonObject& object) {
    // The flag stays optional, so an answer without "ok" can be told apart from an explicit false.
    return {JsonReader(object, "OKResponse").optionalBool("ok")};
}

InboxResponse InboxResponse::fromJson(const QJsonObject& object) {
    // The list itself is required, so an empty inbox is expressed by an empty "items" array and
    // not by leaving the key out.
    return {JsonReader(object, "InboxResponse").requiredRecords<TransferMeta>("items")};
}

AccountTransfersResponse AccountTransfersResponse::fromJson(const QJsonObject& object) {
    return {JsonReader(object, "AccountTransfersResponse").requiredRecords<TransferMeta>("transfers")};
}

}  // namespace fw
