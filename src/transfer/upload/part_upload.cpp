#include "transfer/upload/part_upload.h"

#include "service/errors.h"
#include "service/json_record.h"

#include <memory>
#include <mutex>
#include <string>

namespace fw {

std::chrono::milliseconds partRetryDelay(int attemptIndex) {
    return std::chrono::milliseconds(1000LL << attemptIndex);
}

namespace {

bool isRetryStatus(int status) { return status >= 500 || status == 408 || status == 429; }

// What ends the part upload instead of another attempt; nullptr means try again.
// Rules in order: a cancellation (of the request or of the caller) ends as the one
// cancellation error; a service refusal below 500 and a ready sentence end unchanged.
std::exception_ptr finalError(std::exception_ptr error, const std::stop_token& stop) {
    if (isCancellation(error) || stop.stop_requested())
        return std::make_exception_ptr(TransportError::cancelledError());
    try {
        std::rethrow_exception(error);
    } catch (const APIError& e) {
        if (!isRetryStatus(e.status())) return error;
    } catch (const AppError&) {
        return error;
    } catch (...) {
    }
    return nullptr;
}

PartETag attempt(const APIClient& api, const QString& transferId, const QString& ownerToken,
                 const PartPayload& payload, ProgressCounter& counter, std::stop_token stop,
                 const PartUploadOptions& options) {
    const int part = payload.partNumber();
    HttpRequest request = api.makeRequest(transferPath(transferId) + "/parts/" + std::to_string(part), "PUT",
                                          {{"X-Owner-Token", ownerToken.toStdString()},
                                           {"Content-Type", "application/octet-stream"}});
    request.timeout = options.timeout;

    // Opened before the request goes out, so a missing file costs no request. The
    // transport adds an empty "Expect:" to every body, so no 100-continue round trip.
    std::shared_ptr<PartReader> reader = payload.openReader();
    TransferHooks hooks;
    hooks.upload = BodySource{
        payload.length(),
        [reader](char* buffer, size_t capacity) { return reader->read(buffer, capacity); },
        [reader] {
            reader->rewind();
            return true;
        },
    };
    hooks.onUploadProgress = [&counter, part](int64_t sent) { counter.setInflight(part, sent); };

    const HttpResponse response = perform(request, stop, hooks);
    if (response.status < 200 || response.status > 299) throw APIError::fromResponse(response.status, response.body);
    const QString etag = JsonReader(parseJsonObject(response.body), "PartResponse").requiredString("etag");
    counter.finish(part, payload.length());
    return PartETag{part, etag};
}

}  // namespace

PartETag uploadPart(const APIClient& api, const QString& transferId, const QString& ownerToken,
                    const PartPayload& payload, ProgressCounter& counter, std::stop_token stop,
                    const PartUploadOptions& options) {
    for (int index = 0;; ++index) {
        if (stop.stop_requested()) throw TransportError::cancelledError();
        std::exception_ptr failure;
        try {
            return attempt(api, transferId, ownerToken, payload, counter, stop, options);
        } catch (...) {
            failure = std::current_exception();
        }
        // A retried part counts again from its first byte.
        counter.setInflight(payload.partNumber(), 0);
        if (std::exception_ptr end = finalError(failure, stop)) std::rethrow_exception(end);
        if (index == kPartUploadAttempts - 1) std::rethrow_exception(failure);
        if (!options.wait(partRetryDelay(index), stop)) throw TransportError::cancelledError();
    }
}

}  // namespace fw
