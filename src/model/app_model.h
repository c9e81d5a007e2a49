#pragma once
// The one application model: every piece of state the windows show, and every workflow
// (sign-in and account, staging and sending, receiving, the devices inbox, the local and
// account history, the update offer, the notice). Main thread only. Each published
// property has a getter and its own change signal; every change also emits changed().
// Views write only through the setters below and the operations.
//
// The workflows live in files of their own (app_model_*.cpp); this header is the whole
// surface the shell and the screens use.

#include "model/app_state.h"
#include "model/background.h"
#include "model/history_entry.h"
#include "model/jobs.h"
#include "platform/desktop_services.h"
#include "platform/settings.h"
#include "service/api_client.h"
#include "service/records.h"
#include "transfer/upload/send_plan.h"
#include "transfer/upload/uploader.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace fw {

// The limits that apply to one transfer.
struct TransferLimits {
    int64_t maxBytes = 0;
    std::vector<int64_t> expiries;  // ascending
    bool operator==(const TransferLimits&) const = default;
};

// Tests reach the model's private workflow steps through this (tests/support).
class ModelTestAccess;
// Widget tests put the model's published state in scripted states through this (tests/views).
class ViewTestAccess;

// The part size asked for at create: clamp(ceil(size / 9,437,184,000), 16, 64) MiB.
// The rule itself is wantedPartSizeFor (transfer/self_test.h), which the self-test shares.

class AppModel : public QObject {
    Q_OBJECT
public:
    // The one model of the windowed process, made on first use with the desktop platform.
    // Never made in self-test mode.
    static AppModel& shared();

    // Restores settings, token, cached account and history (in that order). Tests make
    // their own model with fakes.
    explicit AppModel(Platform platform, QObject* parent = nullptr);
    ~AppModel() override;

    const Platform& platform() const { return platform_; }
    Settings& settings() const { return *platform_.settings; }

    // ---- Hooks the shell installs (the model never touches widgets) ----
    // Opens the main window scene, making it when none exists.
    void setOpenWindowAction(std::function<void()> action) { openWindowAction_ = std::move(action); }
    bool hasOpenWindowAction() const { return static_cast<bool>(openWindowAction_); }
    // Activates the application and raises an existing main window; false when there is none.
    void setMainWindowRaiser(std::function<bool()> raiser) { mainWindowRaiser_ = std::move(raiser); }
    // The modal open dialog for files and folders; none when the user cancelled.
    using FilePicker = std::function<std::optional<QList<QUrl>>(const QString& prompt, const QString& message)>;
    void setFilePicker(FilePicker picker) { filePicker_ = std::move(picker); }

    // ---- Published state ----
    std::optional<AppTab> tab() const { return tab_; }
    void setTab(std::optional<AppTab> tab);
    bool windowDropTargeted() const { return windowDropTargeted_; }
    void setWindowDropTargeted(bool targeted);
    const std::optional<QString>& token() const { return token_; }
    bool isSignedIn() const { return token_.has_value(); }
    const std::optional<MeResponse>& me() const { return me_; }
    const std::optional<SignInState>& signIn() const { return signIn_; }
    const std::optional<QString>& notice() const { return notice_; }
    void setNotice(std::optional<QString> notice);
    const QList<QUrl>& staged() const { return staged_; }
    void setStaged(QList<QUrl> staged);  // replans, like every assignment to staged
    const std::optional<SendPlan>& stagedPlan() const { return stagedPlan_; }
    const std::optional<QString>& stagedError() const { return stagedError_; }
    bool planning() const { return planning_; }
    const SendOptions& options() const { return options_; }
    void setOptions(SendOptions options);
    const std::vector<SendJobPtr>& jobs() const { return jobs_; }
    const std::optional<QUuid>& focusedJobID() const { return focusedJobID_; }
    void setFocusedJobID(std::optional<QUuid> id);
    const QString& receiveInput() const { return receiveInput_; }
    void setReceiveInput(QString input);
    const QString& receivePassword() const { return receivePassword_; }
    void setReceivePassword(QString password);
    const LookupState& lookup() const { return lookup_; }
    const std::map<QString, DownloadJobPtr>& downloads() const { return downloads_; }
    DownloadJobPtr download(const QString& transferId) const;  // null when none
    const std::optional<QUrl>& previewURL() const { return previewURL_; }
    void setPreviewURL(std::optional<QUrl> url);
    const std::vector<TransferMeta>& inbox() const { return inbox_; }
    const std::optional<QString>& inboxError() const { return inboxError_; }
    const std::optional<QDateTime>& inboxUpdated() const { return inboxUpdated_; }
    const QSet<QString>& seenInbox() const { return seenInbox_; }
    const std::vector<HistoryEntry>& history() const { return history_; }
    const std::vector<TransferMeta>& account() const { return account_; }
    bool accountLoading() const { return accountLoading_; }
    const std::optional<QString>& accountError() const { return accountError_; }
    const std::optional<UpdateInfo>& update() const { return update_; }

