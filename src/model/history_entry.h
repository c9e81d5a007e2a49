#pragma once
// One sent transfer as this computer remembers it: the finished state of a send job, an
// element of the model's history and of the history file.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace fw {

struct HistoryEntry {
    QString id;
    QString code;
    QString url;
    std::optional<QString> codeUrl;
    QString name;
    int64_t size = 0;
    QString ownerToken;
    double expiresAt = 0;  // ms since 1970
    double createdAt = 0;  // ms since 1970, this computer's clock
    std::optional<int64_t> fileCount;
    std::optional<bool> toSelf;
    std::optional<bool> extended;

    bool operator==(const HistoryEntry&) const = default;

    // The eight required keys always, optional ones only with a value.
    QJsonObject toJson() const;
    // Throws DecodingError when a required key is missing or of the wrong type.
    static HistoryEntry fromJson(const QJsonObject& object);
};

size_t qHash(const HistoryEntry& entry, size_t seed = 0) noexcept;

// The history file's contents: a JSON array, newest first. Decoding fails as a whole
// when one entry is bad.
QByteArray encodeHistory(const std::vector<HistoryEntry>& entries);
std::vector<HistoryEntry> decodeHistory(const QByteArray& json);  // throws DecodingError

}  // namespace fw
