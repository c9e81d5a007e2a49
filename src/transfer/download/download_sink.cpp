#include "transfer/download/download_sink.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fw {

namespace {

constexpr size_t kWriteBufferSize = 4 << 20;
constexpr int64_t kWritebackStep = 16 << 20;
constexpr auto kFlushInterval = std::chrono::milliseconds(200);
// An answer that is not written to the file is kept only this far, for its error message.
constexpr qsizetype kErrorBodyLimit = 65536;

// Ends the body of an answer whose bytes would not fit the partial file.
struct StopBody {};

[[noreturn]] void throwFileError(const char* what, const std::filesystem::path& path, int error) {
    throw std::filesystem::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

}  // namespace

std::optional<int64_t> contentRangeStart(std::string_view value) {
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    constexpr std::string_view unit = "bytes ";
    if (value.size() < unit.size()) return std::nullopt;
    for (size_t i = 0; i < unit.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(value[i])) != unit[i]) return std::nullopt;
    value.remove_prefix(unit.size());
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    int64_t first = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), first);
    if (error != std::errc() || end == value.data() || end == value.data() + value.size() || *end != '-')
        return std::nullopt;
    return first;
}

DownloadSink::DownloadSink(std::filesystem::path partial, int64_t resumeFrom, std::function<void(int64_t)> onBytes)
    : partial_(std::move(partial)), resumeFrom_(resumeFrom), onBytes_(std::move(onBytes)) {}

DownloadSink::~DownloadSink() {
    if (fd_ >= 0) ::close(fd_);
}

DownloadSink::Result DownloadSink::run(HttpRequest request, std::stop_token stop) {
    TransferHooks hooks;
    hooks.ownConnection = true;
    hooks.onResponse = [this](int status, const HttpHeaders& headers) { openSink(status, headers); };
    hooks.onBodyChunk = [this](const char* data, size_t size) { receive(data, size); };
    try {
        perform(request, stop, hooks);
    } catch (const StopBody&) {
        finish(false);
        return Result{status_, {}, true};
    } catch (...) {
        // Whatever arrived stays in the partial file, so the next attempt resumes after it.
        finish(false);
        throw;
    }
    finish(true);
    return Result{status_, std::move(errorBody_), rangeMismatch_};
}

void DownloadSink::openSink(int status, const HttpHeaders& headers) {
    status_ = status;
    if (status == 200) {
        fd_ = ::open(partial_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0) throwFileError("Cannot create the partial download", partial_, errno);
        written_ = 0;
    } else if (status == 206 && resumeFrom_ >= 1) {
        // Appending bytes that start elsewhere would corrupt the file without a trace.
        const std::optional<std::string> range = headers.get("Content-Range");
        if (!range || contentRangeStart(*range) != resumeFrom_) {
            rangeMismatch_ = true;
            throw StopBody{};
        }
        fd_ = ::open(partial_.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd_ < 0) throwFileError("Cannot open the partial download", partial_, errno);
        // The answer continues at the byte we asked for, which is where it goes, whatever
        // the file's length is now: bytes that another writer added since we looked
        // are not ours to build on, and bytes it took away leave nothing to continue.
        struct stat info {};
        if (::fstat(fd_, &info) != 0) closeAndThrow("Cannot open the partial download");
        if (info.st_size < resumeFrom_) {
            ::close(fd_);
            fd_ = -1;
            rangeMismatch_ = true;
            throw StopBody{};
        }
        if (::ftruncate(fd_, resumeFrom_) != 0 || ::lseek(fd_, resumeFrom_, SEEK_SET) != resumeFrom_)
            closeAndThrow("Cannot open the partial download");
        written_ = resumeFrom_;
    } else {
        return;  // the body goes to errorBody_
    }
    writebackFrom_ = written_;
    buffer_.resize(kWriteBufferSize);
    buffered_ = 0;
    lastFlush_ = std::chrono::steady_clock::now();
    if (onBytes_) onBytes_(written_);
}

void DownloadSink::closeAndThrow(const char* what) {
    const int error = errno;
    ::close(fd_);
    fd_ = -1;
    throwFileError(what, partial_, error);
}

void DownloadSink::receive(const char* data, size_t size) {
    if (fd_ < 0) {
        // Checked before appending, so the kept body may end somewhat above the limit.
        if (errorBody_.size() < kErrorBodyLimit) errorBody_.append(data, static_cast<qsizetype>(size));
        return;
    }
    if (buffered_ + size > buffer_.size()) flushBuffer();
    if (size >= buffer_.size()) {
        writeOut(data, size);  // a chunk as large as the buffer gains nothing from it
        return;
    }
    std::memcpy(buffer_.data() + buffered_, data, size);
    buffered_ += size;
    if (buffered_ == buffer_.size() || std::chrono::steady_clock::now() - lastFlush_ >= kFlushInterval)
        flushBuffer();
}

void DownloadSink::flushBuffer() {
    const size_t size = buffered_;
    buffered_ = 0;
    if (size > 0) writeOut(buffer_.data(), size);
}

void DownloadSink::writeOut(const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd_, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throwFileError("Cannot write the partial download", partial_, errno);
        }
        done += static_cast<size_t>(n);
        written_ += n;
    }
    // Start the disk write-back of what has piled up, without waiting for it, so the
    // flush at the end of the body finds little left to do.
    if (written_ - writebackFrom_ >= kWritebackStep) {
        ::sync_file_range(fd_, writebackFrom_, written_ - writebackFrom_, SYNC_FILE_RANGE_WRITE);
        writebackFrom_ = written_;
    }
    lastFlush_ = std::chrono::steady_clock::now();
    if (onBytes_) onBytes_(written_);
}

void DownloadSink::finish(bool report) {
    if (fd_ < 0) return;
    try {
        flushBuffer();
    } catch (...) {
        if (report) {
            ::close(fd_);
            fd_ = -1;
            throw;
        }
    }
    // Flushing to disk and closing never fail an attempt.
    ::fdatasync(fd_);
    ::close(fd_);
    fd_ = -1;
}

}  // namespace fw
