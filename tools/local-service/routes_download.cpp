// GET /dl/{id}: the bytes of a completed transfer, whole or from an offset.
#include "json_answer.h"
#include "service_impl.h"

#include <fstream>

namespace fw::local {

namespace {

// Gives -1 for a character that is no hex digit, which decodeQueryValue uses to tell a real escape
// from a plain "%".
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Query values are read the way web servers read forms: "%XX" is a byte and
// a bare "+" is a space, so a token whose "+" was not escaped does not match.
std::string decodeQueryValue(std::string_view raw) {
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '+') {
            out += ' ';
        } else if (raw[i] == '%' && i + 2 < raw.size() &&
                   hexValue(raw[i + 1]) >= 0 && hexValue(raw[i + 2]) >= 0) {
            // For "%2B" this is 2 * 16 + 11 = 43, the "+" character. An incomplete or invalid
            // escape such as a final "%2" is copied as it stands.
            out += static_cast<char>(hexValue(raw[i + 1]) * 16 + hexValue(raw[i + 2]));
            i += 2;
        } else {
            out += raw[i];
        }
    }
    return out;
}

// Returns the first parameter with this name. No value at all means the name is absent; a name
// without "=" gives an empty string, so handleDownload asks for the password in the first case and
// checks the token in the second.
std::optional<std::string> queryValue(const std::string &target, std::string_view name) {
    const auto question = target.find('?');
    if (question == std::string::npos) return std::nullopt;
    std::string_view query(target);
    query.remove_prefix(question + 1);
    while (!query.empty()) {
        const auto amp = query.find('&');
        // With no "&" left, `amp` is npos and substr takes the whole rest; `eq` works the same way
        // below.
        const auto pair = query.substr(0, amp);
        const auto eq = pair.find('=');
        if (pair.substr(0, eq) == name)
            return eq == std::string_view::npos ? std::string() : decodeQueryValue(pair.substr(eq + 1));
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

// Both ends are inclusive; without `last` the range runs to the end of the transfer.
struct ByteRange {
    int64_t first = 0;
    std::optional<int64_t> last;
};

// "bytes=N-" or "bytes=N-M"; anything else is ignored, as HTTP allows.
std::optional<ByteRange> parseRange(const std::string &header) {
    const std::string prefix = "bytes=";
    if (header.rfind(prefix, 0) != 0) return std::nullopt;
    const auto seedSpec = header.substr(prefix.size());
    const auto dash = seedSpec.find('-');
    // A dash in front is the form that asks for the final bytes, "bytes=-500"; it is ignored too,
    // so the whole transfer is sent.
    if (dash == std::string::npos || dash == 0) return std::nullopt;
    try {
        size_t used = 0;
        ByteRange range;
        range.first = std::stoll(seedSpec.substr(0, dash), &used);
        if (used != dash || range.first < 0) return std::nullopt;
        const auto tail = seedSpec.substr(dash + 1);
        if (!tail.empty()) {
            range.last = std::stoll(tail, &used);
            // Also turns away lists: in "bytes=0-9,20-29" the tail is "9,20-29", of which stoll
            // uses 1 character out of 7.
            if (used != tail.size() || *range.last < range.first) return std::nullopt;
        }
        return range;
    } catch (const std::exception &) {
        // stoll throws on text without digits and on overflow; both count as no range.
        return std::nullopt;
    }
}

}  // namespace

void handleDownload(LocalService::Impl &service, RequestContext &ctx, const std::string &id) {
    // `t` points into the shared state, so it is used only while this lock is held.
    std::unique_lock lock(service.state.mutex);
    auto *t = service.state.findTransfer(id);
    if (!t || t->state != TransferState::complete)
        return answerError(ctx.res, 404, "not_found", "No transfer found.");
    if (t->isExpired(nowMs())) return answerError(ctx.res, 410, "expired", "This transfer has expired.");
    if (t->password) {
        const auto token = queryValue(ctx.req.target, "t");
        if (!token)
            return answerError(ctx.res, 401, "password_required", "This transfer needs its password.");
        if (!t->downloadTokens.count(*token))
            return answerError(ctx.res, 403, "bad_token", "The download token is not valid.");
    }
    if (!t->hasBytes)
        return answerError(ctx.res, 404, "not_stored", "This service discarded the bytes.");

    const int64_t size = t->size;
    std::optional<ByteRange> range;
    // With `ignoreRange` set the request is handled as if it had no range: status 200, the whole
    // body, and counted as a new download.
    if (ctx.req.has_header("Range") && !ctx.shaping.ignoreRange)
        range = parseRange(ctx.req.get_header_value("Range"));
    if (range && range->first >= size) {
        ctx.res.set_header("Content-Range", "bytes */" + std::to_string(size));
        return answerError(ctx.res, 416, "range_not_satisfiable", "The range is past the end.");
    }
    // A request from the first byte is a new download; one from further on
    // resumes a download already counted.
    const bool counts = !range || range->first == 0;
    if (counts) {
        // Only counted requests meet the limit, so a download that took the last place can still
        // be resumed. Test and increment share one lock, so two requests cannot both take that
        // place.
        if (t->maxDownloads > 0 && t->downloads >= t->maxDownloads)
            return answerError(ctx.res, 410, "limit_reached",
                               "This transfer reached its download limit.");
        ++t->downloads;
    }
    // The path and type are copied out before the unlock; from there on the transfer may change or
    // go away.
    const auto file = service.storage->dataFile(id);
    const auto mime = t->mime.value_or("application/octet-stream");
    lock.unlock();

    const int64_t first = range ? range->first : 0;
    // An end past the data is cut back: "bytes=90-200" of 100 bytes gives last 99, length 10 and
    // "bytes 90-99/100".
    const int64_t last = range && range->last ? std::min(*range->last, size - 1) : size - 1;
    const int64_t length = last - first + 1;
    if (range) {
        ctx.res.status = 206;
        // The delta moves only the start named in the header; the body still begins at `first`, so
        // a test can make the two disagree.
        const auto shown = first + ctx.shaping.contentRangeDelta.value_or(0);
        ctx.res.set_header("Content-Range", "bytes " + std::to_string(shown) + "-" +
                                                std::to_string(last) + "/" + std::to_string(size));
    } else {
        ctx.res.status = 200;
    }
    // Only an empty transfer asked for without a range gets here, with last -1 and length 0; an
    // accepted range holds at least one byte.
    if (length <= 0) {
        ctx.res.set_content("", mime);
        return;
    }
    // Shared because the provider below runs after this function has returned and must be
    // copyable, which a stream is not.
    auto stream = std::make_shared<std::ifstream>(file, std::ios::binary);
    if (!*stream) return answerError(ctx.res, 500, "storage", "Cannot read the stored bytes.");
    // The only seek: the provider reads on from here and relies on being called with rising
    // offsets that follow each other.
    stream->seekg(first);
    // Counted from the start of this body, not of the file. Without a cut it equals the length,
    // and the provider's early end is not reached.
    const int64_t cut = ctx.shaping.cutAfter.value_or(length);
    ctx.shaping.cutApplied = true;
    ctx.res.set_content_provider(
        static_cast<size_t>(length), mime,
        [stream, cut, buffer = std::make_shared<std::vector<char>>(256 * 1024)](
            size_t offset, size_t wanted, httplib::DataSink &sink) {
            const auto at = static_cast<int64_t>(offset);
            if (at >= cut) return false;  // ends the body short: the connection closes
            // For a length of 1000000 cut at 300000, the 262144-byte buffer gives one piece of
            // 262144 and one of 37856; the next call ends the body.
            const auto n = std::min<int64_t>({static_cast<int64_t>(wanted),
                                              static_cast<int64_t>(buffer->size()), cut - at});
            stream->read(buffer->data(), n);
            // A short read means the file holds less than the recorded size; stopping keeps old
            // buffer contents out of the answer.
            if (stream->gcount() != n) return false;
            return sink.write(buffer->data(), static_cast<size_t>(n));
        });
}

}  // namespace fw::local
