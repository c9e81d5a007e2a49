#pragma once
// The ZIP archive of a zipped send plan, produced piece by piece while the upload
// runs: nothing is written to disk in advance and no archive is held in memory.
// Entries are stored (not compressed) and followed by data descriptors; a central
// directory closes the archive. No folder entries, extra fields, comments or ZIP64
// records, so the length is known before the first byte: predictedZipSize(items).

#include "transfer/upload/send_plan.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace fw {

// The DOS time in the low 16 bits and the DOS date in the high 16 bits, in the local
// time zone. Years before 1980 are written as 1980 (same month, day and time); dates
// after the end of 2107 as the last moment DOS dates can hold; a date without calendar
// fields (invalid, or beyond what the calendar reaches) as the nearer of the two ends.
uint32_t dosDateTime(const QDateTime& date);

class ZipStream {
public:
    static constexpr size_t kChunkSize = 1 << 20;

    // Throws AppError when the items could not fit a ZIP archive without ZIP64, or one
    // has a negative size (SendPlan::build never returns such a plan).
    explicit ZipStream(std::vector<SendItem> items);
    ~ZipStream();
    ZipStream(const ZipStream&) = delete;
    ZipStream& operator=(const ZipStream&) = delete;

    // The next piece of the archive, never empty, or an empty span once the archive is
    // complete (and on every later call). The bytes stay valid until the next call.
    // Throws AppError "Can't read <name>: <reason>" when an entry's file cannot be
    // opened (nothing of that entry was emitted), AppError "<name> changed while
    // sending (it got smaller)." when a file ended early, and
    // std::filesystem::filesystem_error when a read fails. A file that grew is cut
    // to its planned size. After a throw the stream is not to be used again.
    std::span<const char> next();

private:
    enum class Stage { header, body, descriptor, central, end, done };

    struct Central {
        QByteArray name;
        uint32_t crc = 0;
        uint32_t size = 0;
        uint32_t dosTimeDate = 0;
        uint32_t offset = 0;
    };

    std::span<const char> localHeader();
    std::span<const char> bodyChunk();
    std::span<const char> descriptor();
    std::span<const char> centralEntry();
    std::span<const char> endRecord();
    void closeFile();

    std::vector<SendItem> items_;
    Stage stage_ = Stage::header;
    size_t index_ = 0;  // the item or central record the stage refers to
    int fd_ = -1;       // the open file of the entry being read
    uint32_t crc_ = 0;
    int64_t remaining_ = 0;
    QByteArray currentName_;
    uint32_t currentTimeDate_ = 0;
    std::vector<Central> central_;
    uint32_t offset_ = 0;
    uint32_t centralStart_ = 0;
    uint32_t centralSize_ = 0;
    std::vector<char> record_;          // the header, descriptor or directory record last returned
    std::unique_ptr<char[]> buffer_;    // one read of file data
};

}  // namespace fw
