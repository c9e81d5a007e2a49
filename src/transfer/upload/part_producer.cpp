/*
 * Cuts a planned upload into numbered parts and hands each out as a payload that can be opened
 * again for every attempt. The constructor settles which of two paths next() takes: a single file
 * is handed out as ranges behind a moving offset, while archive bytes are pulled chunk by chunk
 * and written to spill files. Slots and spill files are held by shared pointers, so a payload can
 * still delete its file and return its slot after the producer is gone. Calls to next() must
 * follow one another, because each continues where the previous one stopped.
 */
#include "transfer/upload/part_producer.h"

#include "service/errors.h"
#include "transfer/upload/file_properties.h"
#include "transfer/upload/zip_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>

namespace fw {

namespace {

// Reads errno at the moment of the call, so call it straight after the failing system call, before
// anything else can overwrite the value.
std::filesystem::filesystem_error fileError(const char* what, const std::filesystem::path& path) {
    return std::filesystem::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

// write() may take fewer bytes than asked, so the loop advances by what was taken until nothing is
// left; a call interrupted by a signal is repeated.
void writeAll(int fd, const char* data, size_t size, const std::filesystem::path& path) {
    while (size > 0) {
        const ssize_t count = ::write(fd, data, size);
        if (count < 0) {
            if (errno == EINTR) continue;
            throw fileError("Can't write the part file", path);
        }
        data += count;
        size -= static_cast<size_t>(count);
    }
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Setting the number to -1 makes a second call do nothing. The destructor still runs after an
    // explicit close, and by then the system may have given the same number to another file.
    void close() {
        if (fd_ >= 0) ::close(fd_);  // a failure to close is of no use to anyone here
        fd_ = -1;
    }

private:
    int fd_;
};

}  // namespace

// The count of spill files that may still be made; shared by a producer and its
// payloads, which may outlive it on worker threads.
class SpillSlots {
public:
    explicit SpillSlots(int count) : free_(count) {}

    void acquire(std::stop_token stop) {
        std::unique_lock lock(mutex_);
        // The wait returns the predicate's last result, so false means that stop was requested
        // while no slot was free. A free slot is taken even when stop was requested earlier.
        if (!available_.wait(lock, stop, [this] { return free_ > 0; })) throw TransportError::cancelledError();
        --free_;
    }

    void release() {
        {
            std::lock_guard lock(mutex_);
            ++free_;
        }
        available_.notify_one();
    }

private:
    std::mutex mutex_;
    std::condition_variable_any available_;
    int free_;
};

// One spill file and its slot: removed at cleanup or when the last payload copy goes.
class SpillFile {
public:
    SpillFile(std::filesystem::path path, std::shared_ptr<SpillSlots> spillSlots)
        : path_(std::move(path)), slots_(std::move(spillSlots)) {}
    ~SpillFile() { remove(); }
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;

