#pragma once
// What one send uploads: a single file's bytes, or a list of files streamed as one
// ZIP archive of stored entries (see zip_stream.h). The plan fixes the order of the
// files, every entry's name, the transfer's name, its exact upload size and its MIME
// type, and refuses what cannot be sent with a sentence for the user.

#include <QDateTime>
#include <QHashFunctions>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace fw {

// The archive's 16-bit entry count and 32-bit sizes and offsets bound a zipped plan.
inline constexpr int64_t kMaxZipItems = 65000;
inline constexpr int64_t kMaxZipSize = 0xFFFFFFFE;

// One file of a plan.
struct SendItem {
    // The file to read: the lexically normalised path of a file handed over directly,
    // or the path the folder walk found.
    std::filesystem::path url;
    // The entry's name: the bare file name for a file handed over directly, else the
    // folder's name, "/", and the path inside the folder with "/" between components.
    QString name;
    // Size in bytes and content modification time when the plan was built.
    int64_t size = 0;
    QDateTime mtime;

    friend bool operator==(const SendItem&, const SendItem&) = default;
};

size_t qHash(const SendItem& item, size_t seed = 0) noexcept;

struct SendPlan {
    std::vector<SendItem> items;  // in upload order
    QString name;                 // the file's name, or the archive's name ending in ".zip"
    int64_t size = 0;             // the single file's size, or the archive's exact length
    bool isZip = false;
    std::optional<QString> mime;  // absent when the single file's type is unknown

    friend bool operator==(const SendPlan&, const SendPlan&) = default;

    // Blocking; reads only file-system metadata, never file contents, and runs to its
    // end (callers that lose interest drop the result). Throws AppError with the
    // sentence to show, or std::filesystem::filesystem_error when a handed-over item
    // cannot be examined.
    static SendPlan build(const std::vector<std::filesystem::path>& urls);
};

// The exact length of the archive ZipStream writes for these items. Throws AppError
// if the sum does not fit 64 bits (only absurd sizes get there).
int64_t predictedZipSize(const std::vector<SendItem>& items);

// The preferred MIME type of a file name extension given without its dot; none when the
// extension is empty or unknown to the MIME database.
std::optional<QString> mimeType(const QString& pathExtension);

// The two names never sent from inside a folder: ".DS_Store" and "Thumbs.db".
bool isSkippedFileName(const char* name);

// Items of one handed-over folder, unsorted. Unreadable entries are passed over; a
// name that is not valid UTF-8 throws AppError. Symbolic links are not followed.
std::vector<SendItem> walkFolder(const std::filesystem::path& folder);
// The same items in display order (see sortByDisplayName), sorted while the walk runs.
std::vector<SendItem> walkFolderInDisplayOrder(const std::filesystem::path& folder);

// Sorts names the way a file manager lists them: locale-aware, without regard to
// case, runs of digits by their numeric value.
void sortByDisplayName(std::vector<SendItem>& items);

// Makes an item name out of file-name bytes; throws AppError when they are not UTF-8.
QString itemNameFromBytes(const std::string& bytes);

}  // namespace fw
