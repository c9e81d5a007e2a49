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
    if (error.error != QJsonParseError::NoError) throw DecodingError("history: not JSON");
    if (!document.isArray()) throw DecodingError("history: not a list");
    std::vector<HistoryEntry> entries;
    const QJsonArray array = document.array();
    entries.reserve(static_cast<size_t>(array.size()));
    for (const QJsonValue& element : array) {
        if (!element.isObject()) throw DecodingError("history: an entry is not an object");
        entries.push_back(HistoryEntry::fromJson(element.toObject()));
    }
    return entries;
}

namespace {

bool isFiller(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\0'; }

QByteArrayView withoutFiller(QByteArrayView text) {
    while (!text.isEmpty() && isFiller(text.front())) text = text.sliced(1);
    while (!text.isEmpty() && isFiller(text.back())) text = text.first(text.size() - 1);
    return text;
}

// The texts of the top-level elements of a JSON array that may be cut short or hold
// runs of NUL bytes (what a crash can leave of a file). Strings and nesting are
// followed so that only the array's own commas separate elements. A NUL cannot be part
// of valid JSON: the element it falls into is given up, and reading picks up again at
// the next "{", the start of the next entry. What follows the array's end is ignored.
std::vector<QByteArrayView> arrayElementTexts(QByteArrayView text) {
    std::vector<QByteArrayView> elements;
    qsizetype i = 0;
    while (i < text.size() && isFiller(text[i])) ++i;
    if (i == text.size() || text[i] != '[') return elements;
    qsizetype start = ++i;
    int depth = 0;
    bool inString = false;
    auto keep = [&](qsizetype end) {
        const QByteArrayView element = withoutFiller(text.sliced(start, end - start));
        if (!element.isEmpty()) elements.push_back(element);
    };
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\0') {
            if (depth == 0 && !inString) keep(i);  // a whole element may end right before it
            while (i < text.size() && text[i] == '\0') ++i;
            const qsizetype next = text.indexOf('{', i);
            if (next < 0) return elements;
            start = next;
            i = next - 1;
            depth = 0;
            inString = false;
            continue;
        }
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        switch (c) {
        case '"': inString = true; break;
        case '{':
        case '[': ++depth; break;
        case '}':
        case ']':
            if (depth == 0) {
                keep(i);
                return elements;
            }
            --depth;
            break;
        case ',':
            if (depth == 0) {
                keep(i);
                start = i + 1;
            }
            break;
        default: break;
        }
    }
    keep(text.size());  // cut short: the last element decodes only when it is complete
    return elements;
}

std::optional<HistoryEntry> entryFrom(const QJsonValue& element) {
    if (!element.isObject()) return std::nullopt;
    try {
        return HistoryEntry::fromJson(element.toObject());
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

}  // namespace

SalvagedHistory salvageHistory(const QByteArray& json) {
    SalvagedHistory result;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error == QJsonParseError::NoError) {
        if (!document.isArray()) return result;
        const QJsonArray array = document.array();
        result.whole = true;
        for (const QJsonValue& element : array) {
            if (std::optional<HistoryEntry> entry = entryFrom(element))
                result.entries.push_back(std::move(*entry));
            else
                result.whole = false;
        }
        return result;
    }
    for (const QByteArrayView text : arrayElementTexts(json)) {
        const QJsonDocument element = QJsonDocument::fromJson(text.toByteArray(), &error);
        if (error.error != QJsonParseError::NoError || !element.isObject()) continue;
        if (std::optional<HistoryEntry> entry = entryFrom(element.object())) result.entries.push_back(std::move(*entry));
    }
    return result;
}

}  // namespace fw
