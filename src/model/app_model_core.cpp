// The model itself: what it restores at start, its setters, the values several
// workflows derive from its state, and bringing the main window up.
#include "model/app_model.h"

#include "service/errors.h"
#include "service/json_record.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>

namespace fw {

namespace {

constexpr int64_t kAnonymousMaxBytes = 524288000;  // 500 MiB
constexpr int64_t kThreeDays = 259200;
constexpr int64_t kFallbackExpiry = 3600;

// A destroyed model waits this long at most for its outstanding work (the running
// requests were cancelled first, so they end quickly).
constexpr int kDrainMilliseconds = 60'000;

QSet<QString> stringSet(const Settings& settings, const char* key) {
    const std::optional<QStringList> list = settings.stringList(QLatin1String(key));
    if (!list) return {};
    return QSet<QString>(list->begin(), list->end());
}

}  // namespace

AppModel& AppModel::shared() {
    // Made once, thread-safely, and never destroyed: the model lives as long as the process.
    static AppModel* model = new AppModel(Platform::desktop());
    return *model;
}

AppModel::AppModel(Platform platform, QObject* parent) : QObject(parent), platform_(std::move(platform)) {
    // Nobody observes the model yet, so restoring writes the members directly.
    Settings& store = settings();
    store.registerDefaults();
    historyPath_ = store.appSupportFolder() / "history.json";
    seenInbox_ = stringSet(store, keys::seenInbox);
    notifiedInbox_ = stringSet(store, keys::notifiedInbox);
    if (platform_.tokens) token_ = platform_.tokens->load();
    if (const std::optional<QByteArray> cached = store.data(QLatin1String(keys::cachedMe))) {
        try {
            MeResponse restored = decodeRecord<MeResponse>(*cached);
            if (token_) me_ = std::move(restored);
        } catch (const std::exception&) {
            // An unreadable cached account is as good as none.
        }
    }
    restoreHistory();
    // After the account: its allowed expiries decide the choice.
    options_.expiresIn = defaultExpiry();
}

AppModel::~AppModel() {
    // Stop what still runs and wait for the outcomes, so that no worker posts to this
    // object once it is gone. Outcomes arriving now are dropped (see runTask).
    destroying_ = true;
    stopAllMonitors();
    for (const auto& weak : liveTasks_)
        if (Task task = weak.lock()) task->cancel();
    QElapsedTimer waited;
    waited.start();
    while (pendingTasks_ > 0 && waited.elapsed() < kDrainMilliseconds) {
        QCoreApplication::sendPostedEvents(this);
        if (pendingTasks_ > 0) QThread::msleep(2);
    }
}

// ---- Setters ----

void AppModel::setTab(std::optional<AppTab> tab) { publish(tab_, tab, &AppModel::tabChanged); }

void AppModel::setWindowDropTargeted(bool targeted) {
    publish(windowDropTargeted_, targeted, &AppModel::windowDropTargetedChanged);
}

void AppModel::setNotice(std::optional<QString> notice) { publish(notice_, std::move(notice), &AppModel::noticeChanged); }

void AppModel::setStaged(QList<QUrl> staged) {
    publish(staged_, std::move(staged), &AppModel::stagedChanged);
    // Every assignment rebuilds the plan, also one that left the list as it was.
    replan();
}

void AppModel::setOptions(SendOptions options) { publish(options_, std::move(options), &AppModel::optionsChanged); }

void AppModel::setFocusedJobID(std::optional<QUuid> id) { publish(focusedJobID_, id, &AppModel::focusedJobIDChanged); }

void AppModel::setReceiveInput(QString input) {
    publish(receiveInput_, std::move(input), &AppModel::receiveInputChanged);
}

void AppModel::setReceivePassword(QString password) {
    publish(receivePassword_, std::move(password), &AppModel::receivePasswordChanged);
}

void AppModel::setPreviewURL(std::optional<QUrl> url) { publish(previewURL_, std::move(url), &AppModel::previewURLChanged); }

// ---- Derived values ----

DownloadJobPtr AppModel::download(const QString& transferId) const {
    auto it = downloads_.find(transferId);
    return it == downloads_.end() ? nullptr : it->second;
}

std::vector<SendJobPtr> AppModel::activeJobs() const {
    std::vector<SendJobPtr> active;
    for (const SendJobPtr& job : jobs_)
        if (job->state().isRunning()) active.push_back(job);
    return active;
}

SendJobPtr AppModel::focusedJob() const {
    if (!focusedJobID_) return nullptr;
    for (const SendJobPtr& job : jobs_)
        if (job->id == *focusedJobID_) return job;
    return nullptr;
}

int AppModel::unseenInboxCount() const {
    return static_cast<int>(std::count_if(inbox_.begin(), inbox_.end(),
                                          [this](const TransferMeta& item) { return !seenInbox_.contains(item.id); }));
}

TransferLimits AppModel::limits() const {
    if (me_ && me_->limits && me_->limits->maxBytes > 0 && !me_->limits->expiries.empty()) {
        TransferLimits account{me_->limits->maxBytes, me_->limits->expiries};
        std::sort(account.expiries.begin(), account.expiries.end());
        return account;
    }
    return {kAnonymousMaxBytes, {3600, 86400, kThreeDays}};
}

int64_t AppModel::defaultExpiry() const {
    const std::vector<int64_t> allowed = limits().expiries;
    const auto allows = [&](int64_t value) { return std::find(allowed.begin(), allowed.end(), value) != allowed.end(); };
    const int64_t saved = settings().intValue(QLatin1String(keys::defaultExpiry));
    if (allows(saved)) return saved;
    if (allows(kThreeDays)) return kThreeDays;
    std::optional<int64_t> belowThreeDays;
    for (int64_t value : allowed)
        if (value <= kThreeDays) belowThreeDays = value;
    if (belowThreeDays) return *belowThreeDays;
    return allowed.empty() ? kFallbackExpiry : allowed.front();
}

bool AppModel::isApplicationActive() const { return platform_.activity && platform_.activity->isActive(); }

// ---- Windows and the launcher ----

void AppModel::showMainWindow(std::optional<AppTab> tab) {
    if (tab) setTab(tab);
    // The raiser activates the application and raises an existing main window; only
    // when there is none is a new one opened.
    if (mainWindowRaiser_ && mainWindowRaiser_()) return;
    if (openWindowAction_) openWindowAction_();
}

void AppModel::updateDockBadge() {
    if (!platform_.badge) return;
    platform_.badge->setCount(token_ ? unseenInboxCount() : 0);
}

}  // namespace fw
