// The approval page of the device-code sign-in, as the user's browser sees it:
// GET /device[?code=USER-CODE] shows the code with an Approve and a Deny button,
// POST /device (a form with "code" and "decision") approves or denies that sign-in
// for the account that is signed in to the site in this browser.
#include "service_impl.h"

#include <QUrlQuery>

namespace fw::local {

namespace {

std::string escapeHTML(const std::string &text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

void answerPage(httplib::Response &res, int status, const std::string &title, const std::string &content) {
    res.status = status;
    res.set_content("<!doctype html>\n<html><head><meta charset=\"utf-8\"><title>" + escapeHTML(title) +
                        "</title></head>\n<body>\n<h1>" + escapeHTML(title) + "</h1>\n" + content +
                        "</body></html>\n",
                    "text/html; charset=utf-8");
}

Login *pendingLogin(ServiceState &state, const std::string &userCode) {
    for (auto &login : state.logins)
        if (login.userCode == userCode && login.state == LoginState::pending) {
            if (std::chrono::steady_clock::now() >= login.expiresAt) login.state = LoginState::expired;
            return login.state == LoginState::pending ? &login : nullptr;
        }
    return nullptr;
}

// The account signed in to the site in the browser: the one tests chose, else the first
// account, else a default account made now.
const AccountSpec &browserAccount(ServiceState &state) {
    if (state.browserAccountToken)
        if (const auto *account = state.accountOfToken(*state.browserAccountToken)) return *account;
    if (state.accounts.empty()) {
        AccountSpec spec;
        state.accounts[spec.userId] = spec;
    }
    return state.accounts.begin()->second;
}

std::string formValue(std::string_view body, const char *key) {
    // A form body writes spaces as "+"; QUrlQuery reads only "%20" as one.
    QString text = QString::fromUtf8(body.data(), static_cast<qsizetype>(body.size()));
    text.replace(u'+', QStringLiteral("%20"));
    return QUrlQuery(text).queryItemValue(QLatin1String(key), QUrl::FullyDecoded).toStdString();
}

}  // namespace

void handleApprovalPage(LocalService::Impl &service, RequestContext &ctx) {
    const std::string code = ctx.req.get_param_value("code");
    std::lock_guard lock(service.state.mutex);
    if (code.empty()) {
        answerPage(ctx.res, 200, "Sign in a device",
                   "<form method=\"get\" action=\"/device\">\n<label>Code <input name=\"code\"></label>\n"
                   "<button type=\"submit\">Continue</button>\n</form>\n");
        return;
    }
    if (!pendingLogin(service.state, code)) {
        answerPage(ctx.res, 404, "Unknown code", "<p>No sign-in is waiting for this code.</p>\n");
        return;
    }
    const auto &account = browserAccount(service.state);
    const std::string who = account.email ? *account.email : account.userId;
    answerPage(ctx.res, 200, "Sign in a device",
               "<p>Is this the code your device shows?</p>\n<p id=\"code\"><strong>" + escapeHTML(code) +
                   "</strong></p>\n<p>Approving signs it in as " + escapeHTML(who) +
                   ".</p>\n<form method=\"post\" action=\"/device\">\n<input type=\"hidden\" name=\"code\" value=\"" +
                   escapeHTML(code) +
                   "\">\n<button type=\"submit\" name=\"decision\" value=\"approve\">Approve</button>\n"
                   "<button type=\"submit\" name=\"decision\" value=\"deny\">Deny</button>\n</form>\n");
}

void handleApprovalDecision(LocalService::Impl &service, RequestContext &ctx) {
    const std::string code = formValue(ctx.body, "code");
    const std::string decision = formValue(ctx.body, "decision");
    if (decision != "approve" && decision != "deny") {
        answerPage(ctx.res, 400, "Bad request", "<p>Choose Approve or Deny.</p>\n");
        return;
    }
    std::lock_guard lock(service.state.mutex);
    auto &state = service.state;
    Login *login = pendingLogin(state, code);
    if (!login) {
        answerPage(ctx.res, 404, "Unknown code", "<p>No sign-in is waiting for this code.</p>\n");
        return;
    }
    if (decision == "deny") {
        login->state = LoginState::denied;
        answerPage(ctx.res, 200, "Sign-in denied", "<p>The device was not signed in.</p>\n");
        return;
    }
    const std::string userId = browserAccount(state).userId;
    const auto token = state.newToken();
    state.tokens[token] = userId;
    login->issuedToken = token;
    login->state = LoginState::approved;
    answerPage(ctx.res, 200, "Device signed in", "<p>You can go back to the application.</p>\n");
}

}  // namespace fw::local
