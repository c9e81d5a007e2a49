// Download jobs: one running job per transfer, unlocking a protected transfer, the
// resumable download, placing and unzipping, the 250 ms monitor and the notifications
// that announce the end of a download nobody watched.
//
// Everything that blocks or touches the disk at length (the unlock request, the
// download, moving or copying the file into the download folder, unzipping) runs on
// one worker per job; the main thread only sees the job's state change.
#include "model/app_model.h"
#include "model/placed_folders.h"
#include "model/unfinished_downloads.h"

#include "service/errors.h"
#include "text/isolated_text.h"
#include "transfer/download/downloader.h"
#include "transfer/file_names.h"
#include "transfer/download/hidden_temporary.h"
#include "transfer/download/partial_files.h"
#include "transfer/download/partial_hold.h"
#include "transfer/download/place_download.h"
#include "transfer/download/unzip.h"

#include <atomic>
#include <chrono>
#include <system_error>

namespace fw {

namespace {

constexpr std::chrono::milliseconds kMonitorInterval{250};

bool wantsUnzip(const TransferMeta& meta, std::optional<bool> unzip, const Settings& settings) {
    const bool wanted = unzip ? *unzip : settings.boolValue(QLatin1String(keys::unzipAfterDownload));
    if (!wanted) return false;
    if (meta.isZip) return *meta.isZip;
    return meta.name.toLower().endsWith(QLatin1String(".zip"));
}

// The partial file's length now, 0 when there is none.
int64_t partialLength(const std::filesystem::path& partial) {
    std::error_code error;
    const auto size = std::filesystem::file_size(partial, error);
    return error ? 0 : static_cast<int64_t>(size);
}

// The link token of a protected transfer; none for one without a password.
std::optional<QString> linkTokenFor(const APIClient& client, const TransferMeta& meta,
                                    const std::optional<QString>& password, std::stop_token stop) {
    if (meta.hasPassword != true) return std::nullopt;
    if (!password || password->isEmpty())
        throw AppError(QStringLiteral("This transfer is password protected. Enter the password."));
    try {
        return client.unlock(meta.id, *password, stop);
    } catch (const APIError& e) {
        if (e.status() == 403) throw AppError(QStringLiteral("Wrong password."));
        throw;
    } catch (const TransportError& e) {
        // A request that the job's own cancellation ended is the cancellation, however
        // the transport reports it.
        if (stop.stop_requested()) throw TransportError::cancelledError();
        throw;
    }
}

}  // namespace

struct AppModel::DownloadRun {
    DownloadJobPtr job;
    TransferMeta meta;
    std::optional<QString> password;
    std::optional<QString> token;  // the sign-in token when the job started
    std::filesystem::path partial;
    std::filesystem::path folder;  // the download folder when the job started
    bool unzip = false;
    bool notify = false;
    bool automatic = false;  // started by the inbox, not by the user
    // This job's hold of the partial file, from before its first byte until the job has
    // ended (released by finishDownload, so a new job of the same transfer can take it).
    std::shared_ptr<PartialFileHold> hold;
    // How far the worker got: what a failure failed at. Written by the worker before its
    // outcome is delivered, read when it is.
    enum class Step { fetching, placing, unzipping };
    std::shared_ptr<std::atomic<Step>> step = std::make_shared<std::atomic<Step>>(Step::fetching);
};

struct AppModel::DownloadMonitor {
    const DownloadJob* job = nullptr;  // whose monitor this is
    SpeedMeter meter;
    Clock::CallHandle next;

