// A completed transfer: code lookup, description, unlock, extend and delete.
#include "json_answer.h"
#include "record_json.h"
#include "service_impl.h"
#include "strict_json.h"

namespace fw::local {

namespace {

// The transfer when it can be looked up; otherwise answers 404 or 410 and
// returns null.
Transfer *liveTransfer(Transfer *t, RequestContext &ctx) {
    // Pending, aborted and deleted transfers get the same 404 as an unknown id. Expiry is looked
    // at only afterwards, so 410 is given only for a transfer that was completed.
    if (!t || t->state != TransferState::complete) {
        answerError(ctx.res, 404, "not_found", "No transfer found.");
        return nullptr;
    }
    if (t->isExpired(nowMs())) {
        answerError(ctx.res, 410, "expired", "This transfer has expired.");
        return nullptr;
    }
    return t;
}

}  // namespace

void handleCodeLookup(LocalService::Impl &service, RequestContext &ctx, const std::string &code) {
    // The lock has to outlast the lookup, because liveTransfer hands back a pointer into the
    // shared state that the answer is built from.
    std::lock_guard lock(service.state.mutex);
    if (auto *t = liveTransfer(service.state.findByCode(code), ctx))
        answerJSON(ctx.res, 200, {{"id", qs(t->id)}});
}

void handleDescribe(LocalService::Impl &service, RequestContext &ctx, const std::string &id) {
    std::lock_guard lock(service.state.mutex);
    if (auto *t = liveTransfer(service.state.findTransfer(id), ctx))
        answerJSON(ctx.res, 200, transferMetaJSON(*t, service.baseURL, nowMs()));
}

void handleUnlock(LocalService::Impl &service, RequestContext &ctx, const std::string &id) {
    if (!requireJSONContent(ctx)) return;
    std::string password;
    try {
        password = StrictObject(ctx.body, {"password"}).requiredString("password");
    } catch (const BadRequest &e) {
        return answerError(ctx.res, 400, "bad_request", e.what());
    }
    std::lock_guard lock(service.state.mutex);
    auto *t = liveTransfer(service.state.findTransfer(id), ctx);
    if (!t) return;
    // Asking to unlock an unprotected transfer is an error rather than a free token. The test also
    // has to precede the comparison below, which dereferences the optional password.
    if (!t->password)
        return answerError(ctx.res, 400, "not_protected", "This transfer has no password.");
    if (*t->password != password)
        return answerError(ctx.res, 403, "wrong_password", "Wrong password.");
    // Each successful unlock adds one more token; those given out earlier stay in the set.
    const auto token = service.state.newDownloadToken();
    t->downloadTokens.insert(token);
    answerJSON(ctx.res, 200, {{"token", qs(token)}});
}

void handleExtend(LocalService::Impl &service, RequestContext &ctx, const std::string &id) {
    if (!requireNoBody(ctx)) return;
    // An extend request must be bare: a Content-Type header is refused even when the body is
    // empty.
    if (ctx.req.has_header("Content-Type"))
        return answerError(ctx.res, 400, "bad_request", "This request takes no content type.");
    std::lock_guard lock(service.state.mutex);
    auto *t = liveTransfer(service.state.findTransfer(id), ctx);
    if (!t) return;
    // Passing true lets the bearer token of the owning account count as well as the owner token.
    // The upload routes pass false.
    if (!ownsTransfer(ctx, *t, true))
        return answerError(ctx.res, 403, "forbidden", "Only the sender can extend this transfer.");
    if (t->extended)
        return answerError(ctx.res, 409, "already_extended", "This transfer was already extended.");
    t->extended = true;
    // expiresIn is in seconds and expiresAt in milliseconds, so 3600 adds 3600000. The time is
    // added to the old expiry, not to the present moment, and the flag set above limits this to
    // one extension.
    t->expiresAt += static_cast<double>(t->expiresIn) * 1000.0;
    answerJSON(ctx.res, 200, {{"expiresAt", static_cast<qint64>(t->expiresAt)}});
}

void handleDelete(LocalService::Impl &service, RequestContext &ctx, const std::string &id) {
    if (!requireNoBody(ctx)) return;
    std::lock_guard lock(service.state.mutex);
    // This uses findTransfer instead of liveTransfer, so pending and expired transfers can be
    // deleted too. A second delete finds the deleted state and gets 404.
    auto *t = service.state.findTransfer(id);
    if (!t || t->state == TransferState::aborted || t->state == TransferState::deleted)
        return answerError(ctx.res, 404, "not_found", "No transfer found.");
    if (!ownsTransfer(ctx, *t, true))
        return answerError(ctx.res, 403, "forbidden", "Only the sender can delete this transfer.");
    // The record stays in the map, marked as deleted, so its id remains taken. Only the part list
    // and the stored bytes go.
    t->state = TransferState::deleted;
    t->parts.clear();
    t->hasBytes = false;
    service.storage->remove(id);
    // A setting selects which form of success the client meets: 204 with no body, or 200 with a
    // JSON object.
    if (service.state.deleteAnswersEmpty) {
        ctx.res.status = 204;
        return;
    }
    answerJSON(ctx.res, 200, {{"ok", true}});
}

void handleUpdateManifest(LocalService::Impl &service, RequestContext &ctx) {
    std::lock_guard lock(service.state.mutex);
    // A configured manifest is sent exactly as stored, without being parsed here; otherwise a
    // fixed one pointing at this service's base URL is built.
    if (service.state.updateManifest) {
        ctx.res.status = 200;
        ctx.res.set_content(*service.state.updateManifest, "application/json");
        return;
    }
    answerJSON(ctx.res, 200,
               {{"version", "1.0.0"},
                {"mac", qs(service.baseURL + "/downloads/Ferrywell-mac.zip")},
                {"notes", "Bug fixes and improvements."}});
}

}  // namespace fw::local
