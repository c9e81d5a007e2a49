/*
 * Produces a ZIP archive as a sequence of spans, one per call to next(), which picks the producing
 * method from stage_. Each item passes through header, body and descriptor; after the last one
 * come the central directory records and the end record. Sizes, CRC and offsets gathered while the
 * entries stream out are kept in central_ and written again in the directory. Small records are
 * built in record_ and file data is read into buffer_; both are reused, so a piece must be
 * consumed before the next is requested.
 */
#include "transfer/upload/zip_stream.h"

#include "service/errors.h"
#include "transfer/upload/file_properties.h"

#include <fcntl.h>
#include <unistd.h>
#include <libdeflate.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace fw {

namespace {

// Written low byte first by put32, so this one appears in the archive as the bytes 50 4B 03 04.
constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr uint32_t kDescriptorSignature = 0x08074B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kEndSignature = 0x06054B50;
constexpr uint16_t kVersion = 20;
// Bit 3: CRC and sizes follow the data in a descriptor; bit 11: names are UTF-8.
constexpr uint16_t kFlags = 0x0808;
constexpr uint16_t kStored = 0;
// Name lengths and the entry count are 16-bit fields in the records below, hence the same ceiling
// for both.
constexpr int64_t kMaxNameBytes = 0xFFFF;
constexpr size_t kMaxEntries = 0xFFFF;

void put16(std::vector<char>& out, uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

void put32(std::vector<char>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void putBytes(std::vector<char>& out, const QByteArray& bytes) {
    out.insert(out.end(), bytes.cbegin(), bytes.cend());
}

}  // namespace

// Packs hour, minute and half-seconds into the low half, and years since 1980, month and day into
// the high half. For 2024-03-15 13:45:30 local time the low half is 13 * 2048 + 45 * 32 + 15 =
// 28079 and the high half 44 * 512 + 3 * 32 + 15 = 22639.
uint32_t dosDateTime(const QDateTime& date) {
    constexpr uint32_t kFirst = (1 * 32 + 1) << 16;  // 1980-01-01 00:00:00
    constexpr uint32_t kLast = (23 * 2048 + 59 * 32 + 29) | ((127 * 512 + 12 * 32 + 31) << 16);
    const QDateTime local = date.toLocalTime();
    // A time too far out to have a calendar date (or none at all) gets the nearer end
    // of the DOS range rather than fields of -1.
    if (!local.isValid()) return date.isValid() && date.toMSecsSinceEpoch() > 0 ? kLast : kFirst;
    int year = local.date().year();
    int month = local.date().month();
    int day = local.date().day();
    int hour = local.time().hour();
    int minute = local.time().minute();
    int second = local.time().second();
    if (year < 1980) {
        year = 1980;
    } else if (year > 2107) {
        return kLast;
    }
    // Seconds are stored in steps of two, so an odd second is rounded down: 31 becomes 15, which
    // reads back as 30.
    const uint32_t time = static_cast<uint32_t>(hour * 2048 + minute * 32 + second / 2);
    const uint32_t day16 = static_cast<uint32_t>((year - 1980) * 512 + month * 32 + day);
    return time + day16 * 65536;
}

ZipStream::ZipStream(std::vector<SendItem> items) : items_(std::move(items)), buffer_(new char[kChunkSize]) {
    if (items_.size() > kMaxEntries)
        throw AppError(QStringLiteral("Too many files (%1). Zip the folder first.").arg(items_.size()));
    for (const SendItem& item : items_) {
        // A negative size would turn into a read far larger than the buffer.
        if (item.size < 0)
            throw AppError(QStringLiteral("Can't read ") + item.name + QStringLiteral(": its size is unknown."));
        // The limit applies to the UTF-8 bytes that are written, not to characters: a name of
        // 30000 three-byte characters is 90000 bytes and is refused.
        if (item.name.toUtf8().size() > kMaxNameBytes)
            throw AppError(item.name.left(80) + QStringLiteral("… has a name too long for a ZIP archive."));
    }
    // Every size and offset below is a 32-bit field; the whole archive must fit them.
    if (predictedZipSize(items_) > kMaxZipSize)
        throw AppError(QStringLiteral("Zipped folders are limited to 4 GB. Send the files one by one."));
    central_.reserve(items_.size());
    record_.reserve(64);
}

// Closes the file of an entry that was left half-read, whether the caller stopped early or next()
// threw.
ZipStream::~ZipStream() { closeFile(); }

// Resetting fd_ makes a second call harmless: without it the destructor could close a descriptor
// number that has since been given to another file.
void ZipStream::closeFile() {
    if (fd_ >= 0) ::close(fd_);  // a failure to close a file that was only read changes nothing
    fd_ = -1;
}

// The methods called here advance stage_ themselves. One that finds its stage exhausted returns
// the first piece of the following stage directly, so an empty span can only mean the end.
std::span<const char> ZipStream::next() {
    switch (stage_) {
    case Stage::header: return localHeader();
    case Stage::body: return bodyChunk();
    case Stage::descriptor: return descriptor();
    case Stage::central: return centralEntry();
    case Stage::end: return endRecord();
    case Stage::done: break;
    }
    return {};
}

std::span<const char> ZipStream::localHeader() {
    // All entries are out, so offset_ is now the position where the central directory begins.
    // index_ starts again at 0 because it counts central records from here on. With no items at
    // all, this leads straight through to the end record.
    if (index_ == items_.size()) {
        centralStart_ = offset_;
        stage_ = Stage::central;
        index_ = 0;
        return centralEntry();
    }
    const SendItem& item = items_[index_];
    const QByteArray name = item.name.toUtf8();
    const int fd = openPlannedFile(item.url);
    if (fd == kNotARegularFile) throw AppError(item.name + QStringLiteral(" changed while sending."));
    if (fd < 0) {
        // errno is turned into text first, because building the message strings could overwrite
        // it.
        const std::string reason = std::generic_category().message(errno);
        throw AppError(QStringLiteral("Can't read ") + item.name + QStringLiteral(": ") + QString::fromStdString(reason));
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    // From here on closeFile() is responsible for the descriptor.
    fd_ = fd;
    crc_ = 0;
    remaining_ = item.size;
    // Name and time are kept for the central record, which must repeat what the local header says.
    currentName_ = name;
    currentTimeDate_ = dosDateTime(item.mtime);

    record_.clear();
    put32(record_, kLocalHeaderSignature);
    put16(record_, kVersion);
    put16(record_, kFlags);
    put16(record_, kStored);
    put16(record_, static_cast<uint16_t>(currentTimeDate_ & 0xFFFF));
    put16(record_, static_cast<uint16_t>(currentTimeDate_ >> 16));
    put32(record_, 0);  // CRC-32, sizes: in the data descriptor
    put32(record_, 0);
    put32(record_, 0);
    put16(record_, static_cast<uint16_t>(name.size()));
    put16(record_, 0);
    putBytes(record_, name);
    stage_ = Stage::body;
    return record_;
}

std::span<const char> ZipStream::bodyChunk() {
    // An empty file gets here on its first body call and goes straight to its descriptor, so no
    // empty span is handed out.
    if (remaining_ == 0) {
        closeFile();
        stage_ = Stage::descriptor;
        return descriptor();
    }
    const SendItem& item = items_[index_];
    if (fd_ < 0) throw AppError(item.name + QStringLiteral(" changed while sending (it got smaller)."));
    // Only the planned size is read: bytes a file gained since planning are not sent.
    const size_t wanted = static_cast<size_t>(std::min<int64_t>(remaining_, kChunkSize));
    // One read may return less than was asked for, so reading goes on until the chunk is full or
    // the file ends. An entry of 2.5 MiB thus normally comes out as pieces of 1, 1 and 0.5 MiB.
    size_t got = 0;
    while (got < wanted) {
        const ssize_t count = ::read(fd_, buffer_.get() + got, wanted - got);
        if (count < 0) {
            if (errno == EINTR) continue;
            throw std::filesystem::filesystem_error("Can't read the file", item.url,
                                                    std::error_code(errno, std::generic_category()));
        }
        // A file that ended early still yields the bytes read so far; the shortfall shows on the
        // next call. With 100 bytes planned and 60 present, the first call returns 60 and leaves
        // remaining_ at 40, and the second reads nothing and throws.
        if (count == 0) break;
        got += static_cast<size_t>(count);
    }
    if (got == 0) throw AppError(item.name + QStringLiteral(" changed while sending (it got smaller)."));
    // The checksum runs on across chunks, so it must take in exactly the bytes returned, in their
    // order.
    crc_ = ::libdeflate_crc32(crc_, buffer_.get(), got);
    remaining_ -= static_cast<int64_t>(got);
    return {buffer_.get(), got};
}

std::span<const char> ZipStream::descriptor() {
    const SendItem& item = items_[index_];
    const uint32_t size = static_cast<uint32_t>(item.size);
    record_.clear();
    // The two sizes that follow are equal because entries are stored uncompressed. The planned
    // size is correct here, as this stage is reached only once remaining_ has come down to 0.
    put32(record_, kDescriptorSignature);
    put32(record_, crc_);
    put32(record_, size);
    put32(record_, size);
    // offset_ still points at this entry's local header, so the record must be saved before the
    // offset moves on. A 5-byte name with 10 bytes of data then adds 30 + 5 + 10 + 16 = 61.
    central_.push_back({currentName_, crc_, size, currentTimeDate_, offset_});
    // The constructor checked that the whole archive fits 32 bits.
    offset_ += static_cast<uint32_t>(30 + currentName_.size() + item.size + 16);
    ++index_;
    stage_ = Stage::header;
    return record_;
}

std::span<const char> ZipStream::centralEntry() {
    if (index_ == central_.size()) {
        stage_ = Stage::end;
        return endRecord();
    }
    const Central& entry = central_[index_];
    record_.clear();
    put32(record_, kCentralSignature);
    put16(record_, kVersion);  // made by
    put16(record_, kVersion);  // needed to extract
    put16(record_, kFlags);
    put16(record_, kStored);
    put16(record_, static_cast<uint16_t>(entry.dosTimeDate & 0xFFFF));
    put16(record_, static_cast<uint16_t>(entry.dosTimeDate >> 16));
    put32(record_, entry.crc);
    put32(record_, entry.size);
    put32(record_, entry.size);
    put16(record_, static_cast<uint16_t>(entry.name.size()));
    put16(record_, 0);  // extra field length
    put16(record_, 0);  // comment length
    put16(record_, 0);  // disk number start
    put16(record_, 0);  // internal attributes
    put32(record_, 0);  // external attributes
    put32(record_, entry.offset);
    putBytes(record_, entry.name);
    // Sums the directory's length for the end record: 46 fixed bytes plus the name, so 51 for a
    // 5-byte name.
    centralSize_ += static_cast<uint32_t>(record_.size());
    ++index_;
    return record_;
}

std::span<const char> ZipStream::endRecord() {
    const uint16_t count = static_cast<uint16_t>(central_.size());
    record_.clear();
    put32(record_, kEndSignature);
    // Both disk numbers are 0 and the count is written twice, for this disk and in total, since
    // the archive is a single piece.
    put16(record_, 0);
    put16(record_, 0);
    put16(record_, count);
    put16(record_, count);
    put32(record_, centralSize_);
    put32(record_, centralStart_);
    put16(record_, 0);
    stage_ = Stage::done;
    return record_;
}

}  // namespace fw
