#pragma once
// One numbered part of a transfer sent to the service, with retries of what is worth
// trying again: transport failures, statuses 500 and above, 408 and 429, a success whose
// body cannot be read, and failures opening or reading the part's file. Waits double
// from 1 s; at most six attempts. Everything else, and every cancellation, ends it at once.

#include "service/api_client.h"
#include "service/records.h"
#include "transfer/upload/part_producer.h"
#include "transfer/progress_counter.h"

#include <QString>

#include <chrono>
#include "transfer/retry_wait.h"

#include <functional>
#include <stop_token>

namespace fw {

struct PartUploadOptions {
    // The pause before a retry; tests put a recording, non-sleeping wait here.
    RetryWait wait = sleepUnlessStopped;
    // Idle limit of each part request.
    std::chrono::seconds timeout{300};
};

inline constexpr int kPartUploadAttempts = 6;

// The wait before the attempt after attempt `index` (0-based) failed: 1, 2, 4, 8, 16 s.
std::chrono::milliseconds partRetryDelay(int attemptIndex);

// Sends the part (PUT <transfer>/parts/<n>) and returns its tag. Reports the bytes of
// the current attempt into the counter while they go out and the part's planned length
// once the service accepted it. Throws the last attempt's error, or the cancellation
// error (TransportError of kind cancelled) when `stop` is requested.
PartETag uploadPart(const APIClient& api, const QString& transferId, const QString& ownerToken,
                    const PartPayload& payload, ProgressCounter& counter, std::stop_token stop,
                    const PartUploadOptions& options = {});

}  // namespace fw
