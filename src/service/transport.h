#pragma once
// The HTTP transport over libcurl. Requests are plain values; every call blocks the
// calling thread, is cancellable through a std::stop_token and throws TransportError
// when no usable HTTP answer arrives. One process-wide connection cache (connections,
// DNS, TLS sessions) serves every request except those that ask for a connection of
// their own (download attempts).

#include <QByteArray>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fw {

// Header pairs in the order they were set; names compare without regard to case.
class HttpHeaders {
public:
    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<std::pair<std::string, std::string>> pairs);

    // Replaces any header of the same name.
    void set(std::string_view name, std::string_view value);
    void remove(std::string_view name);
    std::optional<std::string> get(std::string_view name) const;
    bool contains(std::string_view name) const { return get(name).has_value(); }

    const std::vector<std::pair<std::string, std::string>>& pairs() const { return pairs_; }
    // Appends a header as received (a response may repeat a name).
    void append(std::string name, std::string value);

private:
    std::vector<std::pair<std::string, std::string>> pairs_;
};

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    HttpHeaders headers;
    QByteArray body;   // sent when method is POST or PUT (an empty POST sends no body)
    // Idle limit: no connection within it, or no byte moving for this long, fails the request.
    std::chrono::seconds timeout{60};
    // Limit on the whole exchange.
    std::chrono::seconds wholeTimeout{86400};
};

struct HttpResponse {
    int status = 0;
    HttpHeaders headers;
    QByteArray body;   // empty when the body was streamed to TransferHooks::onBodyChunk
};

// A request body pulled in pieces (a part upload reads its file while it sends).
struct BodySource {
    int64_t length = 0;
    // Fills up to `capacity` bytes and returns how many; may throw, and the thrown
    // error is what the call then throws (it wins over the abort that follows).
    std::function<size_t(char* buffer, size_t capacity)> read;
    // Called when libcurl must send the body again from the start (after a redirect or
    // a reused connection that closed); returns false when that is impossible.
    std::function<bool()> rewind;
};

struct TransferHooks {
    // When set, the body is pulled from here instead of HttpRequest::body.
    std::optional<BodySource> upload;
    // Total body bytes sent so far, after each write.
    std::function<void(int64_t bytesSent)> onUploadProgress;
    // Called once when the status line and headers are in, before any body byte.
    // May throw to end the transfer (the thrown error is rethrown by perform).
    std::function<void(int status, const HttpHeaders& headers)> onResponse;
    // When set, body bytes go here instead of HttpResponse::body; may throw as above.
    std::function<void(const char* data, size_t size)> onBodyChunk;
    // A fresh connection that is not shared with other requests (one download attempt).
    bool ownConnection = false;
};

// Once in main() before any thread starts: libcurl's global set-up.
void initTransport();

// Sends the request and waits for the answer. Throws TransportError (its kind tells a
// cancellation, a time-out and a lost connection apart) or whatever a hook threw.
HttpResponse perform(const HttpRequest& request, std::stop_token stop = {}, const TransferHooks& hooks = {});

}  // namespace fw
