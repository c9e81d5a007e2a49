#include "service/transport.h"

#include "service/errors.h"
#include "service/host_slots.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>

namespace fw {

namespace {

constexpr long kBufferSize = 512 * 1024;  // larger buffers are the cheapest throughput gain
constexpr int kConnectionsPerHost = 8;

// DNS answers and TLS sessions shared by every request of the process. Connections are
// not shared here: libcurl does not support one connection cache used by threads at the
// same time, so each thread keeps its own (see threadConnections).
class SharedSession {
public:
    SharedSession() {
        share_ = curl_share_init();
        curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &SharedSession::lock);
        curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &SharedSession::unlock);
        curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
    CURLSH* handle() const { return share_; }

private:
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
        static_cast<SharedSession*>(self)->mutexes_[static_cast<size_t>(data) % kLocks].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* self) {
        static_cast<SharedSession*>(self)->mutexes_[static_cast<size_t>(data) % kLocks].unlock();
    }

    static constexpr size_t kLocks = CURL_LOCK_DATA_LAST;
    CURLSH* share_ = nullptr;
    std::array<std::mutex, kLocks> mutexes_;
};

// Made once and never destroyed, like the slots below: a request still finishing on
// another thread at exit must not meet a destroyed lock or map in static destruction.
SharedSession& sharedSession() {
    static SharedSession* const session = new SharedSession;
    return *session;
}

HostSlots& hostSlots() {
    static HostSlots* const limiter = new HostSlots(kConnectionsPerHost);
    return *limiter;
}

struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// The connections a thread has open to the service, kept in the one multi handle that
// drives every shared-session request of that thread, so that a thread's next request
// reuses them. Cleaned up when the thread ends.
CURLM* threadConnections() {
    thread_local std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    return multi.get();
}

std::string hostOf(const std::string& url) {
    std::string host;
    if (CURLU* u = curl_url()) {
        if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
            char* h = nullptr;
            char* port = nullptr;
            if (curl_url_get(u, CURLUPART_HOST, &h, 0) == CURLUE_OK) host = h;
            if (curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) host += std::string(":") + port;
            curl_free(h);
            curl_free(port);
        }
        curl_url_cleanup(u);
    }
    return host;
}

TransportError::Kind kindOf(CURLcode code) {
    using Kind = TransportError::Kind;
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return Kind::timedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return Kind::hostNotFound;
    case CURLE_COULDNT_CONNECT: return Kind::cannotConnect;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS: return Kind::tlsFailure;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3: return Kind::connectionLost;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL: return Kind::badURL;
    default: return Kind::other;
    }
}

bool hasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// State of one exchange, reached from libcurl's callbacks.
struct Exchange {
    const HttpRequest& request;
    const TransferHooks& hooks;
    HttpResponse response;
    bool responseAnnounced = false;
    int64_t uploadOffset = 0;  // bytes of HttpRequest::body handed to libcurl
    std::exception_ptr failure;

    void announceResponse(CURL* easy) {
        if (responseAnnounced) return;
        responseAnnounced = true;
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        response.status = static_cast<int>(status);
        if (hooks.onResponse) hooks.onResponse(response.status, response.headers);
    }
};

struct CallbackContext {
    Exchange* exchange;
    CURL* easy;
};

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* context = static_cast<CallbackContext*>(user);
    Exchange& x = *context->exchange;
    const size_t length = size * count;
    std::string_view line(data, length);
    try {
        if (line.starts_with("HTTP/")) {
            // A new status line (after a 100 Continue, say) starts the header set anew.
            x.response.headers = HttpHeaders();
            return length;
        }
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        if (line.empty()) {
            // Only the final answer is announced: an interim 1xx is followed by another set.
            long status = 0;
            curl_easy_getinfo(context->easy, CURLINFO_RESPONSE_CODE, &status);
            if (status >= 200) x.announceResponse(context->easy);
            return length;
        }
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) return length;
        std::string_view value = line.substr(colon + 1);
        // White space around a field value is not part of it.
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
        x.response.headers.append(std::string(line.substr(0, colon)), std::string(value));
        return length;
    } catch (...) {
        x.failure = std::current_exception();
        return 0;
    }
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* context = static_cast<CallbackContext*>(user);
    Exchange& x = *context->exchange;
    const size_t length = size * count;
    try {
        x.announceResponse(context->easy);
        if (x.hooks.onBodyChunk)
            x.hooks.onBodyChunk(data, length);
        else
            x.response.body.append(data, static_cast<qsizetype>(length));
        return length;
    } catch (...) {
        x.failure = std::current_exception();
        return CURL_WRITEFUNC_ERROR;
    }
}

