// Send jobs: sending the staged plan, running one upload with its 250 ms monitor,
// remembering and announcing what was sent, and the job list.
#include "model/app_model.h"

#include "text/byte_count.h"
#include "text/code_text.h"
#include "service/errors.h"
#include "text/isolated_text.h"
#include "transfer/file_names.h"
#include "transfer/self_test.h"

#include <algorithm>
#include <chrono>

namespace fw {

namespace {

constexpr size_t kMaxJobs = 20;
constexpr std::chrono::milliseconds kMonitorInterval{250};

HistoryEntry entryFor(const UploadResult& result, const SendPlan& plan, const SendOptions& options,
                      const QDateTime& now) {
    HistoryEntry entry;
    entry.id = result.created.id;
    entry.code = result.completed.code;
    entry.url = result.completed.url;
    entry.codeUrl = result.completed.codeUrl ? result.completed.codeUrl : result.created.codeUrl;
    entry.name = plan.name;
    entry.size = plan.size;
    entry.ownerToken = result.created.ownerToken;
    entry.expiresAt = result.completed.expiresAt;
    entry.createdAt = static_cast<double>(now.toMSecsSinceEpoch());
    entry.fileCount = static_cast<int64_t>(plan.items.size());
    if (options.toSelf) entry.toSelf = true;
    return entry;
}

}  // namespace

// One job's progress monitor: the meter it keeps for its whole life and the pending
// timer call. Cancelling it stops the chain of calls; nothing it does afterwards
// touches the job.
struct AppModel::SendMonitor {
    SpeedMeter meter;
    Clock::CallHandle next;
    bool cancelled = false;

