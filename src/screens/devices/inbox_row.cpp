/*
 * Shows one received transfer as a row and keeps it in step with the model. The constructor builds
 * the widgets with empty labels, and refresh() fills them from item_, both there and whenever
 * setItem() brings a new record. The row keeps no download state beyond its view: followDownload()
 * looks the job up by the item's id and swaps button and view accordingly. The caption is also
 * redone on each show, since its age goes stale.
 */
#include "screens/devices/inbox_row.h"

#include "model/app_model.h"
#include "transfer/file_names.h"
#include "views/download_job_view.h"
#include "views/elided_label.h"
#include "views/file_icon.h"
#include "views/formatters.h"
#include "views/style/view_style.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace fw {

InboxRow::InboxRow(AppModel& model, TransferMeta item, QWidget* parent)
    : QWidget(parent), model_(model), item_(std::move(item)) {
    root_ = new QVBoxLayout(this);
    root_->setContentsMargins(8, 4, 8, 4);
    root_->setSpacing(6);

    auto* line = new QHBoxLayout;
    line->setSpacing(10);
    icon_ = new TypeIcon(item_.name, 30, this);
    line->addWidget(icon_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = new ElidedLabel({}, Qt::ElideMiddle, this);
    texts->addWidget(title_);
    // Plain text: the device's name is the other device's to choose, never markup.
    caption_ = new ElidedLabel({}, Qt::ElideMiddle, this);
    setTextStyle(caption_, TextStyle::caption);
    setSecondary(caption_);
    texts->addWidget(caption_);
    line->addLayout(texts, 1);

    download_ = new QPushButton("Download", this);
    // The click only asks the model; the row itself changes in followDownload().
    connect(download_, &QPushButton::clicked, this,
            [this] { model_.startDownload(item_, std::nullopt, std::nullopt, false); });
    line->addWidget(download_);
    link_ = new QToolButton(this);
    makeIconButton(link_, "link", "Copy link");
    connect(link_, &QToolButton::clicked, this, [this] { model_.platform().clipboard->copyText(item_.shareURL()); });
    line->addWidget(link_);
    root_->addLayout(line);

    // The signal is for downloads in general, so each row looks up its own item again.
    connect(&model_, &AppModel::downloadsChanged, this, &InboxRow::followDownload);
    connect(&model_.settings(), &Settings::changed, this, [this](const QString& key) {
        if (key == QLatin1String(keys::downloadFolder)) refresh();
    });
    // Last, because refresh() uses every widget made above.
    refresh();
}

void InboxRow::setItem(TransferMeta item) {
    item_ = std::move(item);
    refresh();
}

QString InboxRow::caption(const TransferMeta& item, const QDateTime& now) { return captionLine(item, now).text(); }

LineAroundName InboxRow::captionLine(const TransferMeta& item, const QDateTime& now) {
    QStringList parts{formatByteCount(item.size)};
    // An item without a date, or with one momentOf() can't turn into a moment, gets no age.
    if (const std::optional<QDateTime> created = item.createdAt ? momentOf(*item.createdAt) : std::nullopt)
        parts << formatTimeAgo(*created, now);
    const QString rest = parts.join(QStringLiteral(" · "));
    // Cleaned like a file name, and isolated so that a right-to-left name keeps the size
    // and the age after it.
    if (item.device) return {QStringLiteral("from "), displayedName(*item.device), QStringLiteral(" · ") + rest};
    // The empty name tells showCaption() that there is no part to shorten by itself.
    return {rest, QString(), QString()};
}

QString InboxRow::shownTitle() const { return title_->fullText(); }
QString InboxRow::captionText() const { return caption_->fullText(); }

void InboxRow::showCaption() {
    // Only the device's name is shortened when the caption is wider than the row.
    const LineAroundName line = captionLine(item_, model_.platform().clock->now());
    if (line.name.isEmpty())
        caption_->setFullText(line.text());
    else
        caption_->setFullText(line);
}

// isHidden() rather than isVisible(): a button in a row not yet on screen still counts as present.
QPushButton* InboxRow::downloadButton() const { return download_->isHidden() ? nullptr : download_; }

void InboxRow::refresh() {
    icon_->setName(item_.name);
    const QString title = displayedName(item_.title.value_or(item_.name));
    title_->setFullText(title);
    // Every row has these two buttons: a screen reader tells them apart by the item.
    download_->setAccessibleName(QStringLiteral("Download ") + title);
    link_->setAccessibleName(QStringLiteral("Copy link to ") + title);
    showCaption();

    // A record that doesn't say whether it has a password counts as having none.
    const bool locked = item_.hasPassword.value_or(false);
    download_->setEnabled(!locked);
    if (locked) {
        download_->setToolTip(QStringLiteral("Password protected — use Receive"));
    } else {
        // cleanPath() drops a trailing slash, after which fileName() would be empty:
        // "/data/Downloads/" gives "Downloads".
        const QString folder = QString::fromStdString(model_.settings().downloadFolder().string());
        download_->setToolTip("Download to " + QFileInfo(QDir::cleanPath(folder)).fileName());
    }
    followDownload();
}

void InboxRow::followDownload() {
    const DownloadJobPtr job = model_.download(item_.id);
    download_->setVisible(!job);
    // Jobs are compared by identity, so a new job for the same item, or an item with another id,
    // gets a fresh view.
    if (jobView_ && (!job || jobView_->job() != job)) {
        root_->removeWidget(jobView_);
        // Deleted later, as this may run while the view is still handling an event; the pointer is
        // cleared at once so that the next step can make a new view.
        jobView_->deleteLater();
        jobView_ = nullptr;
    }
    if (job && !jobView_) {
        jobView_ = new DownloadJobView(model_, job, this);
        root_->addWidget(jobView_);
    }
}

void InboxRow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Ages are told relative to the moment the row is drawn.
    showCaption();
}

}  // namespace fw
