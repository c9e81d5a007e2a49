/*
 * Picks the handler for a request from its path segments and method, and holds the checks that
 * handlers share. A matching handler returns straight out of route, so only unmatched requests
 * reach the errors at its end. The require functions write the error answer themselves, so on
 * false a handler has only to return; ownsTransfer just decides and leaves the answer to its
 * caller.
 */
#include "json_answer.h"
#include "service_impl.h"

namespace fw::local {

namespace {

// Compares segment by segment after the counts agree. {"api", "transfers", ""} fits the segments
// api, transfers, abc, but not api, transfers alone.
bool is(const std::vector<std::string> &s, std::initializer_list<const char *> fixed) {
    if (s.size() != fixed.size()) return false;
    size_t i = 0;
    for (const char *piece : fixed) {
        if (*piece != '\0' && s[i] != piece) return false;
        ++i;
    }
    return true;
}

}  // namespace

void route(LocalService::Impl &service, RequestContext &ctx) {
    const auto &m = ctx.req.method;
    const auto &s = ctx.segments;
    // HEAD takes the same handlers as GET.
    const bool get = m == "GET" || m == "HEAD", post = m == "POST", put = m == "PUT",
               del = m == "DELETE";
    // "" in a pattern stands for a variable segment.
    bool pathKnown = true;
    if (is(s, {"api", "me"})) {
        if (get) return handleMe(service, ctx);
    } else if (is(s, {"api", "me", "transfers"})) {
        if (get) return handleMyTransfers(service, ctx);
    } else if (is(s, {"api", "me", "inbox"})) {
        if (get) return handleInbox(service, ctx);
    } else if (is(s, {"api", "cli", "login"})) {
        if (post) return handleLoginStart(service, ctx);
    } else if (is(s, {"api", "cli", "token"})) {
        if (post) return handleLoginPoll(service, ctx);
    } else if (is(s, {"api", "cli", "logout"})) {
        if (post) return handleLogout(service, ctx);
    } else if (is(s, {"device"})) {
        if (get) return handleApprovalPage(service, ctx);
        if (post) return handleApprovalDecision(service, ctx);
    } else if (is(s, {"api", "transfers"})) {
        if (post) return handleCreate(service, ctx);
    } else if (is(s, {"api", "transfers", ""})) {
        if (get) return handleDescribe(service, ctx, s[2]);
        if (del) return handleDelete(service, ctx, s[2]);
    } else if (is(s, {"api", "transfers", "", "parts", ""})) {
        if (put) return handlePart(service, ctx, s[2], s[4]);
    } else if (is(s, {"api", "transfers", "", ""}) &&
               (s[3] == "unlock" || s[3] == "extend" || s[3] == "complete" || s[3] == "abort")) {
        // The condition above names the four actions too, so that an unknown one gets 404 while a
        // known one with another method gets 405. A new action has to be added in both places.
        if (post && s[3] == "unlock") return handleUnlock(service, ctx, s[2]);
        if (post && s[3] == "extend") return handleExtend(service, ctx, s[2]);
        if (post && s[3] == "complete") return handleComplete(service, ctx, s[2]);
        if (post && s[3] == "abort") return handleAbort(service, ctx, s[2]);
    } else if (is(s, {"api", "code", ""})) {
        if (get) return handleCodeLookup(service, ctx, s[2]);
    } else if (is(s, {"dl", ""})) {
        if (get) return handleDownload(service, ctx, s[1]);
    } else if (is(s, {"downloads", "desktop.json"})) {
        if (get) return handleUpdateManifest(service, ctx);
    } else {
        pathKnown = false;
    }
    // Reached when no handler was called: PUT on /api/me matched a path but no method and gets
    // 405, while /api/other gets 404.
    if (pathKnown)
        answerError(ctx.res, 405, "method_not_allowed", m + " is not allowed here.");
    else
        answerError(ctx.res, 404, "not_found", "Not found.");
}

bool requireJSONContent(RequestContext &ctx) {
    const auto type = ctx.req.get_header_value("Content-Type");
    // Looks for the prefix at position 0 only, so parameters may follow, as in "application/json;
    // charset=utf-8". The comparison is case-sensitive, and a missing header is refused.
    if (type.rfind("application/json", 0) == 0) return true;
    answerError(ctx.res, 415, "unsupported_media_type",
                "Send the body as application/json.");
    return false;
}

bool requireNoBody(RequestContext &ctx) {
    if (ctx.body.empty()) return true;
    answerError(ctx.res, 400, "bad_request", "This request takes no body.");
    return false;
}

bool requireSignedIn(RequestContext &ctx) {
    if (ctx.userId) return true;
    answerError(ctx.res, 401, "unauthorized", "Sign in first.");
    return false;
}

// Either proof is enough: the transfer's own token or, where `bearerCounts` allows it, the
// signed-in account. A wrong token does not refuse by itself; the account is still tried.
bool ownsTransfer(const RequestContext &ctx, const Transfer &transfer, bool bearerCounts) {
    if (ctx.req.has_header("X-Owner-Token") &&
        ctx.req.get_header_value("X-Owner-Token") == transfer.ownerToken)
        return true;
    // `ctx.userId` is tested first so that a request without a user never counts as the owner
    // through its account.
    return bearerCounts && ctx.userId && transfer.ownerUserId == ctx.userId;
}

}  // namespace fw::local
