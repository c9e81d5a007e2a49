#pragma once
// A transfer that a Receive lookup found: its type icon, name and summary, the sender's
// message, the files inside it, a password field when it is protected, its download, and
// the footer with "Unzip after download", the destination folder and "Download".

#include "model/jobs.h"
#include "service/records.h"
#include "views/card.h"

#include <QDateTime>
#include <QString>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace fw {

class AppModel;
class DownloadJobView;

class TransferCard : public Card {
    Q_OBJECT
public:
    // The unzip choice is the setting "unzipAfterDownload": the toggle writes it.
    TransferCard(AppModel& model, TransferMeta meta, QWidget* parent = nullptr);

    const TransferMeta& meta() const { return meta_; }

    // The header's second line: size, file count, expiry, sending device, protection,
    // joined with " · ".
    static QString summaryLine(const TransferMeta& meta, const QDateTime& now);
    // The file list shows for a list of more than one entry, or for any list of a ZIP.
    static bool showsFileList(const TransferMeta& meta);
    // "N files": the service's count when it sent one, else the list's length.
    static QString fileListTitle(const TransferMeta& meta);
    // The unzip toggle shows for a ZIP, or a name ending ".zip" in any case.
    static bool showsUnzipToggle(const TransferMeta& meta);
    // Download is disabled while this transfer's job runs, and for a protected transfer
    // while no password is typed.
    static bool downloadEnabled(const TransferMeta& meta, const DownloadJobPtr& job, const QString& password);
    static constexpr int kFileRowsShown = 200;

    // What Download hands to the model: the transfer, the typed password (always, also
    // empty), the unzip choice (always: the card decides) and no notification.
    struct DownloadRequest {
        TransferMeta meta;
        std::optional<QString> password;
        std::optional<bool> unzip;
        bool notify = false;
        bool operator==(const DownloadRequest&) const = default;
    };
    DownloadRequest downloadRequest() const;
    // Hands that request to the model (Download, and Return in the password field, which
    // the button's disabled rule does not stop).
    void download();

    QLabel* nameLabel() const { return name_; }
    QLabel* summaryLabel() const { return summary_; }
    QLabel* messageLabel() const { return message_; }     // null without a message
    QToolButton* filesToggle() const { return filesToggle_; }  // null without a list
    bool filesExpanded() const;
    // The rows of the expanded list (names), and the "… and N more" line (null when none).
    QStringList fileRowNames() const;
    QLabel* moreFilesLabel() const { return moreFiles_; }
    QLineEdit* passwordField() const { return password_; }  // null unless protected
    DownloadJobView* jobView() const { return jobView_; }
    QCheckBox* unzipToggle() const { return unzip_; }  // null when not offered
    QLabel* savesToLabel() const { return savesTo_; }
    QPushButton* downloadButton() const { return download_; }

private:
    void setFilesExpanded(bool expanded);
    void buildFileRows();
    void refreshJob();
    void refreshDownloadButton();
    void refreshSavesTo();
    bool unzipChoice() const;

    AppModel& model_;
    TransferMeta meta_;
    QLabel* name_;
    QLabel* summary_;
    QLabel* message_ = nullptr;
    QToolButton* filesToggle_ = nullptr;
    QWidget* filesBox_ = nullptr;
    QLabel* moreFiles_ = nullptr;
    QLineEdit* password_ = nullptr;
    QWidget* jobSlot_;
    DownloadJobView* jobView_ = nullptr;
    QMetaObject::Connection jobConnection_;
    QCheckBox* unzip_ = nullptr;
    QLabel* savesTo_;
    QPushButton* download_;
};

}  // namespace fw
