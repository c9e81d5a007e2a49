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
#include "transfer/send_plan.h"
#include "transfer/uploader.h"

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
#include <optional>
#include <vector>

namespace fw {

// The limits that apply to one transfer.
struct TransferLimits {
    int64_t maxBytes = 0;
    std::vector<int64_t> expiries;  // ascending
    bool operator==(const TransferLimits&) const = default;
};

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
    // The limit sentence for a plan of this size, or none when it may be sent.
    std::optional<QString> limitMessage(int64_t size, bool toSelf) const;

    // ---- Launch, windows, opened URLs ----
    void start();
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
    // (send workflow: add members here)

    // ---- Private state and steps of receiving and downloads ----
    uint64_t lookupGeneration_ = 0;
    // (receive workflow: add members here)

    // ---- Private state and steps of history and the account list ----
    // (history workflow: add members here)

    // ---- Private state and steps of account, sign-in, inbox, updates, launch ----
    Task signInTask_;
    Clock::CallHandle pollTimer_;
    bool polling_ = false;
    QDateTime lastPoll_;
    // (account workflow: add members here)
};

}  // namespace fw
