#pragma once
// Brings the bytes of one transfer into a partial file, resuming where an earlier
// attempt (of this or an earlier run) stopped. It does not place or unzip the result:
// when it returns, the partial file holds the whole transfer.

#include "transfer/retry_wait.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace fw {

class ProgressCounter;

inline constexpr int kMaxDownloadAttempts = 9;

// The wait after the failure of attempt `attempt` (0-based): 2, 4, 8, 16, then 30 s.
std::chrono::seconds downloadRetryDelay(int attempt);

// "<tempRoot>/downloads/<id>.part". The partial file belongs to the transfer id alone,
// so a later download of the same transfer finds it. Throws AppError when the id is not
// safe to use as a file name.
std::filesystem::path partialDownloadPath(const std::filesystem::path& tempRoot, const QString& id);

// "/dl/<id>", with "?t=<linkToken>" for a protected transfer.
std::string downloadPath(const QString& id, const std::optional<QString>& linkToken);

// A query value: what a URL query may hold stays, except "&", "=" and "+", which are
// always escaped, like every other byte of the UTF-8 form.
std::string encodeQueryValue(const QString& value);

// Blocking. Returns when `partial` holds at least `expected` bytes. Each attempt runs on
// a connection of its own and resumes with "Range: bytes=<have>-"; transient failures
// are retried (at most kMaxDownloadAttempts attempts, waits by downloadRetryDelay).
// Throws TransportError::cancelledError() when stopped, else the error of the attempt
// that ended the download: APIError for a refused answer, TransportError,
// std::filesystem::filesystem_error for a file that cannot be written. The partial file
// survives every failure and a cancellation. `counter` follows the partial file's length.
void downloadTransfer(const std::optional<QString>& token, const QString& id,
                      const std::optional<QString>& linkToken, int64_t expected,
                      const std::filesystem::path& partial, ProgressCounter& counter,
                      std::stop_token stop = {}, const RetryWait& wait = sleepUnlessStopped);

}  // namespace fw