size_t onRead(char* buffer, size_t size, size_t count, void* user) {
    auto* context = static_cast<CallbackContext*>(user);
    Exchange& x = *context->exchange;
    const size_t capacity = size * count;
    try {
        if (x.hooks.upload) return x.hooks.upload->read(buffer, capacity);
        const QByteArray& body = x.request.body;
        const size_t left = static_cast<size_t>(body.size() - x.uploadOffset);
        const size_t n = std::min(left, capacity);
        std::memcpy(buffer, body.constData() + x.uploadOffset, n);
        x.uploadOffset += static_cast<int64_t>(n);
        return n;
    } catch (...) {
        x.failure = std::current_exception();
        return CURL_READFUNC_ABORT;
    }
}

int onSeek(void* user, curl_off_t offset, int origin) {
    auto* context = static_cast<CallbackContext*>(user);
    Exchange& x = *context->exchange;
    if (offset != 0 || origin != SEEK_SET) return CURL_SEEKFUNC_CANTSEEK;
    try {
        if (x.hooks.upload) return (x.hooks.upload->rewind && x.hooks.upload->rewind()) ? CURL_SEEKFUNC_OK : CURL_SEEKFUNC_CANTSEEK;
        x.uploadOffset = 0;
        return CURL_SEEKFUNC_OK;
    } catch (...) {
        x.failure = std::current_exception();
        return CURL_SEEKFUNC_FAIL;
    }
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
    auto* context = static_cast<CallbackContext*>(user);
    Exchange& x = *context->exchange;
    try {
        if (x.hooks.onUploadProgress && uploaded > 0) x.hooks.onUploadProgress(uploaded);
        return 0;
    } catch (...) {
        x.failure = std::current_exception();
        return 1;
    }
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// A server answered, but not in HTTP (garbage, or an HTTP/0.9-style reply, which libcurl
// refuses as an unsupported protocol once it is connected).
bool isReplyThatIsNotHTTP(CURL* easy, CURLcode result) {
    if (result == CURLE_WEIRD_SERVER_REPLY) return true;
    if (result != CURLE_UNSUPPORTED_PROTOCOL) return false;
    char* peer = nullptr;
    return curl_easy_getinfo(easy, CURLINFO_PRIMARY_IP, &peer) == CURLE_OK && peer && *peer;
}

}  // namespace

void initTransport() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    sharedSession();
}