    // ---- Derived values ----
    std::vector<SendJobPtr> activeJobs() const;
    SendJobPtr focusedJob() const;  // null when none
    int unseenInboxCount() const;
    QString accountName() const;
    QString planName() const;
    TransferLimits limits() const;
    int64_t defaultExpiry() const;
    bool isApplicationActive() const;
    // Background work of this model whose outcome has not come back yet (tests wait for 0).
    int pendingBackgroundTasks() const { return pendingTasks_; }
    // The limit sentence for this plan, or none when it may be sent.
    std::optional<QString> limitMessage(const SendPlan& plan, bool toSelf) const;
    // The same for a size alone; the sentence then names "This transfer".
    std::optional<QString> limitMessage(int64_t size, bool toSelf) const;

    // ---- Launch, windows, opened URLs ----
    void start();
    // The saved appearance ("theme"), none when nothing is stored. The shell applies it
    // before it builds the first window, so that no window is built in the launch palette.
    std::optional<QString> savedTheme() const;
    // Raw strings as they came (file paths are taken as file URLs); never re-encoded.
    void handleOpenURLs(const QStringList& urls);
    void showMainWindow(std::optional<AppTab> tab = std::nullopt);
    void updateDockBadge();

    // ---- Staging and sending ----
    void stage(const QList<QUrl>& urls, std::optional<bool> toSelf);
    void unstage(const QUrl& url);
    void replan();
    void chooseFiles(std::optional<bool> toSelf);
    void pasteFiles();
    void sendStaged();
    void sendNow(const QList<QUrl>& urls, bool toSelf, SendJob::Origin origin);
    void quickSend(const QList<QUrl>& urls, bool toSelf, SendJob::Origin origin);
    void dismissJob(const SendJobPtr& job);
    void retryJob(const SendJobPtr& job);

    // ---- Receiving ----
    void receive(const QString& input);
    void findTransfer();
    void startDownload(const TransferMeta& meta, std::optional<QString> password, std::optional<bool> unzip,
                       bool notify);
    void downloadInboxItem(const QString& transferId);

    // ---- Devices inbox ----
    void startPolling();
    void pollInbox(bool force);
    void markInboxSeen();

    // ---- History and the account's transfers ----
    void loadAccountTransfers();
    void extendTransfer(const QString& transferId);
    void deleteTransfer(const QString& transferId);
    void forgetHistoryEntry(const QString& transferId);
    void saveHistory();
    std::optional<QString> ownerToken(const QString& transferId) const;

    // ---- Account and sign-in ----
    void refreshMe();
    void startSignIn();
    void cancelSignIn();
    void signOut();
    void endSession(std::optional<QString> notice);

    // ---- Update offer ----
    void checkForUpdate();
    void dismissUpdate();

signals:
    void changed();
    void tabChanged();
    void windowDropTargetedChanged();
    void tokenChanged();
    void meChanged();
    void signInChanged();
    void noticeChanged();
    void stagedChanged();
    void stagedPlanChanged();
    void stagedErrorChanged();
    void planningChanged();
    void optionsChanged();
    void jobsChanged();
    void focusedJobIDChanged();
    void receiveInputChanged();
    void receivePasswordChanged();
    void lookupChanged();
    void downloadsChanged();
    void previewURLChanged();
    void inboxChanged();
    void inboxErrorChanged();
    void inboxUpdatedChanged();
    void seenInboxChanged();
    void historyChanged();
    void accountChanged();
    void accountLoadingChanged();
    void accountErrorChanged();
    void updateChanged();

private:
    // Writes a published member and announces it when the value changed.
    template <class T, class V>
    void publish(T& member, V&& value, void (AppModel::*signal)()) {
        if (member == value) return;
        member = std::forward<V>(value);
        emit(this->*signal)();
        emit changed();
    }
    APIClient api() const { return APIClient(token_); }

