/*
 * Shows one found transfer with its summary, message, file list and password field as far as they
 * apply, and starts and follows its download. The card keeps its own copy of the transfer's data,
 * while the password, the unzip choice, the folder and the jobs are read from the model and its
 * settings. User edits are written there, and change signals bring the widgets back in step. The
 * static functions decide texts and states from their arguments alone, and the refresh methods
 * apply them once the constructor has built the widgets.
 */
#include "screens/receive/transfer_card.h"

#include "model/app_model.h"
#include "screens/key_bindings.h"
#include "text/byte_count.h"
#include "text/isolated_text.h"
#include "transfer/file_names.h"
#include "views/download_job_view.h"
#include "views/file_icon.h"
#include "views/formatters.h"
#include "views/icons.h"
#include "views/elided_label.h"
#include "views/style/view_style.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>

namespace fw {

namespace {

constexpr int kHeaderSpacing = 14;
constexpr int kTypeIconSize = 48;
constexpr int kTitleSpacing = 3;
constexpr int kFileRowSpacing = 4;
constexpr int kPasswordWidth = 280;
constexpr int kDownloadPadding = 6;
constexpr int kLargeControlHeight = 30;

// A flag that was not given counts as false.
bool isTrue(const std::optional<bool>& flag) { return flag.value_or(false); }

}  // namespace

// Parts without data are left out rather than shown empty: three files with a password and no
// expiry give the size, "3 files" and "password protected". The caller passes the time, so the
// relative expiry follows its clock.
QString TransferCard::summaryLine(const TransferMeta& meta, const QDateTime& now) {
    QStringList parts{formatByteCount(meta.size)};
    if (meta.fileCount && *meta.fileCount >= 2) parts << QString::number(*meta.fileCount) + QStringLiteral(" files");
    // The part is dropped both when there is no expiry and when momentOf yields no moment for it.
    if (const std::optional<QDateTime> expires = meta.expiresAt ? momentOf(*meta.expiresAt) : std::nullopt)
        parts << QStringLiteral("expires ") + formatRelativeTime(*expires, now);
    // The other device chose its own name: cleaned like a file name, and isolated so that
    // neither a control in it nor its script turns the parts after it around.
    if (meta.device && isTrue(meta.toSelf)) parts << QStringLiteral("from ") + isolated(displayedName(*meta.device));
    if (isTrue(meta.hasPassword)) parts << QStringLiteral("password protected");
    return parts.join(QStringLiteral(" · "));
}

// A ZIP shows its list even with a single file in it; a plain transfer needs at least two, as its
// one file is already named in the header.
bool TransferCard::showsFileList(const TransferMeta& meta) {
    return meta.files && (meta.files->size() > 1 || isTrue(meta.isZip));
}

QString TransferCard::fileListTitle(const TransferMeta& meta) {
    // The stated count wins over the length of the list: a count of 500 with 200 entries listed
    // gives "500 files".
    const qint64 count = meta.fileCount ? *meta.fileCount : static_cast<qint64>(meta.files ? meta.files->size() : 0);
    return QString::number(count) + QStringLiteral(" files");
}

bool TransferCard::showsUnzipToggle(const TransferMeta& meta) {
    // The name is compared in lower case, so "Photos.ZIP" gets the toggle even without the flag.
    return isTrue(meta.isZip) || meta.name.toLower().endsWith(QStringLiteral(".zip"));
}

// A running job blocks a second start. A job that is no longer running does not, so the transfer
// can be downloaded again; a protected one also needs a password that is not empty.
bool TransferCard::downloadEnabled(const TransferMeta& meta, const DownloadJobPtr& job, const QString& password) {
    if (job && job->state().isRunning()) return false;
    return !(isTrue(meta.hasPassword) && password.isEmpty());
}

// The parameter is moved into meta_, so the body must read meta_ and not meta.
TransferCard::TransferCard(AppModel& model, TransferMeta meta, QWidget* parent)
    : Card(parent), model_(model), meta_(std::move(meta)) {
    // Header: type icon, name, summary.
    auto* header = new QHBoxLayout;
    header->setSpacing(kHeaderSpacing);
    header->addWidget(new TypeIcon(meta_.name, kTypeIconSize), 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(kTitleSpacing);
    auto* name = new ElidedLabel(displayedName(meta_.name), Qt::ElideMiddle);
    name->setMaximumLines(2);
    name_ = name;
    setTextStyle(name_, TextStyle::title3, QFont::DemiBold);
    titles->addWidget(name_);
    const QDateTime now = model_.platform().clock ? model_.platform().clock->now() : QDateTime::currentDateTimeUtc();
    summary_ = new QLabel(summaryLine(meta_, now));
    summary_->setTextFormat(Qt::PlainText);
    summary_->setWordWrap(true);
    setTextStyle(summary_, TextStyle::callout);
    setSecondary(summary_);
    titles->addWidget(summary_);
    header->addLayout(titles, 1);
    addLayout(header);

    // The sender's message, in typographic quotes.
    if (meta_.message && !meta_.message->isEmpty()) {
        message_ = new QLabel(QStringLiteral("\u201C") + *meta_.message + QStringLiteral("\u201D"));
        // The text comes from the sender; left to detect the format itself, a QLabel could render
        // it as markup instead of showing the characters as written.
        message_->setTextFormat(Qt::PlainText);
        message_->setWordWrap(true);
        message_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        QFont italic = message_->font();
        italic.setItalic(true);
        message_->setFont(italic);
        contentLayout()->addWidget(message_);  // as wide as the card, so it wraps there
    }

    // The files inside, collapsed at first.
    if (showsFileList(meta_)) {
        auto* group = new QWidget;
        auto* groupLayout = new QVBoxLayout(group);
        groupLayout->setContentsMargins(0, 0, 0, 0);
        groupLayout->setSpacing(kFileRowSpacing);
        // A disclosure: an arrow and the label, never drawn pressed (a checkable button
        // would look held down while the list is open).
        filesToggle_ = new QToolButton;
        filesToggle_->setText(fileListTitle(meta_));
        filesToggle_->setAutoRaise(true);
        filesToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        filesToggle_->setArrowType(Qt::RightArrow);
        groupLayout->addWidget(filesToggle_, 0, Qt::AlignLeft);
        filesBox_ = new QWidget;
        // Hidden explicitly, because filesExpanded reads this flag as the state of the list. The
        // box stays empty until it is first opened.
        filesBox_->hide();
        groupLayout->addWidget(filesBox_);
        contentLayout()->addWidget(group);
        connect(filesToggle_, &QToolButton::clicked, this, [this] { setFilesExpanded(!filesExpanded()); });
    }

    // The password of a protected transfer; Return downloads whatever the button says.
    if (isTrue(meta_.hasPassword)) {
        password_ = new QLineEdit;
        password_->setEchoMode(QLineEdit::Password);
        password_->setPlaceholderText(QStringLiteral("Password"));
        password_->setAccessibleName(QStringLiteral("Password"));
        password_->setMaximumWidth(kPasswordWidth);
        // The model keeps the password, so a newly built card starts with what was entered before.
        password_->setText(model_.receivePassword());
        onReturnKey(password_, [this] { download(); });
        connect(password_, &QLineEdit::textEdited, this, [this](const QString& text) { model_.setReceivePassword(text); });
        connect(&model_, &AppModel::receivePasswordChanged, this, [this] {
            // The user's own typing comes back here too; writing only a differing text keeps the
            // cursor where it is.
            if (password_->text() != model_.receivePassword()) password_->setText(model_.receivePassword());
            refreshDownloadButton();
        });
        auto* passwordRow = new QHBoxLayout;
        passwordRow->addWidget(password_, 1);
        passwordRow->addStretch(0);
        addLayout(passwordRow);
    }

    // The download of this transfer, once there is one.
    jobSlot_ = new QWidget;
    auto* jobLayout = new QVBoxLayout(jobSlot_);
    jobLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout()->addWidget(jobSlot_);

    // Footer: unzip choice, destination, Download.
    auto* footer = new QHBoxLayout;
    if (showsUnzipToggle(meta_)) {
        unzip_ = new QCheckBox(QStringLiteral("Unzip after download"));
        // Set before the connection is made, so that showing the stored choice does not write it
        // back.
        unzip_->setChecked(unzipChoice());
        connect(unzip_, &QCheckBox::toggled, this,
                [this](bool on) { model_.settings().setValue(QLatin1String(keys::unzipAfterDownload), on); });
        footer->addWidget(unzip_);
    }
    footer->addStretch(1);
    savesTo_ = new QLabel;
    savesTo_->setTextFormat(Qt::PlainText);
    setTextStyle(savesTo_, TextStyle::caption);
    setSecondary(savesTo_);
    footer->addWidget(savesTo_);
    download_ = new QPushButton(symbolIcon(QStringLiteral("arrow.down.circle.fill")), QStringLiteral("Download"));
    makeProminent(download_);
    download_->setMinimumHeight(kLargeControlHeight);
    download_->setMinimumWidth(download_->sizeHint().width() + 2 * kDownloadPadding);
    footer->addWidget(download_);
    addLayout(footer);

    connect(download_, &QPushButton::clicked, this, &TransferCard::download);
    // The card is the scope, so Return works through this binding only while the card is shown and
    // the button enabled. Once refreshLookup hides an old card, its button is no longer
    // considered, even before the card is deleted.
    bindDefaultKey(this, download_);
    connect(&model_, &AppModel::downloadsChanged, this, &TransferCard::refreshJob);
    connect(&model_.settings(), &Settings::changed, this, [this](const QString& key) {
        if (key == QLatin1String(keys::downloadFolder)) refreshSavesTo();
        // setChecked emits toggled only on a real change. When a click's own write is reported
        // here, the box already has that state and the round ends.
        if (key == QLatin1String(keys::unzipAfterDownload) && unzip_) unzip_->setChecked(unzipChoice());
    });
    refreshSavesTo();
    // Needs jobSlot_ and download_ to exist, and also gives the button its first enabled state.
    refreshJob();
}

// Read from the settings and not from the box, which exists only when showsUnzipToggle holds.
bool TransferCard::unzipChoice() const { return model_.settings().boolValue(QLatin1String(keys::unzipAfterDownload)); }

// The password is taken from the model because password_ is null for a transfer without one. The
// request is put together at each start, so it carries the latest password and unzip choice.
TransferCard::DownloadRequest TransferCard::downloadRequest() const {
    // The password goes along always (the model ignores it for an open transfer), and the
    // card always decides about unzipping; the model unzips only a ZIP.
    return {meta_, model_.receivePassword(), unzipChoice(), false};
}

void TransferCard::download() {
    const DownloadRequest request = downloadRequest();
    model_.startDownload(request.meta, request.password, request.unzip, request.notify);
}

// isHidden tells whether the box itself was hidden, so an open list counts as expanded even while
// the card is not on screen. Without a file list the answer is false.
bool TransferCard::filesExpanded() const { return filesToggle_ && !filesBox_->isHidden(); }

// May be called only when the card has a file list, since both pointers are null otherwise.
void TransferCard::setFilesExpanded(bool expanded) {
    filesToggle_->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    // The layout marks the rows as built: the first opening makes them, later ones show the same
    // rows again.
    if (expanded && !filesBox_->layout()) buildFileRows();
    filesBox_->setVisible(expanded);
}

// Runs once per card, as a widget takes only one layout. meta_.files is set here, because
// showsFileList required it before filesBox_ was made.
void TransferCard::buildFileRows() {
    auto* rows = new QVBoxLayout(filesBox_);
    rows->setContentsMargins(0, kFileRowSpacing, 0, 0);
    rows->setSpacing(kFileRowSpacing);
    const std::vector<FileEntry>& files = *meta_.files;
    const size_t shown = std::min(files.size(), static_cast<size_t>(kFileRowsShown));
    for (size_t i = 0; i < shown; ++i) {
        auto* row = new QHBoxLayout;
        auto* name = new ElidedLabel(displayedName(files[i].name), Qt::ElideMiddle);
        // fileRowNames finds the name labels by this object name, which keeps the other labels
        // out.
        name->setObjectName(QStringLiteral("fileName"));
        setTextStyle(name, TextStyle::callout);
        auto* size = new QLabel(formatByteCount(files[i].size));
        setTextStyle(size, TextStyle::callout);
        size->setFont(withMonospacedDigits(size->font()));
        setSecondary(size);
        row->addWidget(name, 1);
        row->addWidget(size);
        // Adding the row's layout makes its labels children of filesBox_, where fileRowNames
        // searches.
        rows->addLayout(row);
    }
    // With five files more than kFileRowsShown the last line reads "… and 5 more".
    if (files.size() > shown) {
        moreFiles_ = new QLabel(QStringLiteral("… and ") + QString::number(files.size() - shown) +
                                QStringLiteral(" more"));
        setTextStyle(moreFiles_, TextStyle::callout);
        setSecondary(moreFiles_);
        rows->addWidget(moreFiles_);
    }
}

// Empty until the list has been opened once, since the rows do not exist before. The full names
// are returned, also where a label shows them elided.
QStringList TransferCard::fileRowNames() const {
    QStringList names;
    if (!filesBox_) return names;
    for (const ElidedLabel* label : filesBox_->findChildren<ElidedLabel*>(QStringLiteral("fileName")))
        names << label->fullText();
    return names;
}

// Runs on every change of the model's downloads, so the view is kept as long as this transfer's
// job is the same object. A new job for the same id gets a new view.
void TransferCard::refreshJob() {
    const DownloadJobPtr job = model_.download(meta_.id);
    if (!jobView_ || jobView_->job() != job) {
        if (jobView_) {
            jobView_->hide();
            jobView_->deleteLater();
            jobView_ = nullptr;
        }
        // Without this the earlier job would go on triggering the button's refresh. On the first
        // call the connection is empty and nothing happens.
        disconnect(jobConnection_);
        if (job) {
            jobView_ = new DownloadJobView(model_, job);
            jobSlot_->layout()->addWidget(jobView_);
            jobView_->show();
            // downloadsChanged leads to refreshJob; this connection follows changes within the
            // job, so the button can become enabled again when it stops running.
            jobConnection_ = connect(job.get(), &DownloadJob::changed, this, &TransferCard::refreshDownloadButton);
        }
    }
    // A hidden slot takes no space or spacing in the card.
    jobSlot_->setVisible(job != nullptr);
    refreshDownloadButton();
}

void TransferCard::refreshDownloadButton() {
    download_->setEnabled(downloadEnabled(meta_, model_.download(meta_.id), model_.receivePassword()));
}

void TransferCard::refreshSavesTo() {
    const std::filesystem::path folder = model_.settings().downloadFolder();
    QString name = QString::fromStdString(folder.filename().string());
    // A path with a trailing slash has an empty filename: "/data/in/" gives "", its parent path is
    // "/data/in", and the label then shows "in".
    if (name.isEmpty()) name = QString::fromStdString(folder.parent_path().filename().string());
    savesTo_->setText(QStringLiteral("Saves to ") + name);
}

}  // namespace fw
