// The devices inbox: a poll every 15 s while signed in (and on wake and activation),
// each new item announced once and maybe downloaded, and the seen items remembered.
#include "model/app_model.h"
#include "model/session_expiry.h"

#include "service/account_endpoints.h"
#include "text/byte_count.h"
#include "service/errors.h"
#include "text/isolated_text.h"
#include "service/site_links.h"
#include "transfer/file_names.h"

#include <QPointer>

namespace fw {

namespace {

constexpr std::chrono::milliseconds kPollPause{15'000};
constexpr qint64 kUnforcedGapMs = 3'000;
constexpr int kKeptOtherIds = 300;
// The user id the seen sets were seeded for, so that another account signing in on this
// computer gets its existing items taken over silently instead of all announced at once.
const QString kInboxSeededFor = QStringLiteral("inboxSeededFor");

// The ids of the set that are in the inbox now, then at most 300 of the others.
QStringList prunedIds(const QSet<QString>& set, const QSet<QString>& current) {
    QStringList kept;
    for (const QString& id : set)
        if (current.contains(id)) kept << id;
    int others = 0;
    for (const QString& id : set) {
        if (current.contains(id)) continue;
        if (others == kKeptOtherIds) break;
        kept << id;
        ++others;
    }
    return kept;
}

}  // namespace

struct AppModel::PollLoop {
    bool cancelled = false;
    Task request;
    Clock::CallHandle sleep;

    void cancel() {
        cancelled = true;
        if (request) request->cancel();
        if (sleep) sleep->cancel();
    }
};

void AppModel::startPolling() {
    stopPolling();
    if (!token_) return;
    auto loop = std::make_shared<PollLoop>();
    pollLoop_ = loop;
    polling_ = true;
    pollLoopStep(loop);
}

void AppModel::stopPolling() {
    if (pollLoop_) pollLoop_->cancel();
    pollLoop_.reset();
    pollTimer_.reset();
    polling_ = false;
}

void AppModel::pollLoopStep(const std::shared_ptr<PollLoop>& loop) {
    if (loop->cancelled) return;
    QPointer<AppModel> self(this);
    pollInbox(true, loop, [self, loop] {
        if (!self || loop->cancelled) return;
        // The pause starts when the poll has ended, so a slow poll never overlaps the next.
        loop->sleep = self->platform_.clock->callAfter(kPollPause, [self, loop] {
            if (self) self->pollLoopStep(loop);
        });
        self->pollTimer_ = loop->sleep;
    });
}

void AppModel::pollInbox(bool force) { pollInbox(force, nullptr, nullptr); }

void AppModel::pollInbox(bool force, const std::shared_ptr<PollLoop>& loop, std::function<void()> then) {
    if (!token_) {
        if (then) then();
        return;
    }
    const QDateTime now = platform_.clock->now();
    if (!force && lastPoll_.isValid() && lastPoll_.msecsTo(now) < kUnforcedGapMs) {
        if (then) then();
        return;
    }
    lastPoll_ = now;
    const uint64_t epoch = sessionEpoch_;
    Task request = runTask([token = *token_](std::stop_token stop) { return fetchInbox(token, stop); },
                           [this, epoch, loop, then = std::move(then)](Outcome<std::vector<TransferMeta>> outcome) {
                               // The loop was stopped while this poll ran: its end is
                               // nobody's error, and nothing of it is applied.
                               if (loop && loop->cancelled) return;
                               // Sent for another session: a wake poll must not refill
                               // the inbox of a user who signed out meanwhile.
                               if (isCurrentSession(epoch)) {
                                   if (outcome.ok())
                                       applyInbox(std::move(*outcome.value));
                                   else if (isUnauthorized(outcome.error))
                                       endSession(kSessionExpiredNotice);
                                   else
                                       publish(inboxError_, std::optional(errorText(outcome.error)),
                                               &AppModel::inboxErrorChanged);
                               }
                               if (then) then();
                           });
    if (loop) loop->request = request;
}

void AppModel::applyInbox(std::vector<TransferMeta> items) {
    Settings& store = settings();
    publish(inboxError_, std::nullopt, &AppModel::inboxErrorChanged);
    publish(inboxUpdated_, std::optional(platform_.clock->now()), &AppModel::inboxUpdatedChanged);

    // What this computer sent itself never shows as arriving.
    QSet<QString> ownIds;
    for (const HistoryEntry& entry : history_) ownIds.insert(entry.id);
    std::vector<TransferMeta> filtered;
    for (TransferMeta& item : items) {
        if (ownIds.contains(item.id)) continue;
        if (item.device && *item.device == deviceLabel()) continue;
        filtered.push_back(std::move(item));
    }
    publish(inbox_, filtered, &AppModel::inboxChanged);

    QSet<QString> seen = seenInbox_;
    const std::optional<QString> user = me_ && me_->user ? std::optional(me_->user->id) : std::nullopt;
    const QString seededFor = store.stringValue(kInboxSeededFor);
    const bool otherAccount = user && !seededFor.isEmpty() && *user != seededFor;
    if (!store.boolValue(QLatin1String(keys::inboxSeeded)) || otherAccount) {
        // Take over what is there without announcing it.
        for (const TransferMeta& item : filtered) {
            seen.insert(item.id);
            notifiedInbox_.insert(item.id);
        }
        store.setValue(QLatin1String(keys::inboxSeeded), true);
    }
    if (user && seededFor != *user) store.setValue(kInboxSeededFor, *user);
    publish(seenInbox_, std::move(seen), &AppModel::seenInboxChanged);

    for (const TransferMeta& item : filtered) {
        if (notifiedInbox_.contains(item.id)) continue;
        notifiedInbox_.insert(item.id);  // before posting: each item is announced once
        if (platform_.notifications) {
            // The other device chose its own name: cleaned like a file name and isolated like
            // the item's name (a notification's summary is never markup).
            const QString from = item.device ? isolated(displayedName(*item.device)) : QStringLiteral("your device");
            platform_.notifications->post(QStringLiteral("New file from ") + from,
                                          isolated(displayedName(item.name)) + QStringLiteral(" (") +
                                              formatByteCount(item.size) + QStringLiteral(")"),
                                          item.id, true);
        }
        if (store.boolValue(QLatin1String(keys::autoDownload)) && item.hasPassword != true) startAutoDownload(item);
    }
    takeUpUnfinishedAutoDownloads();

    if (tab_ == AppTab::devices && isApplicationActive()) markInboxSeen();
    saveSeenInbox();
    updateDockBadge();
}

void AppModel::markInboxSeen() {
    if (inbox_.empty()) return;
    QSet<QString> seen = seenInbox_;
    for (const TransferMeta& item : inbox_) seen.insert(item.id);
    if (seen.size() == seenInbox_.size()) return;  // all seen already: nothing to write
    publish(seenInbox_, std::move(seen), &AppModel::seenInboxChanged);
    saveSeenInbox();
    updateDockBadge();
}

void AppModel::saveSeenInbox() {
    QSet<QString> current;
    for (const TransferMeta& item : inbox_) current.insert(item.id);
    settings().setStringList(QLatin1String(keys::seenInbox), prunedIds(seenInbox_, current));
    settings().setStringList(QLatin1String(keys::notifiedInbox), prunedIds(notifiedInbox_, current));
}

}  // namespace fw