    // Every workflow runs its background work through this: runOffMain on this model,
    // with the task counted until its outcome is back, so that a model that is destroyed
    // (tests make many) first waits for its outstanding work instead of leaving a worker
    // to post to a deleted object. Outcomes that arrive while the model is being
    // destroyed are dropped.
    template <class Work, class Deliver>
    Task runTask(Work work, Deliver deliver) {
        ++pendingTasks_;
        Task task = runOffMain(this, std::move(work), [this, deliver = std::move(deliver)](auto outcome) mutable {
            --pendingTasks_;
            if (destroying_) return;
            deliver(std::move(outcome));
        });
        std::erase_if(liveTasks_, [](const std::weak_ptr<TaskHandle>& weak) { return weak.expired(); });
        liveTasks_.push_back(task);
        return task;
    }
    int pendingTasks_ = 0;
    bool destroying_ = false;
    std::vector<std::weak_ptr<TaskHandle>> liveTasks_;

    Platform platform_;
    std::function<void()> openWindowAction_;
    std::function<bool()> mainWindowRaiser_;
    FilePicker filePicker_;

    // Published state, in the order of the header's getters.
    std::optional<AppTab> tab_ = AppTab::send;
    bool windowDropTargeted_ = false;
    std::optional<QString> token_;
    std::optional<MeResponse> me_;
    std::optional<SignInState> signIn_;
    std::optional<QString> notice_;
    QList<QUrl> staged_;
    std::optional<SendPlan> stagedPlan_;
    std::optional<QString> stagedError_;
    bool planning_ = false;
    SendOptions options_{259200, 0, {}, {}, {}, false};
    std::vector<SendJobPtr> jobs_;
    std::optional<QUuid> focusedJobID_;
    QString receiveInput_;
    QString receivePassword_;
    LookupState lookup_;
    std::map<QString, DownloadJobPtr> downloads_;
    std::optional<QUrl> previewURL_;
    std::vector<TransferMeta> inbox_;
    std::optional<QString> inboxError_;
    std::optional<QDateTime> inboxUpdated_;
    QSet<QString> seenInbox_;
    QSet<QString> notifiedInbox_;
    std::vector<HistoryEntry> history_;
    std::vector<TransferMeta> account_;
    bool accountLoading_ = false;
    std::optional<QString> accountError_;
    std::optional<UpdateInfo> update_;
    std::filesystem::path historyPath_;

    // ---- Private state and steps of the staging and send workflows ----
    Task planTask_;
    // Makes a send job, puts it first in jobs (at most 20 kept) and starts it.
    SendJobPtr startJob(SendPlan plan, SendOptions options, SendJob::Origin origin);
    friend class ModelTestAccess;
    friend class ViewTestAccess;
    // Which replan is the newest: only its build may publish.
    uint64_t planGeneration_ = 0;
    struct SendMonitor;
    // The 250 ms monitors of the running send jobs, by job id.
    std::map<QUuid, std::shared_ptr<SendMonitor>> sendMonitors_;
    void buildStagedPlan(const QList<QUrl>& urls);
    void runJob(const SendJobPtr& job, const std::shared_ptr<Uploader>& uploader);
    void monitorSend(const SendJobPtr& job, const std::shared_ptr<Uploader>& uploader);
    void stopMonitor(const SendJobPtr& job);
    void stopAllMonitors();
    void finishJob(const SendJobPtr& job, Outcome<UploadResult> outcome);
    void recordHistory(const HistoryEntry& entry);
    void announceUploadFinished(const SendJob& job, const HistoryEntry& entry);
    void removeJobsWithID(const SendJobPtr& job);