HttpResponse perform(const HttpRequest& request, std::stop_token stop, const TransferHooks& hooks) {
    using Kind = TransportError::Kind;
    if (stop.stop_requested()) throw TransportError::cancelledError();
    if (hasLineBreak(request.url)) throw TransportError(Kind::badURL);

    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    // A download attempt gets a connection of its own, in a multi handle of its own.
    std::unique_ptr<CURLM, MultiDeleter> ownMulti(hooks.ownConnection ? curl_multi_init() : nullptr);
    CURLM* const multi = hooks.ownConnection ? ownMulti.get() : threadConnections();
    if (!easy || !multi) throw std::bad_alloc();
    CURL* e = easy.get();

    Exchange exchange{request, hooks, {}, false, 0, nullptr};
    CallbackContext context{&exchange, e};

    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    // Behind a proxy, the tunnel's own "200 Connection established" and its headers must not
    // pass for the service's answer.
    curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kBufferSize);
    curl_easy_setopt(e, CURLOPT_UPLOAD_BUFFERSIZE, kBufferSize);
    if (!hooks.ownConnection) curl_easy_setopt(e, CURLOPT_SHARE, sharedSession().handle());

    // Idle limits: the connection must come up, and bytes must keep moving, within the time-out.
    const long idle = static_cast<long>(std::max<int64_t>(1, request.timeout.count()));
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, idle);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, idle);
    curl_easy_setopt(e, CURLOPT_TIMEOUT, static_cast<long>(std::max<int64_t>(1, request.wholeTimeout.count())));

    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &context);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &context);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &onProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &context);

    std::unique_ptr<curl_slist, ListDeleter> headerList;
    auto addHeader = [&](const std::string& line) {
        curl_slist* next = curl_slist_append(headerList.get(), line.c_str());
        if (!next) throw std::bad_alloc();
        headerList.release();
        headerList.reset(next);
    };

    const bool sendsBody = request.method == "POST" || request.method == "PUT";
    const int64_t bodyLength = hooks.upload ? hooks.upload->length : request.body.size();
    if (request.method == "PUT") {
        curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(bodyLength));
        curl_easy_setopt(e, CURLOPT_READFUNCTION, &onRead);
        curl_easy_setopt(e, CURLOPT_READDATA, &context);
        curl_easy_setopt(e, CURLOPT_SEEKFUNCTION, &onSeek);
        curl_easy_setopt(e, CURLOPT_SEEKDATA, &context);
    } else if (request.method == "POST") {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bodyLength));
        curl_easy_setopt(e, CURLOPT_READFUNCTION, &onRead);
        curl_easy_setopt(e, CURLOPT_READDATA, &context);
        curl_easy_setopt(e, CURLOPT_SEEKFUNCTION, &onSeek);
        curl_easy_setopt(e, CURLOPT_SEEKDATA, &context);
    } else if (request.method == "GET") {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }

    for (const auto& [name, value] : request.headers.pairs()) {
        // A line break inside a header would let outside text add headers of its own.
        if (hasLineBreak(name) || hasLineBreak(value) || name.empty()) throw TransportError(Kind::badURL);
        addHeader(value.empty() ? name + ";" : name + ": " + value);
    }
    if (sendsBody) {
        // No 100-continue round trip, and no form content type that libcurl would add itself.
        addHeader("Expect:");
        if (!request.headers.contains("Content-Type")) addHeader("Content-Type:");
    }
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headerList.get());

    std::optional<HostSlots::Slot> slot;
    if (!hooks.ownConnection) slot.emplace(hostSlots(), hostOf(request.url), stop);

    if (const CURLMcode added = curl_multi_add_handle(multi, e); added != CURLM_OK)
        throw TransportError(Kind::other, 0, curl_multi_strerror(added));
    struct Detach {
        CURLM* multi;
        CURL* easy;
        ~Detach() { curl_multi_remove_handle(multi, easy); }
    } detach{multi, e};

    // A stop request wakes the poll at once instead of waiting for the next progress tick.
    std::stop_callback wake(stop, [m = multi] { curl_multi_wakeup(m); });

    CURLcode result = CURLE_OK;
    for (;;) {
        int running = 0;
        const CURLMcode mc = curl_multi_perform(multi, &running);
        if (mc != CURLM_OK) throw TransportError(Kind::other, 0, curl_multi_strerror(mc));
        if (exchange.failure) std::rethrow_exception(exchange.failure);
        if (running == 0) {
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left))
                if (message->msg == CURLMSG_DONE) result = message->data.result;
            break;
        }
        if (stop.stop_requested()) throw TransportError::cancelledError();
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }

    if (exchange.failure) std::rethrow_exception(exchange.failure);
    // An exchange that ran to its end is reported as it ended, whatever a stop request
    // that came after the last byte says: the service has acted on it (a created
    // transfer must still be aborted, a completed one must count as sent).
    if (result == CURLE_OK) {
        exchange.announceResponse(e);
        return std::move(exchange.response);
    }
    if (stop.stop_requested()) throw TransportError::cancelledError();
    if (isReplyThatIsNotHTTP(e, result)) throw APIError(0, QStringLiteral("http_0"), QString(), std::nullopt);
    throw TransportError(kindOf(result), static_cast<int>(result), curl_easy_strerror(result));
}

}  // namespace fw
