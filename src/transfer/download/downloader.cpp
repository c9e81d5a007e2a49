/*
 * Fetches a transfer over HTTP into a partial file, taking up again from the bytes already on
 * disk. Each pass of the loop measures that file, asks for the rest and runs the request through a
 * DownloadSink. The file's length is the only resume state, so nothing else has to be kept between
 * passes or runs. A failure is sorted into cancelled, final or transient, and only a transient one
 * waits before the next pass.
 */
#include "transfer/download/downloader.h"

#include "service/api_client.h"
#include "service/errors.h"
#include "service/transfer_id.h"
#include "transfer/download/download_sink.h"
#include "transfer/progress_counter.h"

#include <algorithm>
#include <system_error>

namespace fw {

namespace {

constexpr auto kIdleTimeout = std::chrono::seconds(60);
constexpr auto kWholeTimeout = std::chrono::seconds(172800);

// An error, such as a missing file, reads as length 0, so a first download and a resumed one take
// the same path.
int64_t partialLength(const std::filesystem::path& partial) {
    std::error_code error;
    const auto size = std::filesystem::file_size(partial, error);
    return error ? 0 : static_cast<int64_t>(size);
}

void removeQuietly(const std::filesystem::path& partial) {
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
}

// Only a refusal by the service that another try cannot change ends the download at once.
bool isFinalRefusal(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const APIError& e) {
        // 404 ends the download, while 408, 429 and 503 are tried again.
        return e.status() <= 499 && e.status() != 408 && e.status() != 429;
    } catch (...) {
        return false;
    }
}

}  // namespace

std::chrono::seconds downloadRetryDelay(int attempt) {
    int64_t seconds = 2;
    // Attempt 3 gives 16; attempt 4 reaches 32, which is cut to 30. Stopping there also keeps a
    // large attempt from overflowing.
    for (int i = 0; i < attempt && seconds < 30; ++i) seconds *= 2;
    return std::chrono::seconds(std::min<int64_t>(seconds, 30));
}

std::filesystem::path partialDownloadPath(const std::filesystem::path& tempRoot, const QString& id) {
    requireSafeTransferId(id);
    return tempRoot / "downloads" / (id.toStdString() + ".part");
}

std::string encodeQueryValue(const QString& value) {
    // A raw "&" would end the value early, and form decoding reads "+" as a space.
    static constexpr std::string_view kAllowedMarks = "!$'()*,;:@/?";
    return percentEncode(value, [](unsigned char c) {
        return isUnreserved(c) || (c != 0 && kAllowedMarks.find(static_cast<char>(c)) != std::string_view::npos);
    });
}

std::string downloadPath(const QString& id, const std::optional<QString>& linkToken) {
    std::string path = "/dl/" + encodePathSegment(id);
    if (linkToken) path += "?t=" + encodeQueryValue(*linkToken);
    return path;
}

void downloadTransfer(const std::optional<QString>& token, const QString& id,
                      const std::optional<QString>& linkToken, int64_t expected,
                      const std::filesystem::path& partial, ProgressCounter& counter,
                      std::stop_token stop, const RetryWait& wait) {
    // Outside the loop, so a folder that cannot be made fails at once, without retries.
    if (!partial.parent_path().empty()) std::filesystem::create_directories(partial.parent_path());

    const APIClient api(token);
    const std::string path = downloadPath(id, linkToken);
    int attempt = 0;

    for (;;) {
        if (stop.stop_requested()) throw TransportError::cancelledError();

        int64_t have = partialLength(partial);
        // With expected 0 an empty file does not count as done: the request is still sent, so a
        // refusal still reaches the caller.
        if (have >= 1 && have == expected) {
            counter.setDone(have);
            return;
        }
        if (have > expected) {
            removeQuietly(partial);
            have = 0;
        }
        counter.setDone(have);

        std::exception_ptr failure;
        try {
            HttpRequest request = api.makeRequest(path, "GET");
            request.timeout = kIdleTimeout;
            request.wholeTimeout = kWholeTimeout;
            // Offsets count from 0, so with 500 bytes held, "bytes=500-" asks for the first
            // missing one.
            if (have >= 1) request.headers.set("Range", "bytes=" + std::to_string(have) + "-");

            DownloadSink sink(partial, have, [&counter](int64_t bytes) { counter.setDone(bytes); });
            DownloadSink::Result result = sink.run(std::move(request), stop);

            if (result.rangeMismatch) {
                // The service would continue from another byte than ours, or the bytes
                // before ours are gone: what we hold cannot be trusted to fit, so start
                // over from nothing.
                removeQuietly(partial);
                continue;
            }
            if (result.status == 200 || result.status == 206) {
                // A short body is thrown into the handler below, and the next attempt resumes
                // after what did arrive.
                if (partialLength(partial) >= expected) return;
                throw TransportError(TransportError::Kind::connectionLost);
            }
            if (result.status == 416 && have >= 1) {
                // What we hold no longer fits the transfer; start over at once, uncounted.
                removeQuietly(partial);
                continue;
            }
            // A 416 to a request that asked for no range is a refusal like any other.
            throw APIError::fromResponse(result.status, result.errorBody);
        } catch (...) {
            failure = std::current_exception();
        }

        // Checked first, so an error caused by stopping is reported as a cancellation and never
        // retried.
        if (isCancellation(failure) || stop.stop_requested()) throw TransportError::cancelledError();
        if (isFinalRefusal(failure)) std::rethrow_exception(failure);
        // Attempts run from 0 to 8, so the ninth failure is rethrown after eight waits, 150
        // seconds in all.
        if (attempt == kMaxDownloadAttempts - 1) std::rethrow_exception(failure);
        if (!wait(downloadRetryDelay(attempt), stop)) throw TransportError::cancelledError();
        if (stop.stop_requested()) throw TransportError::cancelledError();
        ++attempt;
    }
}

}  // namespace fw
