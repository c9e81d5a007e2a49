// The path every request takes: log, gate, faults, sign-in check, route.
#include "connection_drop.h"
#include "json_answer.h"
#include "path_glob.h"
#include "service_impl.h"

#include <fstream>

namespace fw::local {

namespace {

constexpr const char *partPathPattern = "/api/transfers/*/parts/*";

// Skips one leading slash and keeps empty segments: /api/me gives api and me, /a/ gives a and an
// empty one, and / gives a single empty one. The result is thus never an empty list.
std::vector<std::string> segmentsOf(const std::string &path) {
    std::vector<std::string> segments;
    size_t start = path.empty() || path[0] != '/' ? 0 : 1;
    for (;;) {
        const auto slash = path.find('/', start);
        segments.push_back(path.substr(start, slash == std::string::npos ? slash : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return segments;
}

// Counts part uploads in progress and keeps the highest count seen.
class PartUploadScope {
public:
    PartUploadScope(std::atomic<int> &current, std::atomic<int> &highest, bool active)
        : current_(current), active_(active) {
        // An inactive scope touches neither counter. That lets serve declare one for every
        // request, and the destructor tests the same flag so that the counts stay paired.
        if (!active_) return;
        const int now = ++current_;
        int seen = highest.load();
        // A failed exchange reloads the highest value into seen, so the loop ends as soon as this
        // thread has stored its count or another has stored one at least as high.
        while (now > seen && !highest.compare_exchange_weak(seen, now)) {
        }
    }
    ~PartUploadScope() {
        if (active_) --current_;
    }
    PartUploadScope(const PartUploadScope &) = delete;
    PartUploadScope &operator=(const PartUploadScope &) = delete;

private:
    std::atomic<int> &current_;
    bool active_;
};

// Sends the first `cut` bytes of an answer already made, then closes.
void cutBody(httplib::Response &res, int64_t cut) {
    if (res.body.empty()) return;
    // The provider runs after this function has returned, so the lambda shares ownership of the
    // bytes.
    auto body = std::make_shared<std::string>(std::move(res.body));
    res.body.clear();
    auto type = res.get_header_value("Content-Type");
    // set_content_provider adds the type again; leaving the old header would send it twice.
    res.headers.erase("Content-Type");
    const auto limit = std::min<int64_t>(cut, static_cast<int64_t>(body->size()));
    // The full size is announced but the provider gives up at the limit. With a body of 100 bytes
    // and a cut of 30, the client is promised 100, gets 30 and then sees the connection end.
    res.set_content_provider(body->size(), type,
                             [body, limit](size_t offset, size_t length, httplib::DataSink &sink) {
                                 const auto at = static_cast<int64_t>(offset);
                                 if (at >= limit) return false;
                                 const auto n = std::min<int64_t>(static_cast<int64_t>(length),
                                                                  limit - at);
                                 return sink.write(body->data() + offset, static_cast<size_t>(n));
                             });
}

}  // namespace

void LocalService::Impl::serve(const httplib::Request &req, httplib::Response &res,
                               const httplib::ContentReader *reader) {
    // The library would slice every answer by the request's Range itself;
    // downloads do ranges on their own, and other answers are never sliced.
    const_cast<httplib::Request &>(req).ranges.clear();

    LoggedRequest entry;
    entry.method = req.method;
    entry.target = req.target;
    entry.path = req.path;
    for (const auto &[name, value] : req.headers) entry.headers.emplace_back(name, value);

    const bool isPart = req.method == "PUT" && globMatch(partPathPattern, req.path);
    // Declared before the body is read, so an upload counts as in progress through reading,
    // holding, delay and routing, on every way out.
    PartUploadScope partScope(partUploads, maxPartUploads, isPart);

    IncomingBody incoming;
    // Removes the incoming file on every return, including the early one for a broken upload. The
    // error_code overload keeps a file that is already gone from throwing in a destructor.
    struct RemoveIncoming {
        IncomingBody &body;
        ~RemoveIncoming() {
            std::error_code ignored;
            if (!body.file.empty()) std::filesystem::remove(body.file, ignored);
        }
    } removeIncoming{incoming};
    if (reader) {
        // The stream lives in this block, so the file is flushed and closed before a route uses
        // it.
        std::ofstream out;
        if (isPart && !options.discardPartBodies) {
            incoming.file = storage->incomingFile(++incomingCounter);
            out.open(incoming.file, std::ios::binary | std::ios::trunc);
        }
        std::string kept;
        const bool whole = (*reader)([&](const char *data, size_t length) {
            // Whole chunks are appended, so kept can run past the limit by part of a chunk. That
            // does no harm: the body is logged only if the total size is below the limit,
            // otherwise just its size is.
            if (static_cast<int64_t>(kept.size()) < RequestLog::keptBodyLimit) kept.append(data, length);
            if (out.is_open()) out.write(data, static_cast<std::streamsize>(length));
            incoming.size += static_cast<int64_t>(length);
            return true;
        });
        // The client went away in the middle of its body (a cancelled upload): such a
        // request never reached the service, so it is not logged, held or routed.
        if (!whole) return;
        entry.bodySize = incoming.size;
        if (incoming.size < RequestLog::keptBodyLimit) entry.body = std::move(kept);
    } else {
        entry.bodySize = static_cast<int64_t>(req.body.size());
        if (entry.bodySize < RequestLog::keptBodyLimit) entry.body = req.body;
    }
    // Recorded before the gate, so a request that is being held already has its log entry; the
    // sequence number ties the later updates to it.
    const auto sequence = log.record(std::move(entry));

    gate.passThrough(req.method, req.path, [&](bool held) { log.setHeld(sequence, held); });

    const auto decision = faults.decide(req.method, req.path);
    if (decision.delay.count() > 0) std::this_thread::sleep_for(decision.delay);

    RequestContext ctx{req, res, req.body, incoming, segmentsOf(req.path), {}, {}, {}};
    // A status or a drop ends the request here without running a route. The other faults only fill
    // in ctx.shaping, and the route still runs.
    if (decision.action) {
        if (const auto *status = std::get_if<fault::Status>(&*decision.action)) {
            res.status = status->status;
            if (!status->body.empty()) res.set_content(status->body, status->contentType);
            log.setOutcome(sequence, res.status, false);
            return;
        }
        if (const auto *drop = std::get_if<fault::DropConnection>(&*decision.action)) {
            // With afterHeaders the client reads a good status that promises one byte, which never
            // comes; otherwise it gets no answer at all.
            const std::string_view first =
                drop->afterHeaders ? "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n" : "";
            if (!dropConnection(req.local_port, req.remote_port, first)) {
                // Not found: the closest thing is an answer that ends at once.
                answerError(res, 500, "dropped", "Dropped.");
                cutBody(res, 0);
            }
            log.setOutcome(sequence, 0, true);
            return;
        }
        if (const auto *cut = std::get_if<fault::CutBodyAfter>(&*decision.action))
            ctx.shaping.cutAfter = cut->bytes;
        if (const auto *wrong = std::get_if<fault::WrongContentRange>(&*decision.action))
            ctx.shaping.contentRangeDelta = wrong->offsetDelta;
        if (std::holds_alternative<fault::IgnoreRange>(*decision.action))
            ctx.shaping.ignoreRange = true;
    }

    try {
        bool authorized = true;
        if (req.has_header("Authorization")) {
            const auto value = req.get_header_value("Authorization");
            const std::string scheme = "Bearer ";
            // The lock ends with this block, before route is called, because the handlers lock the
            // same mutex themselves. The account pointer is used only while it is held.
            std::lock_guard lock(state.mutex);
            // The prefix test is case-sensitive; "Bearer abc" yields the token abc. A header that
            // is present but does not match an account gives 401 on any route, while a missing
            // header lets the request through as anonymous.
            const auto *account =
                value.rfind(scheme, 0) == 0 ? state.accountOfToken(value.substr(scheme.size())) : nullptr;
            if (account) {
                ctx.bearer = value.substr(scheme.size());
                ctx.userId = account->userId;
            } else {
                authorized = false;
            }
        }
        if (authorized)
            route(*this, ctx);
        else
            answerError(res, 401, "unauthorized", "The sign-in token is not valid.");
    } catch (const std::exception &e) {
        // Drops whatever the route had already set, so the error is not mixed with half an answer.
        res = httplib::Response();
        answerError(res, 500, "internal", e.what());
    }
    // The library uses -1 for a status not yet set; filling it in here lets the log show the real
    // one.
    if (res.status == -1) res.status = 200;
    // Skipped when the route has already streamed a cut body, which would otherwise be cut twice.
    if (ctx.shaping.cutAfter && !ctx.shaping.cutApplied) cutBody(res, *ctx.shaping.cutAfter);
    log.setOutcome(sequence, res.status, false);
}

}  // namespace fw::local
