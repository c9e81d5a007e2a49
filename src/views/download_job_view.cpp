/*
 * Shows one download job as a single row that is replaced whenever the job moves to a stage with a
 * different layout. The job's changed signal drives everything: the handler compares the layout of
 * the new kind with the one on show, then either builds a fresh body or only feeds new numbers to
 * the progress line. The body widget owns what a stage shows, so swapping it swaps the whole row.
 * Button handlers read the job again when clicked, and the lookup methods search the current body
 * alone.
 */
#include "views/download_job_view.h"

#include "model/app_model.h"
#include "platform/file_opener.h"
#include "views/style/brand.h"
#include "views/elided_label.h"
#include "views/icons.h"
#include "views/progress_line.h"
#include "views/spinner.h"
#include "views/symbol_label.h"
#include "views/view_inspect.h"
#include "views/style/view_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>

namespace fw {

namespace {

using Kind = DownloadJobState::Kind;

// Without the chopping, "/home/a/Trip/" would have "/home/a/Trip" as its parent and an empty file
// name. Chopped to "/home/a/Trip", it gives the parent "/home/a" and the name "Trip". The size
// check leaves a bare "/" as it is.
std::filesystem::path savedPath(const QUrl& url) {
    QString path = url.toLocalFile();
    // A folder's URL may end in a slash; its own name is the last real component.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    return std::filesystem::path(path.toStdString());
}

// starting and downloading share one layout; the rest have their own.
int layoutOf(Kind kind) { return kind == Kind::starting ? static_cast<int>(Kind::downloading) : static_cast<int>(kind); }

QPushButton* plainButton(const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setAutoDefault(false);
    padSides(button);
    return button;
}

}  // namespace

// For "/home/a/Downloads/Trip/" the result is "Downloads". An item directly under the root gives
// an empty string, since the root path has no file name.
QString DownloadJobView::savedFolderName(const QUrl& saved) {
    return QString::fromStdString(savedPath(saved).parent_path().filename().string());
}

// The parameter job has been moved from by the time shownKind_ is set, so the kind is read through
// job_. That relies on job_ being declared before shownKind_ in the class.
DownloadJobView::DownloadJobView(AppModel& model, DownloadJobPtr job, QWidget* parent)
    : QWidget(parent), model_(model), job_(std::move(job)), shownKind_(job_->state().kind) {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    rebuild();
    // Going from starting to downloading counts as the same layout, so the progress line and the
    // cancel button survive that step. Going on to unzipping differs and rebuilds. Passing this as
    // the context ends the connection with the view, although the job may live longer.
    connect(job_.get(), &DownloadJob::changed, this, [this] {
        if (layoutOf(job_->state().kind) != layoutOf(shownKind_)) {
            shownKind_ = job_->state().kind;
            rebuild();
        } else {
            shownKind_ = job_->state().kind;
            updateInPlace();
        }
    });
}

DownloadJobView::~DownloadJobView() = default;

void DownloadJobView::rebuild() {
    // The old progress line belongs to the old body, so the pointer is cleared before that body
    // goes. It stays null for the stages that have no progress line.
    progressLine_ = nullptr;
    if (body_) {
        body_->hide();
        // Deleted later, not here: a rebuild can run inside a click on one of this body's own
        // buttons, if cancelling the job emits changed before it returns. Hiding it first takes it
        // out of the layout and off the screen at once.
        body_->deleteLater();
    }
    body_ = new QWidget(this);
    auto* row = new QHBoxLayout(body_);
    row->setContentsMargins(0, 0, 0, 0);
    const DownloadJobState& state = job_->state();
    switch (state.kind) {
    case Kind::starting:
    case Kind::downloading: {
        row->setSpacing(10);
        progressLine_ = new ProgressLine(body_);
        auto* cancel = new QToolButton(body_);
        makeIconButton(cancel, QStringLiteral("xmark.circle.fill"), QStringLiteral("Cancel"), 16);
        connect(cancel, &QToolButton::clicked, this, [this] { job_->cancel(); });
        row->addWidget(progressLine_, 1);
        row->addWidget(cancel, 0, Qt::AlignVCenter);
        break;
    }
    case Kind::unzipping: {
        row->addWidget(new Spinner(14, body_));
        auto* text = makeLabel(QStringLiteral("Unzipping…"), TextStyle::body, body_);
        setSecondary(text);
        row->addWidget(text);
        row->addStretch(1);
        break;
    }
    case Kind::done: {
        row->setSpacing(8);
        // One line, shortened at the end: a long folder name gives way to the buttons
        // instead of widening the row.
        auto* symbol = new QLabel(body_);
        auto* saved = new ElidedLabel(QStringLiteral("Saved to ") + savedFolderName(state.savedURL), Qt::ElideRight,
                                      body_);
        const int size = qRound(QFontMetricsF(saved->font()).height() * 0.95);
        setBrandSymbolPixmap(symbol, QStringLiteral("checkmark.circle.fill"), size);
        symbol->setFixedSize(size, QFontMetrics(saved->font()).height());
        setTextColor(saved, TextRole::brand);
        row->addWidget(symbol, 0, Qt::AlignVCenter);
        // The stretch gives the text all the width the symbol and the buttons leave over.
        row->addWidget(saved, 1);
        auto* look = plainButton(QStringLiteral("Preview"), body_);
        auto* open = plainButton(QStringLiteral("Open"), body_);
        auto* reveal = plainButton(QStringLiteral("Show in Folder"), body_);
        reveal->setToolTip(QStringLiteral("Show in the file manager"));
        connect(look, &QPushButton::clicked, this, [this] { model_.setPreviewURL(job_->state().savedURL); });
        connect(open, &QPushButton::clicked, this, &DownloadJobView::open);
        connect(reveal, &QPushButton::clicked, this,
                [this] { revealInFileManager(savedPath(job_->state().savedURL)); });
        row->addWidget(look);
        row->addWidget(open);
        row->addWidget(reveal);
        break;
    }
    case Kind::failed: {
        auto* failed = new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), state.message, body_);
        failed->setColor(TextRole::warning);
        failed->setSingleLine(false);
        row->addWidget(failed, 1);
        row->addStretch(0);
        break;
    }
    case Kind::cancelled: {
        auto* cancelled = new SymbolLabel(QStringLiteral("xmark.circle"), QStringLiteral("Download cancelled"), body_);
        cancelled->setSecondary(true);
        row->addWidget(cancelled);
        row->addStretch(1);
        break;
    }
    }
    // The cast holds because the constructor installs the vertical layout before its first call to
    // rebuild.
    static_cast<QVBoxLayout*>(layout())->addWidget(body_);
    // A new progress line has no values yet, so they are set now instead of at the job's next
    // change.
    updateInPlace();
}

void DownloadJobView::updateInPlace() {
    // A null progress line means the current stage has nothing that changes in place.
    if (!progressLine_) return;
    // The label stays unset except while starting, so the progress line gets a fixed text for that
    // stage only.
    std::optional<QString> label;
    if (job_->state().kind == Kind::starting) label = QStringLiteral("Starting…");
    progressLine_->setValues(
        {progressFraction(job_->received(), job_->size), job_->received(), job_->size, job_->speed(), job_->eta(), label});
}

void DownloadJobView::open() {
    // A received file that could run (a script, a desktop entry, an executable bit) is
    // revealed in its folder instead: opening it would start it.
    openReceivedItem(savedPath(job_->state().savedURL));
}

// These three look only inside body_, so a replaced body still waiting for its deletion is not
// counted.
QStringList DownloadJobView::texts() const { return body_ ? shownTexts(body_) : QStringList{}; }
QStringList DownloadJobView::buttonTitles() const { return body_ ? shownButtonTitles(body_) : QStringList{}; }
QAbstractButton* DownloadJobView::button(const QString& titleOrTooltip) const {
    return body_ ? findShownButton(body_, titleOrTooltip) : nullptr;
}

}  // namespace fw
