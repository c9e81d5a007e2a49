#pragma once
// The JSON records of the transfer side of the protocol: a transfer's description, the
// create / complete / unlock / extend exchanges, the code lookup, the delete answer and
// the two lists of transfers. Sizes are bytes, times are milliseconds since 1970 (doubles),
// "expiresIn" is whole seconds.

#include <QJsonObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace fw {

// One file inside a transfer: read inside TransferMeta, written inside CreateTransferBody.
struct FileEntry {
    QString name;  // inside a ZIP, the path in the archive
    int64_t size = 0;

    static FileEntry fromJson(const QJsonObject& object);
    QJsonObject toJson() const;
    bool operator==(const FileEntry&) const = default;
};

size_t qHash(const FileEntry& entry, size_t seed = 0) noexcept;

// A transfer as the service describes it. Identity is id; equality and hashing take every field.
struct TransferMeta {
    QString id;
    QString name;
    int64_t size = 0;
    std::optional<QString> mime;
    std::optional<bool> isZip;
    std::optional<int64_t> fileCount;
    std::optional<std::vector<FileEntry>> files;
    std::optional<QString> title;
    std::optional<QString> message;
    std::optional<double> createdAt;
    std::optional<double> expiresAt;
    std::optional<int64_t> downloads;
    std::optional<int64_t> maxDownloads;
    std::optional<bool> hasPassword;
    std::optional<QString> code;
    std::optional<QString> url;
    std::optional<QString> status;
    std::optional<bool> toSelf;
    std::optional<QString> device;

    static TransferMeta fromJson(const QJsonObject& object);
    bool operator==(const TransferMeta&) const = default;

    // The link to share: "url" when the service gave one, else the site's "/d/<id>".
    QString shareURL() const;
};

size_t qHash(const TransferMeta& meta, size_t seed = 0) noexcept;

// The body of the create request.
struct CreateTransferBody {
    QString name;
    int64_t size = 0;
    std::optional<QString> mime;
    std::vector<FileEntry> files;
    std::optional<QString> title;
    std::optional<QString> message;
    int64_t expiresIn = 0;
    int64_t maxDownloads = 0;  // 0 for no limit
    std::optional<QString> password;
    int64_t partSize = 0;
    QString source = QStringLiteral("mac");
    // Written only when true, and "device" only together with it.
    std::optional<bool> toSelf;
    std::optional<QString> device;

    QJsonObject toJson() const;
};

// The answer of the create request.
struct CreatedTransfer {
    QString id;
    QString code;
    QString ownerToken;
    int64_t partSize = 0;  // parts are cut by this, not by the size asked for
    int64_t partCount = 0;
    QString url;
    std::optional<QString> codeUrl;
    double expiresAt = 0;

    static CreatedTransfer fromJson(const QJsonObject& object);
};

// One uploaded part, counted from 1.
struct PartETag {
    int64_t partNumber = 0;
    QString etag;

    QJsonObject toJson() const;
    bool operator==(const PartETag&) const = default;
};

// The body of the complete request; parts are written in ascending part number.
struct CompleteBody {
    std::vector<PartETag> parts;

    QJsonObject toJson() const;
};

// The answer of the complete request.
struct CompletedTransfer {
    QString id;
    QString code;
    QString url;
    std::optional<QString> codeUrl;
    double expiresAt = 0;
    std::optional<int64_t> size;

    static CompletedTransfer fromJson(const QJsonObject& object);
};

// The transfer id a code stands for.
struct CodeLookup {
    QString id;
    static CodeLookup fromJson(const QJsonObject& object);
};

// The password typed for a protected transfer.
struct PasswordBody {
    QString password;
    QJsonObject toJson() const;
};

// The download token of a protected transfer, sent as the "t" query value.
struct UnlockResponse {
    QString token;
    static UnlockResponse fromJson(const QJsonObject& object);
};

struct ExtendResponse {
    double expiresAt = 0;
    static ExtendResponse fromJson(const QJsonObject& object);
};

// The acknowledgement of a delete; an empty success body stands for ok = true.
struct OKResponse {
    std::optional<bool> ok;
    static OKResponse fromJson(const QJsonObject& object);
};

// Transfers sent to the user's devices.
struct InboxResponse {
    std::vector<TransferMeta> items;
    static InboxResponse fromJson(const QJsonObject& object);
};

struct AccountTransfersResponse {
    std::vector<TransferMeta> transfers;
    static AccountTransfersResponse fromJson(const QJsonObject& object);
};

}  // namespace fw

template <>
struct std::hash<fw::FileEntry> {
    size_t operator()(const fw::FileEntry& entry) const noexcept { return fw::qHash(entry); }
};

template <>
struct std::hash<fw::TransferMeta> {
    size_t operator()(const fw::TransferMeta& meta) const noexcept { return fw::qHash(meta); }
};