    void cancel() {
        if (next) next->cancel();
        next.reset();
    }
    ~DownloadMonitor() { cancel(); }
};

void AppModel::startDownload(const TransferMeta& meta, std::optional<QString> password, std::optional<bool> unzip,
                             bool notify) {
    startDownloadJob(meta, std::move(password), unzip, notify, false);
}

void AppModel::startDownloadJob(const TransferMeta& meta, std::optional<QString> password, std::optional<bool> unzip,
                                bool notify, bool automatic) {
    if (const DownloadJobPtr running = download(meta.id); running && running->state().isRunning()) return;

    // One writer per partial file, whichever instance of the program on this home it
    // is in. Taking the hold is one lock, quick enough for the main thread.
    std::filesystem::path partial;
    std::shared_ptr<PartialFileHold> hold;
    std::exception_ptr failure;
    try {
        partial = partialDownloadPath(settings().tempRoot(), meta.id);
        hold = PartialFileHold::take(partial);
        // Another instance is fetching this item: that is its work, not a failure of
        // ours. It stays remembered, so a later start takes it up if it is left unplaced.
        if (!hold && automatic) return;
        if (!hold)
            failure = std::make_exception_ptr(
                AppError(QStringLiteral("Ferrywell is already downloading this file in another session.")));
    } catch (const std::exception&) {
        // An id that cannot name a file, a partial folder that cannot be made: the job
        // fails with that sentence.
        failure = std::current_exception();
    }
    if (automatic && hold && hold->wasPlaced()) {
        // Placed already, by another instance or before a kill: never fetched twice on
        // its own. The user's Download still fetches it again.
        UnfinishedAutoDownloads(settings()).remove(meta.id);
        return;
    }

    auto job = std::make_shared<DownloadJob>(meta.id, meta.name, meta.size);
    std::map<QString, DownloadJobPtr> next = downloads_;
    next[meta.id] = job;
    publish(downloads_, std::move(next), &AppModel::downloadsChanged);

    auto run = std::make_shared<DownloadRun>();
    run->job = job;
    run->meta = meta;
    run->password = std::move(password);
    run->token = token_;
    run->folder = settings().downloadFolder();
    run->unzip = wantsUnzip(meta, unzip, settings());
    run->notify = notify;
    run->automatic = automatic;
    run->partial = partial;
    run->hold = std::move(hold);
    if (failure) {
        finishDownload(run, Outcome<std::filesystem::path>{std::nullopt, failure});
        return;
    }
    runDownload(run);
}

void AppModel::runDownload(const std::shared_ptr<DownloadRun>& run) {
    // Bytes of an earlier attempt already on disk count as received, not as speed: the
    // counter starts at the partial file's length, and the monitor's meter from there.
    run->job->counter->setDone(partialLength(run->partial));
    monitorDownload(run->job);

    // The worker holds only the values it needs and the byte counter, never the job:
    // the job is a main-thread object, and its steps reach it through the run, which
    // the outcome's delivery holds on the main thread until after the last step.
    auto onMain = [this, weak = std::weak_ptr<DownloadRun>(run)](std::function<void(DownloadRun&)> step) {
        postToMain([weak, step = std::move(step)] {
            if (const auto live = weak.lock()) step(*live);
        });
    };
    Task task = runTask(
        [this, onMain, meta = run->meta, password = run->password, token = run->token, partial = run->partial,
         folder = run->folder, unzip = run->unzip, counter = run->job->counter, step = run->step,
         settingsFile = settings().fileName(),
         hold = std::weak_ptr<PartialFileHold>(run->hold)](std::stop_token stop) {
            const std::optional<QString> linkToken = linkTokenFor(APIClient(token), meta, password, stop);
            onMain([](DownloadRun& r) { r.job->setState(DownloadJob::State::of(DownloadJob::State::Kind::downloading)); });

            downloadTransfer(token, meta.id, linkToken, meta.size, partial, *counter, stop);
            onMain([this](DownloadRun& r) {
                stopDownloadMonitor(r.job);
                r.job->setProgress(r.meta.size, r.job->speed());
            });

            // From here on a cancellation changes nothing: placing and unzipping end as
            // their outcome decides. The mark is written as soon as the file has its name,
            // before the partial file of a copy is removed (unfinished_downloads.h says
            // what that guarantees), and beside the partial file for other instances.
            *step = DownloadRun::Step::placing;
            PlacedFolders::addIn(settingsFile, folder);  // swept at every start from now on
            const std::filesystem::path placed =
                placeDownloadedFile(partial, meta.name, folder, [&](const std::filesystem::path&) {
                    UnfinishedAutoDownloads::markPlacedIn(settingsFile, meta.id);
                    if (const auto held = hold.lock()) held->markPlaced();
                });
            if (!unzip) return placed;
            // A quit or kill while unzipping leaves the archive whole; the next start
            // removes the hidden folder it was being unzipped into and keeps the archive
            // as it is.
            *step = DownloadRun::Step::unzipping;
            onMain([](DownloadRun& r) { r.job->setState(DownloadJob::State::of(DownloadJob::State::Kind::unzipping)); });
            return fw::unzip(placed);
        },
        [this, run](Outcome<std::filesystem::path> outcome) { finishDownload(run, std::move(outcome)); });
    run->job->setCanceller([task] { task->cancel(); });
}

void AppModel::finishDownload(const std::shared_ptr<DownloadRun>& run, Outcome<std::filesystem::path> outcome) {
    const DownloadJobPtr& job = run->job;
    stopDownloadMonitor(job);
    run->hold.reset();  // the worker has ended: the partial file is free
    const auto step = run->step->load();
    // Says what failed: the download itself, or a whole download that could not be
    // saved in the download folder or unzipped there.
    const auto failureTitle = [folder = run->folder](DownloadRun::Step failed, const QString& name) {
        switch (failed) {
        case DownloadRun::Step::placing:
            return QStringLiteral("Couldn't save ") + name + QStringLiteral(" to ") +
                   isolated(displayedName(QString::fromStdString(folder.filename().string())));
        case DownloadRun::Step::unzipping:
            return QStringLiteral("Couldn't unzip ") + name;
        case DownloadRun::Step::fetching:
            break;
        }
        return QStringLiteral("Couldn't download ") + name;
    };
    // Ended here, however it ended: nothing to take up at the next start, except a whole
    // download that could not be placed, which the next start places without fetching it.
    if (outcome.ok() || step != DownloadRun::Step::placing) UnfinishedAutoDownloads(settings()).remove(run->meta.id);
    const QString name = isolated(displayedName(run->meta.name));
    if (outcome.ok()) {
        announcedDownloadFailures_.erase(run->meta.id);
        const QString path = QString::fromStdString(outcome.value->string());
        job->setState(DownloadJob::State::done(QUrl::fromLocalFile(path)));
        // Announced when asked to, or when nobody is looking at the window right now.
        if ((run->notify || !isApplicationActive()) && platform_.notifications)
            platform_.notifications->post(QStringLiteral("Downloaded ") + name, path, std::nullopt, false);
    } else if (isCancellation(outcome.error)) {
        job->setState(DownloadJob::State::of(DownloadJob::State::Kind::cancelled));
    } else {
        const QString text = errorText(outcome.error);
        job->setState(DownloadJob::State::failed(text));
        if (run->notify && platform_.notifications) {
            // The title says what failed; the body why, without saying it twice.
            QString why = text;
            try {
                std::rethrow_exception(outcome.error);
            } catch (const UnzipError& unzipped) {
                why = unzipped.reason();
            } catch (...) {
            }
            // A try that the program made by itself and that failed the same way as the
            // last one says nothing new.
            const QString title = failureTitle(step, name);
            QString& last = announcedDownloadFailures_[run->meta.id];
            if (!run->automatic || last != title + u'\n' + why)
                platform_.notifications->post(title, why, std::nullopt, false);
            last = title + u'\n' + why;
        }
    }
    emit downloadsChanged();  // views of the map read every job's final state again
    emit changed();
}

void AppModel::monitorDownload(const DownloadJobPtr& job) {
    auto monitor = std::make_shared<DownloadMonitor>();
    monitor->job = job.get();
    monitor->meter.lastBytes = job->counter->total();
    monitor->meter.lastTime = platform_.clock->now();
    downloadMonitors_[job->id] = monitor;

    // Each tick schedules the next. The chain sees the monitor and the clock weakly: a
    // stopped monitor (or a model gone with its monitors) ends it.
    const std::weak_ptr<Clock> weakClock = platform_.clock;
    auto tick = std::make_shared<std::function<void()>>();
    *tick = [weakMonitor = std::weak_ptr<DownloadMonitor>(monitor), weakClock,
             weakTick = std::weak_ptr<std::function<void()>>(tick), job] {
        const auto monitor = weakMonitor.lock();
        const auto clock = weakClock.lock();
        if (!monitor || !clock || !monitor->next) return;
        const int64_t total = job->counter->total();
        const double speed = monitor->meter.update(total, clock->now());
        job->setProgress(total, speed);
        if (auto again = weakTick.lock()) monitor->next = clock->callAfter(kMonitorInterval, [again] { (*again)(); });
    };
    // The pending call owns the tick function and hands it on to the next one.
    monitor->next = platform_.clock->callAfter(kMonitorInterval, [tick] { (*tick)(); });
}

void AppModel::stopDownloadMonitor(const DownloadJobPtr& job) {
    auto it = downloadMonitors_.find(job->id);
    if (it == downloadMonitors_.end() || it->second->job != job.get()) return;
    it->second->cancel();
    downloadMonitors_.erase(it);
}

void AppModel::postToMain(std::function<void()> fn) {
    // Queued on the model like the outcome of the same work, so it arrives before it.
    QMetaObject::invokeMethod(
        this,
        [this, fn = std::move(fn)] {
            if (!destroying_) fn();
        },
        Qt::QueuedConnection);
}

void AppModel::startAutoDownload(const TransferMeta& item) {
    UnfinishedAutoDownloads(settings()).add(item.id);
    startDownloadJob(item, std::nullopt, std::nullopt, true, true);
}

void AppModel::takeUpUnfinishedAutoDownloads() {
    // Once per start, with the first inbox it sees, and again whenever the download
    // folder changes: a download that could not be saved is tried when it may succeed,
    // not at every poll (each try would copy the file towards a full disk again).
    if (unfinishedTakenUp_) return;
    unfinishedTakenUp_ = true;
    resumeUnfinishedAutoDownloads(inbox_);
    connect(&settings(), &Settings::changed, this, [this](const QString& key) {
        if (key == QLatin1String(keys::downloadFolder)) resumeUnfinishedAutoDownloads(inbox_);
    });
}

void AppModel::resumeUnfinishedAutoDownloads(const std::vector<TransferMeta>& items) {
    UnfinishedAutoDownloads record(settings());
    const QSet<QString> unfinished = record.ids();
    if (unfinished.isEmpty()) return;
    QSet<QString> current;
    for (const TransferMeta& item : items) current.insert(item.id);
    record.keepOnly(current);  // an item that left the inbox is not fetched any more
    const bool autoDownload = settings().boolValue(QLatin1String(keys::autoDownload));
    for (const TransferMeta& item : items) {
        if (!unfinished.contains(item.id)) continue;
        if (const DownloadJobPtr job = download(item.id); job && job->state().isRunning()) continue;
        if (record.isPlaced(item.id)) {
            // Placed before a kill could forget it: nothing to fetch, and the partial file
            // of a copy that the kill left goes too.
            record.remove(item.id);
            try {
                // Unless another instance is writing it now.
                const std::filesystem::path partial = partialDownloadPath(settings().tempRoot(), item.id);
                std::error_code ignored;
                if (const auto hold = PartialFileHold::take(partial)) std::filesystem::remove(partial, ignored);
            } catch (const std::exception&) {
                // An id that cannot name a file has no partial file.
            }
            continue;
        }
        // A partial file left behind is resumed; without one (a cleaned cache, another
        // temporary folder) the downloader starts from the first byte.
        if (autoDownload && item.hasPassword != true) startDownloadJob(item, std::nullopt, std::nullopt, true, true);
    }
}

void AppModel::removeLeftovers() {
    // The partial files of downloads that are to resume stay, however old.
    QSet<QString> keep = UnfinishedAutoDownloads(settings()).ids();
    for (const auto& [id, job] : downloads_) keep.insert(id);
    // In the download folder and every folder placed into before, what a kill left in the
    // middle of a placing or an unzip: a half-written copy (its partial file is whole and
    // is placed again when the download is taken up), a half-unzipped folder (its archive
    // is kept as it is) and a dead claim's empty placeholder. Work of this process is held
    // and stays.
    auto sweep = [tempRoot = settings().tempRoot(), folders = PlacedFolders(settings()).toSweep(), keep](std::stop_token) {
        // The download folders first: a placeholder that a dead claim left there would
        // push a download taken up at this start to "name (2)".
        removeLeftoverTemporaries(folders);
        removeStalePartialDownloads(tempRoot, kStalePartialAge, keep);
    };
    runTask(std::move(sweep), [](Outcome<Done>) {});
}

void AppModel::downloadInboxItem(const QString& transferId) {
    for (const TransferMeta& item : inbox_) {
        if (item.id == transferId) {
            startDownload(item, std::nullopt, std::nullopt, true);
            return;
        }
    }
    runTask([client = api(), transferId](std::stop_token stop) { return client.fetchTransfer(transferId, stop); },
            [this](Outcome<TransferMeta> outcome) {
                // Nothing to show for a transfer that cannot be described: the
                // notification that offered it is gone already.
                if (outcome.ok()) startDownload(*outcome.value, std::nullopt, std::nullopt, true);
            });
}

}  // namespace fw
