// GET /api/me, /api/me/transfers and /api/me/inbox.
#include "json_answer.h"
#include "record_json.h"
#include "service_impl.h"

#include <QJsonArray>

namespace fw::local {

void handleMe(LocalService::Impl &service, RequestContext &ctx) {
    // Held until the answer is built, because `account` below is a reference into the shared map.
    std::lock_guard lock(service.state.mutex);
    if (!ctx.userId) {
        answerJSON(ctx.res, 200,
                   {{"signedIn", false}, {"limits", limitsJSON(service.state.anonymousLimits)}});
        return;
    }
    // The id must name an account in the map; at() throws std::out_of_range otherwise.
    const auto &account = service.state.accounts.at(*ctx.userId);
    answerJSON(ctx.res, 200,
               {{"signedIn", true},
                {"user", userJSON(account)},
                {"plans", plansJSON(account)},
                {"limits", limitsJSON(account.limits)}});
}

namespace {

// The account's completed transfers, newest first; `inboxOnly` keeps the
// live ones sent to the account's own devices.
QJsonArray listOf(LocalService::Impl &service, const std::string &userId, bool inboxOnly) {
    // Read once for the whole list, so the filter and the status agree: an entry that passes the
    // inbox's expiry check cannot then be shown as expired.
    const double now = nowMs();
    QJsonArray list;
    const auto &order = service.state.transferOrder;
    // New ids stand at the end of the order, hence the reverse walk. Each id in it must still be
    // in `transfers`, or at() throws.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const auto &t = service.state.transfers.at(*it);
        if (t.ownerUserId != userId || t.state != TransferState::complete) continue;
        // Expired transfers drop out of the inbox only; the account's own list keeps them with the
        // status "expired".
        if (inboxOnly && (!t.toSelf || t.isExpired(now))) continue;
        list.append(transferMetaJSON(t, service.baseURL, now));
    }
    return list;
}

}  // namespace

void handleMyTransfers(LocalService::Impl &service, RequestContext &ctx) {
    // Must come first, since `*ctx.userId` below needs a value. It reads only the request's
    // context, so it needs no lock.
    if (!requireSignedIn(ctx)) return;
    std::lock_guard lock(service.state.mutex);
    answerJSON(ctx.res, 200, {{"transfers", listOf(service, *ctx.userId, false)}});
}

void handleInbox(LocalService::Impl &service, RequestContext &ctx) {
    if (!requireSignedIn(ctx)) return;
    std::lock_guard lock(service.state.mutex);
    answerJSON(ctx.res, 200, {{"items", listOf(service, *ctx.userId, true)}});
}

}  // namespace fw::local