    // ---- Private state and steps of receiving and downloads ----
    // Which lookup is the newest: only its answer may publish. Input that parses to
    // nothing counts as a lookup too.
    uint64_t lookupGeneration_ = 0;
    Task lookupTask_;
    void publishLookup(LookupState state);
    void fetchLookedUpTransfer(uint64_t generation, const QString& transferId);
    void failLookup(uint64_t generation, std::exception_ptr error);
    // What startDownload decided for one job, held for the whole run.
    struct DownloadRun;
    // The 250 ms monitor of a running download. Held here only (the timer chain sees
    // it weakly), so a model that goes away stops its monitors with it.
    struct DownloadMonitor;
    std::map<QString, std::shared_ptr<DownloadMonitor>> downloadMonitors_;  // by transfer id
    void runDownload(const std::shared_ptr<DownloadRun>& run);
    void monitorDownload(const DownloadJobPtr& job);
    void stopDownloadMonitor(const DownloadJobPtr& job);
    void finishDownload(const std::shared_ptr<DownloadRun>& run, Outcome<std::filesystem::path> outcome);
    // startDownload; automatic: started by the inbox, which leaves an item alone that
    // another instance is fetching or has placed, and does not repeat a failure's notice.
    void startDownloadJob(const TransferMeta& meta, std::optional<QString> password, std::optional<bool> unzip,
                          bool notify, bool automatic);
    // By transfer id, the title and body of the last failure notice posted.
    std::map<QString, QString> announcedDownloadFailures_;
    // Runs fn on the main thread, after everything the same worker posted before.
    void postToMain(std::function<void()> fn);
    // The automatic download of a new inbox item, remembered until its job ends (and its
    // placing recorded on the disk by the worker that placed it), so that a quit or a
    // crash does not leave it half done for good, nor a quit fetch it again once its
    // file is in place.
    void startAutoDownload(const TransferMeta& item);
    // Takes up the remembered automatic downloads whose items are still in the inbox
    // and whose files were not placed.
    void resumeUnfinishedAutoDownloads(const std::vector<TransferMeta>& items);
    // resumeUnfinishedAutoDownloads at the first inbox of this run and when the download
    // folder changes.
    void takeUpUnfinishedAutoDownloads();
    bool unfinishedTakenUp_ = false;
    // At start, off the main thread: partial files nothing has written to for long, and
    // the hidden temporaries that an earlier run left in the download folder.
    void removeLeftovers();

    // ---- Private state and steps of history and the account list ----
    // Loads of the account's transfers still out: accountLoading stays true until the
    // last one is back.
    int accountLoads_ = 0;
    void removeTransferEverywhere(const QString& transferId);
    // A history file that did not decode whole (or could not be read) is kept aside
    // before the first save replaces it: what could not be read may still matter.
    bool historyNeedsSetAside_ = false;
    void restoreHistory();
    // The failure of a save last told on standard error: a failure that repeats is
    // told once, until a save works again.
    QString historySaveFailure_;

    // ---- Private state and steps of account, sign-in, inbox, updates, launch ----
    Task signInTask_;
    Clock::CallHandle pollTimer_;
    bool polling_ = false;
    QDateTime lastPoll_;
    // Bumped whenever the token changes (sign-in finished, session ended). A request
    // remembers the value it was sent under; an answer that finds another value was
    // meant for another session and is dropped.
    uint64_t sessionEpoch_ = 0;
    bool isCurrentSession(uint64_t epoch) const { return epoch == sessionEpoch_; }
    void setToken(std::optional<QString> token);
    void setMe(std::optional<MeResponse> me);
    void setSignIn(std::optional<SignInState> state);
    // The account refresh, calling `then` when it is over however it ended (also when
    // its answer was dropped), so that a sign-in can finish its steps after it.
    void refreshMe(std::function<void()> then);
    void keepExpiryAllowed();
    // One device-code sign-in; signInTask_ is its cancel handle.
    struct SignInRun;
    std::shared_ptr<SignInRun> signInRun_;
    void signInStarted(const std::shared_ptr<SignInRun>& run, DeviceLoginStart start);
    void signInLoop(const std::shared_ptr<SignInRun>& run);
    void signInWait(const std::shared_ptr<SignInRun>& run);
    void signInWaitStep(const std::shared_ptr<SignInRun>& run, int64_t leftMs);
    void signInPoll(const std::shared_ptr<SignInRun>& run);
    void signInSucceeded(const DeviceLoginToken& answer);
    // The running inbox poll loop; none while stopped.
    struct PollLoop;
    std::shared_ptr<PollLoop> pollLoop_;
    void stopPolling();
    void pollLoopStep(const std::shared_ptr<PollLoop>& loop);
    // A poll, optionally on behalf of the loop (which may cancel it), calling `then`
    // when it is over unless the loop was cancelled meanwhile.
    void pollInbox(bool force, const std::shared_ptr<PollLoop>& loop, std::function<void()> then);
    void applyInbox(std::vector<TransferMeta> items);
    void saveSeenInbox();
};

}  // namespace fw
