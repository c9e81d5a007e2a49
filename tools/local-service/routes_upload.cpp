// The upload of a transfer: create, part PUTs, complete and abort.
#include "json_answer.h"
#include "record_json.h"
#include "service_impl.h"
#include "strict_json.h"

#include <QJsonArray>
#include <algorithm>

namespace fw::local {

namespace {

struct CreateRequest {
    Transfer transfer;  // without ids and times
    // Kept apart from the transfer because handleCreate may replace it with a forced part size.
    int64_t askedPartSize = 0;
};

// Checks only what can be judged from the body alone; plan limits and offered expiries need the
// shared state and are left to handleCreate. The first rule broken throws BadRequest, which the
// caller turns into a 400 with its message.
CreateRequest readCreateBody(std::string_view text) {
    const StrictObject body(text, {"name", "size", "mime", "files", "title", "message",
                                   "expiresIn", "maxDownloads", "password", "partSize", "source",
                                   "toSelf", "device"});
    CreateRequest request;
    auto &t = request.transfer;
    t.name = body.requiredString("name");
    if (t.name.empty()) throw BadRequest("\"name\" must not be empty.");
    t.size = body.requiredInteger("size");
    // Zero passes: an empty transfer is allowed and ends up with no parts.
    if (t.size < 0) throw BadRequest("\"size\" must not be negative.");
    t.mime = body.optionalString("mime");
    const auto files = body.requiredArray("files");
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (!files[i].isObject()) throw BadRequest("Every entry of \"files\" must be an object.");
        // The label, such as files[2] for the third entry, tells the entries apart.
        const StrictObject entry(files[i].toObject(), {"name", "size"},
                                 "files[" + std::to_string(i) + "]");
        SeedFile file{entry.requiredString("name"), entry.requiredInteger("size")};
        if (file.size < 0) throw BadRequest("A file size must not be negative.");
        t.files.push_back(std::move(file));
    }
    t.title = body.optionalString("title");
    t.message = body.optionalString("message");
    t.expiresIn = body.requiredInteger("expiresIn");
    t.maxDownloads = body.requiredInteger("maxDownloads");
    if (t.maxDownloads < 0) throw BadRequest("\"maxDownloads\" must not be negative.");
    t.password = body.optionalString("password");
    request.askedPartSize = body.requiredInteger("partSize");
    // handleCreate divides by the part size, so zero must not get through.
    if (request.askedPartSize < 1) throw BadRequest("\"partSize\" must be at least 1.");
    // The source is required but not stored in the fields of the transfer.
    if (body.requiredString("source").empty()) throw BadRequest("\"source\" must not be empty.");
    const auto toSelf = body.optionalBool("toSelf");
    // The key may be absent or true. An explicit false is refused, so there is just one way to say
    // that a transfer is not for oneself.
    if (toSelf && !*toSelf) throw BadRequest("\"toSelf\" is sent only as true.");
    t.toSelf = toSelf.value_or(false);
    t.device = body.optionalString("device");
    // This must follow the assignment of t.toSelf, which it depends on.
    if (t.device && !t.toSelf) throw BadRequest("\"device\" is sent only with \"toSelf\".");
    return request;
}

// The limit of nine digits keeps the later std::stoll and std::stoi calls in range: 999999999
// still fits a 32-bit int. Signs and spaces are refused, while leading zeros pass, so 007 means
// part 7.
bool isDecimal(const std::string &text) {
    return !text.empty() && text.size() <= 9 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The upload's transfer when it is still alive and the request carries its owner
// token; otherwise answers 404 or 403 and gives none. Call with the state locked.
Transfer *ownedLiveTransfer(LocalService::Impl &service, RequestContext &ctx, const std::string &id) {
    auto *t = service.state.findTransfer(id);
    // Complete transfers pass this test, so each caller has to check for the states it cannot work
    // with.
    if (!t || t->state == TransferState::aborted || t->state == TransferState::deleted) {
        answerError(ctx.res, 404, "not_found", "No such transfer.");
        return nullptr;
    }
    // Passing false means that being signed in as the owner is not enough; the upload routes need
    // the owner token itself.
    if (!ownsTransfer(ctx, *t, false)) {
        answerError(ctx.res, 403, "forbidden", "Wrong or missing owner token.");
        return nullptr;
    }
    return t;
}

}  // namespace

void handleCreate(LocalService::Impl &service, RequestContext &ctx) {
    if (!requireJSONContent(ctx)) return;
    CreateRequest request;
    try {
        request = readCreateBody(ctx.body);
    } catch (const BadRequest &e) {
        return answerError(ctx.res, 400, "bad_request", e.what());
    }
    auto &t = request.transfer;
    // The user id was set from the bearer token before routing, so this needs no lock.
    if (t.toSelf && !ctx.userId)
        return answerError(ctx.res, 401, "unauthorized", "Sign in to send to your devices.");

    std::lock_guard lock(service.state.mutex);
    auto &state = service.state;
    // Without a signed-in user these are the anonymous limits. A size equal to maxBytes is still
    // accepted.
    const auto limits = state.limitsFor(ctx.userId);
    if (t.size > limits.maxBytes)
        return answerError(ctx.res, 413, "too_large", "Too large for your plan.", limits.maxBytes);
    // The expiry must equal one of the offered values; it is not rounded to the nearest one.
    if (std::find(limits.expiries.begin(), limits.expiries.end(), t.expiresIn) ==
        limits.expiries.end())
        return answerError(ctx.res, 400, "bad_expiry", "This expiry is not offered.");

    // Both generators check for clashes with stored transfers. The lock is held from here to the
    // emplace below, so no other request can take the same id or code in between.
    t.id = state.newTransferId();
    t.code = state.newCode();
    t.ownerToken = state.randomText(
        32, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    t.ownerUserId = ctx.userId;
    // A forced size overrides the client's wish, so the client has to cut by the partSize in the
    // answer. The count below rounds up: 10 bytes in parts of 4 give (10 + 4 - 1) / 4 = 3 parts.
    t.partSize = state.forcedPartSize.value_or(request.askedPartSize);
    // An empty transfer has no parts: the client cuts nothing from 0 bytes.
    t.partCount = (t.size + t.partSize - 1) / t.partSize;
    t.createdAt = nowMs();
    t.expiresAt = t.createdAt + static_cast<double>(t.expiresIn) * 1000.0;
    t.createBody = std::string(ctx.body);
    t.state = TransferState::pending;

    // The answer is built before the transfer is moved into the map, since its strings may no
    // longer be read from here after that.
    const QJsonObject answer{{"id", qs(t.id)},
                             {"code", qs(t.code)},
                             {"ownerToken", qs(t.ownerToken)},
                             {"partSize", static_cast<qint64>(t.partSize)},
                             {"partCount", static_cast<qint64>(t.partCount)},
                             {"url", qs(shareURL(service.baseURL, t))},
                             {"codeUrl", qs(codeURL(service.baseURL, t))},
                             {"expiresAt", static_cast<qint64>(t.expiresAt)}};
    state.transferOrder.push_back(t.id);
    // The copy keeps the map key independent of the object being moved from.
    const auto id = t.id;
    state.transfers.emplace(id, std::move(t));
    answerJSON(ctx.res, 200, answer);
}

void handlePart(LocalService::Impl &service, RequestContext &ctx, const std::string &id,
                const std::string &number) {
    std::lock_guard lock(service.state.mutex);
    auto &state = service.state;
    auto *t = ownedLiveTransfer(service, ctx, id);
    if (!t) return;
    // This check and the two after it come before the attempt counter, so a request refused by
    // them does not count as an attempt.
    if (t->state != TransferState::pending)
        return answerError(ctx.res, 409, "not_pending", "This transfer takes no more parts.");
    // isDecimal runs first and shields std::stoll from text it would throw on. With a part count
    // of 0 every number is refused.
    if (!isDecimal(number) || std::stoll(number) < 1 || std::stoll(number) > t->partCount)
        return answerError(ctx.res, 400, "bad_part", "No part " + number + " in this transfer.");
    if (ctx.req.get_header_value("Content-Type") != "application/octet-stream")
        return answerError(ctx.res, 415, "unsupported_media_type",
                           "Send parts as application/octet-stream.");
    const int n = std::stoi(number);
    // Attempts are counted per part number. With a configured status of 503, the first PUT of part
    // 2 gets 503 and the next goes on to the length check. The failed attempt stores nothing, and
    // serve removes its incoming file.
    if (++t->partAttempts[n] == 1 && state.failPartFirstAttempt)
        return answerError(ctx.res, *state.failPartFirstAttempt, "injected",
                           "The first attempt of every part fails.");
    const auto expected = t->partLength(n);
    // Each part has one exact length; only the last may be shorter than the part size.
    if (ctx.incoming.size != expected)
        return answerError(ctx.res, 400, "bad_length",
                           "Part " + number + " must be " + std::to_string(expected) +
                               " bytes, not " + std::to_string(ctx.incoming.size) + ".");
    // The path is empty when bodies are merely counted; the part is then still recorded with its
    // length and tag. Whatever is left at the incoming path is removed when serve returns.
    if (!ctx.incoming.file.empty()) service.storage->storePart(ctx.incoming.file, id, n);
    const auto etag = state.randomText(16, "0123456789abcdef");
    // Sending a part again replaces its entry and tag, so handleComplete then refuses the tag from
    // the earlier upload.
    t->parts[n] = {ctx.incoming.size, etag};
    answerJSON(ctx.res, 200, {{"etag", qs(etag)}});
}

void handleComplete(LocalService::Impl &service, RequestContext &ctx, const std::string &id) {
    if (!requireJSONContent(ctx)) return;
    // The whole list is parsed before the lock is taken, so a malformed entry is reported without
    // looking at the transfer.
    std::vector<std::pair<int64_t, std::string>> listed;
    try {
        const auto parts = StrictObject(ctx.body, {"parts"}).requiredArray("parts");
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (!parts[i].isObject()) throw BadRequest("Every entry of \"parts\" must be an object.");
            const StrictObject part(parts[i].toObject(), {"partNumber", "etag"},
                                    "parts[" + std::to_string(i) + "]");
            listed.emplace_back(part.requiredInteger("partNumber"), part.requiredString("etag"));
        }
    } catch (const BadRequest &e) {
        return answerError(ctx.res, 400, "bad_request", e.what());
    }
    std::lock_guard lock(service.state.mutex);
    auto *t = ownedLiveTransfer(service, ctx, id);
    if (!t) return;
    if (t->state != TransferState::pending)
        return answerError(ctx.res, 409, "not_pending", "This transfer is already complete.");
    // For an empty transfer an empty list matches the count of 0, the loop is skipped and the
    // total of 0 equals the size, so it completes without any part.
    if (static_cast<int64_t>(listed.size()) != t->partCount)
        return answerError(ctx.res, 400, "bad_parts",
                           "Expected " + std::to_string(t->partCount) + " parts, got " +
                               std::to_string(listed.size()) + ".");
    int64_t total = 0;
    for (size_t i = 0; i < listed.size(); ++i) {
        const auto &[number, etag] = listed[i];
        // Comparing with the position rules out gaps, duplicates and wrong order at once: for 1, 3
        // the second entry is expected to be 2. Together with the count check it keeps every
        // number within 1 to partCount.
        if (number != static_cast<int64_t>(i) + 1)
            return answerError(ctx.res, 400, "bad_parts",
                               "Parts must be listed 1, 2, 3… in ascending order.");
        const auto held = t->parts.find(static_cast<int>(number));
        if (held == t->parts.end())
            return answerError(ctx.res, 400, "bad_parts",
                               "Part " + std::to_string(number) + " was not uploaded.");
        if (held->second.etag != etag)
            return answerError(ctx.res, 400, "etag_mismatch",
                               "The tag of part " + std::to_string(number) + " does not match.");
        // The sum uses the lengths recorded at upload, not anything the client claims here.
        total += held->second.length;
    }
    if (total != t->size)
        return answerError(ctx.res, 400, "size_mismatch", "The parts do not add up to the size.");
    // The state changes only after assembling, so an exception from storage leaves the transfer
    // pending. When bodies are discarded, hasBytes is not set and only the record completes.
    if (!service.options.discardPartBodies) {
        service.storage->assemble(id, t->partCount);
        t->hasBytes = true;
    }
    t->state = TransferState::complete;
    answerJSON(ctx.res, 200,
               {{"id", qs(t->id)},
                {"code", qs(t->code)},
                {"url", qs(shareURL(service.baseURL, *t))},
                {"codeUrl", qs(codeURL(service.baseURL, *t))},
                {"expiresAt", static_cast<qint64>(t->expiresAt)},
                {"size", static_cast<qint64>(t->size)}});
}

void handleAbort(LocalService::Impl &service, RequestContext &ctx, const std::string &id) {
    if (!requireNoBody(ctx)) return;
    std::lock_guard lock(service.state.mutex);
    auto *t = ownedLiveTransfer(service, ctx, id);
    if (!t) return;
    if (t->state == TransferState::complete)
        return answerError(ctx.res, 409, "complete", "A complete transfer cannot be aborted.");
    // The aborted record stays in the map, so later calls get 404 and its id is not given out
    // again. Its code becomes free, because findByCode skips aborted transfers.
    t->state = TransferState::aborted;
    t->parts.clear();
    service.storage->remove(id);
    ++service.state.aborts;
    answerJSON(ctx.res, 200, {{"ok", true}});
}

}  // namespace fw::local