    void cancel() {
        cancelled = true;
        if (next) next->cancel();
    }
};

void AppModel::sendStaged() {
    if (!stagedPlan_) return;
    const SendPlan plan = *stagedPlan_;
    SendOptions chosen = options_;
    const std::vector<int64_t> allowed = limits().expiries;
    if (std::find(allowed.begin(), allowed.end(), chosen.expiresIn) == allowed.end())
        chosen.expiresIn = defaultExpiry();
    // A title or message of nothing but blanks (a stray Return in the field) says nothing:
    // it is sent as none, not as an empty quote. Any other text goes as it was typed.
    for (QString* text : {&chosen.title, &chosen.message})
        if (text->trimmed().isEmpty()) text->clear();
    if (std::optional<QString> refusal = limitMessage(plan, chosen.toSelf)) {
        publish(stagedError_, std::move(refusal), &AppModel::stagedErrorChanged);
        return;
    }
    settings().setValue(QLatin1String(keys::defaultExpiry), QVariant::fromValue<qint64>(chosen.expiresIn));
    const SendJobPtr job = startJob(plan, chosen, SendJob::Origin::window);
    setFocusedJobID(job->id);
    setStaged({});
    SendOptions next;
    next.expiresIn = chosen.expiresIn;
    setOptions(std::move(next));
}

SendJobPtr AppModel::startJob(SendPlan plan, SendOptions options, SendJob::Origin origin) {
    auto job = std::make_shared<SendJob>(std::move(plan), std::move(options), origin);
    std::vector<SendJobPtr> list;
    list.reserve(jobs_.size() + 1);
    list.push_back(job);
    list.insert(list.end(), jobs_.begin(), jobs_.end());
    // The oldest jobs leave the list whatever their state; a running one still ends,
    // records its entry and announces itself, since its task holds it.
    if (list.size() > kMaxJobs) list.resize(kMaxJobs);
    publish(jobs_, std::move(list), &AppModel::jobsChanged);

    if (origin != SendJob::Origin::window && platform_.notifications && platform_.notifications->isRunningAsApp())
        platform_.notifications->requestPermission();  // asks once per process

    auto uploader = std::make_shared<Uploader>(api(), job->plan, job->options, settings().tempRoot(), job->counter,
                                               wantedPartSizeFor(job->plan.size));
    runJob(job, uploader);
    return job;
}

void AppModel::runJob(const SendJobPtr& job, const std::shared_ptr<Uploader>& uploader) {
    monitorSend(job, uploader);
    // The upload blocks on the network: a worker runs it, and its outcome comes back
    // here. The task holds the job and the uploader until then, also after the job
    // left the list.
    Task task = runTask([uploader](std::stop_token stop) { return uploader->run(stop); },
                        [this, job](Outcome<UploadResult> outcome) { finishJob(job, std::move(outcome)); });
    job->setCanceller([task] { task->cancel(); });
}

void AppModel::finishJob(const SendJobPtr& job, Outcome<UploadResult> outcome) {
    // The final state and the monitor's end in one step: no later tick can touch it.
    stopMonitor(job);
    if (outcome.ok()) {
        const HistoryEntry entry = entryFor(*outcome.value, job->plan, job->options, platform_.clock->now());
        job->setProgress(job->plan.size, job->speed());
        job->setState(SendJob::State::done(entry));
        recordHistory(entry);
        announceUploadFinished(*job, entry);
    } else if (isCancellation(outcome.error)) {
        job->setState(SendJob::State::of(SendJob::State::Kind::cancelled));
    } else {
        const QString text = errorText(outcome.error);
        job->setState(SendJob::State::failed(text));
        if (job->origin != SendJob::Origin::window && platform_.notifications)
            platform_.notifications->post(QStringLiteral("Couldn't send ") + isolated(displayedName(job->plan.name)),
                                          text, std::nullopt, false);
    }
    emit jobsChanged();  // lists of jobs read every job's final state again
    emit changed();
}

void AppModel::monitorSend(const SendJobPtr& job, const std::shared_ptr<Uploader>& uploader) {
    auto monitor = std::make_shared<SendMonitor>();
    monitor->meter.lastTime = platform_.clock->now();
    sendMonitors_[job->id] = monitor;

    // Each tick schedules the next; the chain holds the monitor, the job and the
    // uploader, and ends when the monitor is cancelled.
    auto tick = std::make_shared<std::function<void()>>();
    *tick = [this, monitor, weakTick = std::weak_ptr<std::function<void()>>(tick), job, uploader] {
        if (monitor->cancelled) return;
        const int64_t total = job->counter->total();
        const double speed = monitor->meter.update(total, platform_.clock->now());
        job->setProgress(total, speed);
        switch (uploader->phase()) {
        case Uploader::Phase::creating: break;
        case Uploader::Phase::uploading:
            if (job->state().kind == SendJob::State::Kind::preparing)
                job->setState(SendJob::State::of(SendJob::State::Kind::uploading));
            break;
        case Uploader::Phase::finishing: job->setState(SendJob::State::of(SendJob::State::Kind::finishing)); break;
        }
        if (auto again = weakTick.lock())
            monitor->next = platform_.clock->callAfter(kMonitorInterval, [again] { (*again)(); });
    };
    // The pending call owns the tick function (each call hands it on to the next); the
    // function sees itself only weakly, so a cancelled chain frees it.
    monitor->next = platform_.clock->callAfter(kMonitorInterval, [tick] { (*tick)(); });
}

void AppModel::stopMonitor(const SendJobPtr& job) {
    auto it = sendMonitors_.find(job->id);
    if (it == sendMonitors_.end()) return;
    it->second->cancel();
    sendMonitors_.erase(it);
}

void AppModel::stopAllMonitors() {
    for (auto& entry : sendMonitors_) entry.second->cancel();
    sendMonitors_.clear();
}

void AppModel::recordHistory(const HistoryEntry& entry) {
    std::vector<HistoryEntry> next;
    next.reserve(history_.size() + 1);
    next.push_back(entry);
    for (const HistoryEntry& old : history_)
        if (old.id != entry.id) next.push_back(old);
    publish(history_, std::move(next), &AppModel::historyChanged);
    saveHistory();
}

void AppModel::announceUploadFinished(const SendJob& job, const HistoryEntry& entry) {
    // Isolated: a right-to-left name keeps the size, the link and the code after it.
    const QString name = isolated(displayedName(entry.name));
    const QString code = groupedCode(entry.code);
    const QString size = formatByteCount(entry.size);
    const bool toSelf = job.options.toSelf;
    auto post = [this](const QString& title, const QString& body) {
        if (platform_.notifications) platform_.notifications->post(title, body, std::nullopt, false);
    };
    switch (job.origin) {
    case SendJob::Origin::window:
        if (isApplicationActive()) return;  // the window shows the result itself
        post(toSelf ? QStringLiteral("Sent to your devices") : QStringLiteral("Ready to share"),
             name + QStringLiteral(" · code ") + code);
        return;
    case SendJob::Origin::service:
    case SendJob::Origin::menuBar:
        if (toSelf) {
            post(QStringLiteral("Sent to your devices"),
                 name + QStringLiteral(" (") + size + QStringLiteral(") · code ") + code);
        } else {
            if (platform_.clipboard) platform_.clipboard->copyText(entry.url);
            post(QStringLiteral("Link copied"),
                 name + QStringLiteral(" · ") + entry.url + QStringLiteral(" · code ") + code);
        }
        return;
    case SendJob::Origin::devices:
        post(QStringLiteral("Sent to your devices"), name + QStringLiteral(" (") + size + QStringLiteral(")"));
        return;
    }
}

void AppModel::dismissJob(const SendJobPtr& job) {
    if (!job) return;
    if (focusedJobID_ == job->id) setFocusedJobID(std::nullopt);
    if (!job->state().isRunning()) removeJobsWithID(job);
}

void AppModel::retryJob(const SendJobPtr& job) {
    if (!job) return;
    removeJobsWithID(job);
    // The same plan and options as they were: no new limit or expiry check.
    const SendJobPtr again = startJob(job->plan, job->options, SendJob::Origin::window);
    setFocusedJobID(again->id);
}

void AppModel::removeJobsWithID(const SendJobPtr& job) {
    std::vector<SendJobPtr> next;
    next.reserve(jobs_.size());
    for (const SendJobPtr& other : jobs_)
        if (other->id != job->id) next.push_back(other);
    publish(jobs_, std::move(next), &AppModel::jobsChanged);
}

}  // namespace fw
