// Device-code sign-in: POST /api/cli/login, /api/cli/token and /api/cli/logout.
#include "json_answer.h"
#include "record_json.h"
#include "service_impl.h"
#include "strict_json.h"

namespace fw::local {

void handleLoginStart(LocalService::Impl &service, RequestContext &ctx) {
    if (!requireJSONContent(ctx)) return;
    std::string clientName;
    try {
        clientName = StrictObject(ctx.body, {"name"}).requiredString("name");
    } catch (const BadRequest &e) {
        return answerError(ctx.res, 400, "bad_request", e.what());
    }
    // The lock comes after parsing, so a bad body is answered without touching shared state. It
    // then covers the settings, the token map and the login list until the answer is made.
    std::lock_guard lock(service.state.mutex);
    auto &state = service.state;
    Login login;
    login.deviceCode = state.randomText(40, "abcdefghijklmnopqrstuvwxyz0123456789");
    login.userCode = state.newUserCode();
    login.clientName = clientName;
    // Without a configured lifetime the login lasts 600.0 * 1000.0 = 600000 ms. The steady clock
    // keeps changes of the wall clock from moving the deadline; handleLoginPoll compares against
    // the same clock.
    login.expiresAt = std::chrono::steady_clock::now() +
                      std::chrono::milliseconds(static_cast<int64_t>(
                          state.loginExpiresIn.value_or(600.0) * 1000.0));
    // If the configured token belongs to an account, the login starts out approved with a fresh
    // token for that account, and polling can claim it with no decision in between. If it belongs
    // to none, the login is stored without a token.
    if (state.autoApproveToken) {
        if (const auto *account = state.accountOfToken(*state.autoApproveToken)) {
            const auto token = state.newToken();
            state.tokens[token] = account->userId;
            login.issuedToken = token;
            login.state = LoginState::approved;
        }
    }
    const auto verifyURL = service.baseURL + "/device";
    QJsonObject answer{{"deviceCode", qs(login.deviceCode)},
                       {"userCode", qs(login.userCode)},
                       {"verifyUrl", qs(verifyURL)},
                       {"verifyUrlComplete", qs(verifyURL + "?code=" + login.userCode)}};
    // Both hints are sent only when configured, so the client is not told about the 600 second
    // default.
    if (state.loginInterval) answer.insert("interval", *state.loginInterval);
    if (state.loginExpiresIn) answer.insert("expiresIn", *state.loginExpiresIn);
    state.logins.push_back(std::move(login));
    answerJSON(ctx.res, 200, answer);
}

void handleLoginPoll(LocalService::Impl &service, RequestContext &ctx) {
    if (!requireJSONContent(ctx)) return;
    std::string deviceCode;
    try {
        deviceCode = StrictObject(ctx.body, {"deviceCode"}).requiredString("deviceCode");
    } catch (const BadRequest &e) {
        return answerError(ctx.res, 400, "bad_request", e.what());
    }
    std::lock_guard lock(service.state.mutex);
    auto &state = service.state;
    Login *login = nullptr;
    // The pointer aims into state.logins. It stays valid because the lock is held and nothing is
    // added to the list here.
    for (auto &candidate : state.logins)
        if (candidate.deviceCode == deviceCode) login = &candidate;
    // A claimed code gets the same answer as an unknown one, which is what makes the token a
    // one-time handout. Neither case counts as a poll.
    if (!login || login->state == LoginState::claimed)
        return answerError(ctx.res, 400, "invalid_grant", "Unknown or used device code.");
    ++login->polls;
    // Expiry is applied only when a poll arrives, and only to a pending login: one approved in
    // time can still be claimed after the deadline.
    if (login->state == LoginState::pending && std::chrono::steady_clock::now() >= login->expiresAt)
        login->state = LoginState::expired;
    switch (login->state) {
    case LoginState::expired:
        return answerError(ctx.res, 410, "expired_token", "The sign-in code expired.");
    case LoginState::denied:
        return answerError(ctx.res, 403, "access_denied", "Sign-in was denied.");
    default:
        break;
    }
    // The counter belongs to the service, not to one login, and holds back approved logins too.
    // With 2 left, two polls get slow_down and the third goes on. Expired and denied logins have
    // returned above and use none up.
    if (state.slowDownsLeft > 0) {
        --state.slowDownsLeft;
        return answerError(ctx.res, 400, "slow_down", "Polling too often.");
    }
    if (login->state == LoginState::pending)
        return answerError(ctx.res, 400, "authorization_pending", "Waiting for approval.");
    // Approved: hand out the token once.
    const auto *account = state.accountOfToken(*login->issuedToken);
    // This returns before the state changes, so the login stays approved and is not used up.
    if (!account) return answerError(ctx.res, 403, "access_denied", "The account is gone.");
    login->state = LoginState::claimed;
    answerJSON(ctx.res, 200,
               {{"token", qs(*login->issuedToken)},
                {"user", userJSON(*account)},
                {"plans", plansJSON(*account)},
                {"limits", limitsJSON(account->limits)}});
}

void handleLogout(LocalService::Impl &service, RequestContext &ctx) {
    if (!requireNoBody(ctx) || !requireSignedIn(ctx)) return;
    std::lock_guard lock(service.state.mutex);
    // Only the token of this request is erased; other tokens of the same account keep working.
    // Reading ctx.bearer relies on requireSignedIn having passed.
    service.state.tokens.erase(*ctx.bearer);
    answerJSON(ctx.res, 200, {{"ok", true}});
}

}  // namespace fw::local