    void remove() {
        // cleanup() and the destructor both lead here, and copies of a payload may do so from
        // different threads. The exchange lets one caller through, so the slot is given back
        // exactly once.
        if (removed_.exchange(true)) return;
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
        // Comes after the deletion, so that a producer waiting for the slot does not create its
        // next file before this one has been dealt with.
        slots_->release();
    }

private:
    std::filesystem::path path_;
    std::shared_ptr<SpillSlots> slots_;
    std::atomic<bool> removed_{false};
};

PartReader::PartReader(const std::filesystem::path& file, int64_t offset, int64_t length)
    : file_(file), offset_(offset), length_(length) {
    fd_ = openPlannedFile(file);
    if (fd_ == kNotARegularFile)
        throw AppError(QString::fromStdString(file.filename().native()) + QStringLiteral(" changed while sending."));
    if (fd_ < 0) throw fileError("Can't open the file", file);
}

PartReader::~PartReader() {
    if (fd_ >= 0) ::close(fd_);
}

size_t PartReader::read(char* buffer, size_t capacity) {
    // With length 10, position 8 and a capacity of 4096 this asks for 2 bytes.
    const size_t wanted = static_cast<size_t>(std::min<int64_t>(length_ - position_, static_cast<int64_t>(capacity)));
    if (wanted == 0) return 0;
    for (;;) {
        // pread() takes its place from position_ and leaves the descriptor's own offset alone, so
        // rewind() only has to reset position_. A short read is passed on as it is, and the next
        // call continues behind it.
        const ssize_t count = ::pread(fd_, buffer, wanted, offset_ + position_);
        if (count < 0) {
            if (errno == EINTR) continue;
            throw fileError("Can't read the file", file_);
        }
        if (count == 0)
            throw AppError(QString::fromStdString(file_.filename().native()) + QStringLiteral(" changed while sending."));
        position_ += count;
        return static_cast<size_t>(count);
    }
}

PartPayload PartPayload::fileRange(int partNumber, std::filesystem::path file, int64_t offset, int64_t length) {
    PartPayload payload;
    payload.kind_ = Kind::fileRange;
    payload.partNumber_ = partNumber;
    payload.file_ = std::move(file);
    payload.offset_ = offset;
    payload.length_ = length;
    return payload;
}

std::unique_ptr<PartReader> PartPayload::openReader() const {
    return std::make_unique<PartReader>(file_, offset_, length_);
}

void PartPayload::cleanup() const {
    if (spill_) spill_->remove();
}

PartProducer::PartProducer(SendPlan plan, int64_t partSize, std::filesystem::path spillDir)
    : plan_(std::move(plan)), partSize_(partSize), spillDir_(std::move(spillDir)),
      slots_(std::make_shared<SpillSlots>(kMaxSpillFiles)) {
    if (partSize_ < 1) throw AppError(QStringLiteral("The service chose an unusable part size. Try again."));
    if (plan_.isZip) {
        zip_ = std::make_unique<ZipStream>(plan_.items);
        std::filesystem::create_directories(spillDir_);
    }
}

// Defined here, where ZipStream is a complete type, because the unique_ptr to it cannot be
// destroyed with the forward declaration in the header.
PartProducer::~PartProducer() = default;

std::optional<PartPayload> PartProducer::next(int partNumber, std::stop_token stop) {
    return zip_ ? nextSpilled(partNumber, std::move(stop)) : nextRange(partNumber);
}

bool PartProducer::isFinished() const {
    // The archive bytes written are compared with the size the plan predicted, so a stream that
    // ends short of it does not count as finished.
    return zip_ ? carry_.empty() && produced_ == plan_.size : offset_ == plan_.size;
}

std::optional<PartPayload> PartProducer::nextRange(int partNumber) {
    if (offset_ >= plan_.size) return std::nullopt;
    // For a size of 25 and a part size of 10, successive calls give lengths 10, 10 and 5, and then
    // none.
    const int64_t length = std::min(plan_.size - offset_, partSize_);
    PartPayload payload = PartPayload::fileRange(partNumber, plan_.items.front().url, offset_, length);
    offset_ += length;
    return payload;
}

std::optional<PartPayload> PartProducer::nextSpilled(int partNumber, std::stop_token stop) {
    // Learn whether any byte is left before a slot is taken or a file made, so the
    // end of the archive never waits for a slot or leaves an empty file behind.
    if (carry_.empty() && !streamDone_) {
        carry_ = zip_->next();
        streamDone_ = carry_.empty();
    }
    if (carry_.empty()) return std::nullopt;

    slots_->acquire(stop);
    std::filesystem::path path = spillDir_ / ("part-" + std::to_string(partNumber));
    // From here on the file and its slot go away on every failure path.
    auto spill = std::make_shared<SpillFile>(path, slots_);
    // Declared after the spill object, so on an exception the descriptor is closed first and the
    // file deleted afterwards.
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (file.get() < 0) throw fileError("Can't create the part file", path);

    int64_t written = 0;
    while (written < partSize_) {
        if (carry_.empty()) {
            carry_ = zip_->next();
            if (carry_.empty()) {
                streamDone_ = true;
                break;
            }
        }
        // With a part size of 10, 8 bytes written and a chunk of 5, this takes 2; the other 3 stay
        // in carry_ and open the next part.
        const size_t take = static_cast<size_t>(std::min<int64_t>(partSize_ - written, static_cast<int64_t>(carry_.size())));
        writeAll(file.get(), carry_.data(), take, path);
        carry_ = carry_.subspan(take);
        written += static_cast<int64_t>(take);
    }
    file.close();
    // Counted only once the whole part is on file; a part that throws midway adds nothing.
    produced_ += written;

    PartPayload payload;
    payload.kind_ = PartPayload::Kind::spilled;
    payload.partNumber_ = partNumber;
    payload.file_ = std::move(path);
    payload.length_ = written;
    payload.spill_ = std::move(spill);
    return payload;
}

}  // namespace fw
