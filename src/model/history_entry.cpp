/*
 * Turns history entries into a compact JSON array and back, and hashes them. The list functions
 * hand each element to toJson or fromJson, so the key strings in those two must stay identical for
 * a written entry to be readable. Array order is the vector's order; nothing here sorts. What
 * fromJson throws passes through decodeHistory, so a caller gets the complete list or none.
 */
#include "model/history_entry.h"

#include "service/errors.h"
#include "service/json_record.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace fw {

namespace {

constexpr const char* kRecord = "HistoryEntry";

// Optional fields hash their presence too, so that an absent value and a present
// default-looking one (false, 0, "") differ.
template <class T>
size_t hashOptional(size_t seed, const std::optional<T>& value) {
    // An absent extended mixes in only false; extended = false mixes in true, then false.
    seed = qHashMulti(seed, value.has_value());
    return value ? qHashMulti(seed, *value) : seed;
}

}  // namespace

QJsonObject HistoryEntry::toJson() const {
    JsonWriter out;
    out.putString("id", id);
    out.putString("code", code);
    out.putString("url", url);
    out.putString("codeUrl", codeUrl);
    out.putString("name", name);
    out.putInteger("size", size);
    out.putString("ownerToken", ownerToken);
    out.putNumber("expiresAt", expiresAt);
    out.putNumber("createdAt", createdAt);
    out.putInteger("fileCount", fileCount);
    out.putBool("toSelf", toSelf);
    out.putBool("extended", extended);
    return out.object();
}

HistoryEntry HistoryEntry::fromJson(const QJsonObject& object) {
    const JsonReader in(object, kRecord);
    HistoryEntry entry;
    entry.id = in.requiredString("id");
    entry.code = in.requiredString("code");
    entry.url = in.requiredString("url");
    entry.codeUrl = in.optionalString("codeUrl");
    entry.name = in.requiredString("name");
    entry.size = in.requiredInteger("size");
    entry.ownerToken = in.requiredString("ownerToken");
    entry.expiresAt = in.requiredNumber("expiresAt");
    entry.createdAt = in.requiredNumber("createdAt");
    entry.fileCount = in.optionalInteger("fileCount");
    entry.toSelf = in.optionalBool("toSelf");
    entry.extended = in.optionalBool("extended");
    return entry;
}

// Covers the fields that the defaulted operator== compares, so equal entries hash equally. A field
// hashed here but left out of equality would break that.
size_t qHash(const HistoryEntry& entry, size_t seed) noexcept {
    seed = qHashMulti(seed, entry.id, entry.code, entry.url);
    seed = hashOptional(seed, entry.codeUrl);
    seed = qHashMulti(seed, entry.name, entry.size, entry.ownerToken, entry.expiresAt, entry.createdAt);
    seed = hashOptional(seed, entry.fileCount);
    seed = hashOptional(seed, entry.toSelf);
    return hashOptional(seed, entry.extended);
}

QByteArray encodeHistory(const std::vector<HistoryEntry>& entries) {
    QJsonArray array;
    for (const HistoryEntry& entry : entries) array.append(entry.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::vector<HistoryEntry> decodeHistory(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Empty input fails here as well, while "[]" decodes to an empty vector.
    if (error.error != QJsonParseError::NoError) throw DecodingError("history: not JSON");
    // Without this check a root object would pass for an empty history, since array() then returns
    // an empty array.
    if (!document.isArray()) throw DecodingError("history: not a list");
    std::vector<HistoryEntry> entries;
    const QJsonArray array = document.array();
    entries.reserve(static_cast<size_t>(array.size()));
    for (const QJsonValue& element : array) {
        // toObject() gives an empty object for other kinds, so [5] would otherwise be reported as
        // an entry lacking its keys.
        if (!element.isObject()) throw DecodingError("history: an entry is not an object");
        entries.push_back(HistoryEntry::fromJson(element.toObject()));
    }
    return entries;
}

}  // namespace fw
