#pragma once
// Cuts what one upload sends into numbered parts of the service's part size.
//
// A single-file plan is never copied: each part is a byte range of the file, read
// straight from the file while the part's request body goes out. A zipped plan pulls
// the ZIP stream and writes each part into a spill file "part-<n>" of its own in the
// spill folder (for an upload: <temporary root>/upload-<transfer id>), so that a part
// can be sent from a file and retried without being held in memory.
//
// How the uploader uses it (one producer per upload, driven from one thread):
//
//     PartProducer producer(plan, created.partSize, spillDir);   // throws on a bad part size
//     for (int n = 1;; ++n) {
//         std::optional<PartPayload> payload = producer.next(n, stop);
//         if (!payload) break;
//         // wait while four part uploads run, then hand the payload to a worker, which
//         // uploads it and calls payload.cleanup() when the upload ends either way
//     }
//     producer.isFinished();   // every byte handed out
//
// and a part upload, once per attempt, streams the part as the request body:
//
//     std::shared_ptr<PartReader> reader = payload.openReader();  // a file error: retried
//     BodySource body{payload.length(),
//                     [reader](char* buffer, size_t capacity) { return reader->read(buffer, capacity); },
//                     [reader] { reader->rewind(); return true; }};
//
// Spill files are bounded: at most kMaxSpillFiles exist at once. next() takes a slot
// before it creates a file, and a payload gives its slot back when it is cleaned up
// (or when its last copy is dropped). With four uploads in flight and one part
// produced ahead that is exactly five, so next() never waits in that pattern; if a
// sixth file would be needed it waits until a payload is cleaned up or `stop` is
// requested (then it throws the cancellation error).

#include "transfer/upload/send_plan.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>

namespace fw {

class ZipStream;
class SpillFile;
class SpillSlots;

// Reads one part's bytes from its file: a range of the single file, or a whole spill
// file. Not shared between threads; one reader per attempt.
class PartReader {
public:
    // Opens the file; throws std::filesystem::filesystem_error when it cannot.
    PartReader(const std::filesystem::path& file, int64_t offset, int64_t length);
    ~PartReader();
    PartReader(const PartReader&) = delete;
    PartReader& operator=(const PartReader&) = delete;

    // Fills up to `capacity` bytes and returns how many; 0 only once all `length`
    // bytes were read. Bytes the file gained past the range are never read. Throws
    // AppError "<file name> changed while sending." when the file ends before the
    // range does, and std::filesystem::filesystem_error when a read fails.
    size_t read(char* buffer, size_t capacity);
    // Starts again at the range's first byte (the body is sent again).
    void rewind() { position_ = 0; }

    int64_t length() const { return length_; }
    int64_t position() const { return position_; }

private:
    std::filesystem::path file_;
    int fd_ = -1;
    int64_t offset_ = 0;
    int64_t length_ = 0;
    int64_t position_ = 0;
};

// The content of one part. A plain value: copies may travel to worker threads.
class PartPayload {
public:
    enum class Kind {
        fileRange,  // bytes [offset, offset + length) of the plan's single file
        spilled,    // a spill file that holds exactly the part's bytes
    };

    // A range of a file, for a single-file plan (also usable directly by tests).
    static PartPayload fileRange(int partNumber, std::filesystem::path file, int64_t offset, int64_t length);

    Kind kind() const { return kind_; }
    int partNumber() const { return partNumber_; }
    const std::filesystem::path& file() const { return file_; }
    int64_t offset() const { return offset_; }  // 0 for a spill file
    int64_t length() const { return length_; }

    // A fresh reader over the part's bytes, for one attempt of its upload.
    std::unique_ptr<PartReader> openReader() const;

    // Call once the part's upload has ended, successful or not. A spilled payload
    // deletes its file (ignoring every failure, a file already gone included) and
    // frees its spill slot; acts for every copy of the payload; later calls do
    // nothing. A file range has nothing to clean up.
    void cleanup() const;

private:
    friend class PartProducer;
    PartPayload() = default;

    Kind kind_ = Kind::fileRange;
    int partNumber_ = 0;
    std::filesystem::path file_;
    int64_t offset_ = 0;
    int64_t length_ = 0;
    std::shared_ptr<SpillFile> spill_;  // the last copy dropped cleans up too
};

class PartProducer {
public:
    static constexpr int kMaxSpillFiles = 5;

    // For a zipped plan also creates the plan's ZIP stream and the spill folder (with
    // missing parents; an existing folder is fine), throwing
    // std::filesystem::filesystem_error when it cannot. A part size below 1 throws
    // AppError: such a size would hand out empty parts without end.
    PartProducer(SendPlan plan, int64_t partSize, std::filesystem::path spillDir);
    ~PartProducer();
    PartProducer(const PartProducer&) = delete;
    PartProducer& operator=(const PartProducer&) = delete;

    // The payload of part n (1 for the first call, one more on each following call),
    // or none once everything was handed out (and on every later call). Every part but
    // the last has exactly the part size. Throws the ZIP stream's errors unchanged,
    // std::filesystem::filesystem_error when a spill file cannot be written, and the
    // cancellation error when `stop` is requested while it waits for a spill slot.
    std::optional<PartPayload> next(int partNumber, std::stop_token stop = {});

    // Every byte of the plan was handed out.
    bool isFinished() const;

    const SendPlan& plan() const { return plan_; }
    int64_t partSize() const { return partSize_; }
    const std::filesystem::path& spillDir() const { return spillDir_; }

private:
    std::optional<PartPayload> nextRange(int partNumber);
    std::optional<PartPayload> nextSpilled(int partNumber, std::stop_token stop);

    SendPlan plan_;
    int64_t partSize_;
    std::filesystem::path spillDir_;
    std::unique_ptr<ZipStream> zip_;
    // Archive bytes pulled but not yet placed in a part: the unplaced tail of the
    // stream's last chunk, which stays valid until the stream is asked again.
    std::span<const char> carry_;
    bool streamDone_ = false;
    int64_t offset_ = 0;    // single file: start of the next range
    int64_t produced_ = 0;  // zipped plan: archive bytes placed in spill files
    std::shared_ptr<SpillSlots> slots_;
};

}  // namespace fw
