// The account: its refresh from the service, the name and plan shown for it, and the
// end of a session (sign-out, or a token the service no longer accepts).
#include "model/app_model.h"
#include "model/session_expiry.h"

#include "service/account_endpoints.h"
#include "service/errors.h"
#include "service/json_record.h"
#include "transfer/background_tasks.h"

#include <algorithm>

namespace fw {

namespace {

// The platform's word capitalisation: first character of each word upper case, the rest lower.
QString capitalizedWords(const QString& text) {
    QString out = text.toLower();
    bool wordStart = true;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i].isSpace()) {
            wordStart = true;
        } else if (wordStart) {
            out[i] = out[i].toUpper();
            wordStart = false;
        }
    }
    return out;
}

}  // namespace

QString AppModel::accountName() const {
    if (me_ && me_->user) {
        if (me_->user->email) return *me_->user->email;
        if (me_->user->name) return *me_->user->name;
    }
    return QStringLiteral("Signed in");
}

QString AppModel::planName() const {
    QString plan = QStringLiteral("free");
    if (me_ && me_->plans) {
        const auto it = me_->plans->find(QStringLiteral("transfer"));
        if (it != me_->plans->end()) plan = it->second;
    }
    return capitalizedWords(plan);
}

void AppModel::setToken(std::optional<QString> token) {
    if (token_ == token) return;
    ++sessionEpoch_;  // answers to requests of the old session are now stale
    publish(token_, std::move(token), &AppModel::tokenChanged);
}

void AppModel::setMe(std::optional<MeResponse> me) { publish(me_, std::move(me), &AppModel::meChanged); }

void AppModel::keepExpiryAllowed() {
    const std::vector<int64_t> allowed = limits().expiries;
    if (std::find(allowed.begin(), allowed.end(), options_.expiresIn) != allowed.end()) return;
    SendOptions next = options_;
    next.expiresIn = defaultExpiry();
    setOptions(std::move(next));
}

void AppModel::refreshMe() { refreshMe(nullptr); }

void AppModel::refreshMe(std::function<void()> then) {
    const uint64_t epoch = sessionEpoch_;
    runTask([client = api()](std::stop_token stop) { return client.fetchMe(stop); },
            [this, epoch, then = std::move(then)](Outcome<MeResponse> outcome) {
                // Sent for a session that has ended or been replaced meanwhile: an
                // anonymous answer must not end a fresh sign-in, nor an old account's
                // answer refill a signed-out model.
                if (isCurrentSession(epoch)) {
                    if (!outcome.ok()) {
                        if (token_ && isUnauthorized(outcome.error)) endSession(kSessionExpiredNotice);
                    } else if (token_ && outcome.value->signedIn != true) {
                        endSession(kSessionExpiredNotice);
                    } else {
                        setMe(*outcome.value);
                        if (token_) settings().setData(QLatin1String(keys::cachedMe), encodeRecord(*outcome.value));
                        keepExpiryAllowed();
                    }
                }
                if (then) then();
            });
}

void AppModel::endSession(std::optional<QString> notice) {
    if (platform_.tokens) platform_.tokens->remove();
    setToken(std::nullopt);
    setMe(std::nullopt);
    settings().remove(QLatin1String(keys::cachedMe));
    publish(inbox_, std::vector<TransferMeta>{}, &AppModel::inboxChanged);
    publish(account_, std::vector<TransferMeta>{}, &AppModel::accountChanged);
    stopPolling();
    SendOptions next = options_;
    next.toSelf = false;
    setOptions(std::move(next));
    keepExpiryAllowed();  // the anonymous limits apply now
    setNotice(std::move(notice));
    updateDockBadge();
}

void AppModel::signOut() {
    if (token_) {
        // Ends the session on the service too; nobody waits for it, and its outcome
        // (offline, already revoked) changes nothing here.
        runInBackground([request = makeLogoutRequest(*token_)](std::stop_token stop) { perform(request, stop); });
    }
    endSession(std::nullopt);
}

}  // namespace fw
