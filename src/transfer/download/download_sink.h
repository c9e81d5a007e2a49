#pragma once
// One download attempt: performs the request on a connection of its own and streams the
// answer's body into the partial file. Used by the downloader only.
//
// The transport calls back on the thread that performs the request, one callback at a
// time, so the sink's fields need no lock; only the byte counter, which other threads
// read, has one (its own).

#include "service/transport.h"

#include <QByteArray>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string_view>
#include <vector>

namespace fw {

// "bytes <first>-<last>/<total>": the first byte, or none when the value is not of that form.
std::optional<int64_t> contentRangeStart(std::string_view value);

class DownloadSink {
public:
    struct Result {
        int status = 0;
        QByteArray errorBody;  // the first bytes of an answer that was not written to the file
        // A 206 that does not continue at the byte asked for, or a partial file that
        // became shorter than that meanwhile: nothing was written.
        bool rangeMismatch = false;
    };

    // `onBytes` hears the partial file's new length after every write to it.
    DownloadSink(std::filesystem::path partial, int64_t resumeFrom, std::function<void(int64_t)> onBytes);
    ~DownloadSink();
    DownloadSink(const DownloadSink&) = delete;
    DownloadSink& operator=(const DownloadSink&) = delete;

    // Performs the request once (a sink serves one attempt). Throws the file error that
    // ended the attempt (std::filesystem::filesystem_error), else the transport's error.
    Result run(HttpRequest request, std::stop_token stop);

private:
    void openSink(int status, const HttpHeaders& headers);
    [[noreturn]] void closeAndThrow(const char* what);
    void receive(const char* data, size_t size);
    void writeOut(const char* data, size_t size);
    void flushBuffer();
    // Writes what is buffered and closes the file. `report`: a failed write is thrown.
    void finish(bool report);

    const std::filesystem::path partial_;
    const int64_t resumeFrom_;
    const std::function<void(int64_t)> onBytes_;

    int fd_ = -1;
    int64_t written_ = 0;  // the partial file's length once the buffer is written out
    int64_t writebackFrom_ = 0;  // first byte whose write-back to disk was not started yet
    int status_ = 0;
    QByteArray errorBody_;
    bool rangeMismatch_ = false;

    // Body bytes are gathered into large writes; they reach the file when the buffer is
    // full or a moment has passed, so the byte counter still moves on slow links.
    std::vector<char> buffer_;
    size_t buffered_ = 0;
    std::chrono::steady_clock::time_point lastFlush_;
};

}  // namespace fw
