#pragma once
// One item of the My devices inbox: its type icon, title (else name) and caption, the
// Download button while no download of it exists, the copy-link button, and the download's
// view under the row once there is one. The row never grows wider than its list: a long
// title or device's name is shortened instead.

#include "service/records.h"
#include "text/isolated_text.h"

#include <QWidget>

class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace fw {

class AppModel;
class DownloadJobView;
class ElidedLabel;
class TypeIcon;

class InboxRow : public QWidget {
    Q_OBJECT
public:
    InboxRow(AppModel& model, TransferMeta item, QWidget* parent = nullptr);

    void setItem(TransferMeta item);
    const TransferMeta& item() const { return item_; }

    // "from <device>", the size, the age; the parts present joined with " · ".
    static QString caption(const TransferMeta& item, const QDateTime& now);
    // The same line around the device's name (none without a device).
    static LineAroundName captionLine(const TransferMeta& item, const QDateTime& now);

    QString shownTitle() const;
    // The whole caption; its label draws it with the device's name shortened when the row
    // is too narrow.
    QString captionText() const;
    // Null while a download of the item exists (the button is then absent).
    QPushButton* downloadButton() const;
    QToolButton* linkButton() const { return link_; }
    DownloadJobView* jobView() const { return jobView_; }

    // Brings the texts, the button and the job view up to date.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void followDownload();
    void showCaption();

    AppModel& model_;
    TransferMeta item_;
    TypeIcon* icon_;
    ElidedLabel* title_;
    ElidedLabel* caption_;
    QPushButton* download_;
    QToolButton* link_;
    QVBoxLayout* root_;
    DownloadJobView* jobView_ = nullptr;
};

}  // namespace fw
