#include "screens/send/send_view.h"

#include "model/app_model.h"
#include "screens/send/options_form.h"
#include "screens/send/staged_list.h"
#include "screens/send/staging_panel.h"
#include "text/byte_count.h"
#include "views/content_height_scroll_area.h"
#include "views/drop_zone.h"
#include "views/icons.h"
#include "views/page_scroll_area.h"
#include "views/result_card.h"
#include "views/send_job_view.h"
#include "views/style/view_style.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QComboBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace fw {

namespace {

constexpr int kScreenPadding = 24;
constexpr int kScreenSpacing = 16;
constexpr int kJobPadding = 2;
constexpr int kOthersPadding = 14;
constexpr int kOthersSpacing = 10;
constexpr double kOthersRadius = 14;
constexpr double kOthersFill = 0.04;
constexpr int kActionSpacing = 10;
constexpr int kLargeControlHeight = 30;

// The height "Other transfers" keeps on a short screen: its heading and first row, so
// that the face above keeps what it needs (the staged items, the reason Send is disabled,
// Send).
int othersLeastHeight(const OtherTransfersSection* section) {
    const QVBoxLayout* rows = section->rowsLayout();
    const QMargins margins = rows->contentsMargins();
    int height = margins.top() + margins.bottom();
    for (int i = 0; i < rows->count() && i < 2; ++i) {  // the heading and the first row
        if (i > 0) height += rows->spacing();
        if (const QLayoutItem* item = rows->itemAt(i); item->widget()) height += item->widget()->sizeHint().height();
    }
    return height;
}

}  // namespace

OtherTransfersSection::OtherTransfersSection(QWidget* parent) : QWidget(parent) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(kOthersPadding, kOthersPadding, kOthersPadding, kOthersPadding);
    layout_->setSpacing(kOthersSpacing);
    auto* heading = new QLabel(QStringLiteral("Other transfers"));
    setTextStyle(heading, TextStyle::caption, QFont::DemiBold);
    setSecondary(heading);
    layout_->addWidget(heading);
}

void OtherTransfersSection::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kOthersRadius, kOthersRadius);
    painter.fillPath(path, primaryAt(palette(), kOthersFill));
}

std::vector<SendJobPtr> SendView::otherTransfers(const std::vector<SendJobPtr>& jobs,
                                                 const std::optional<QUuid>& focused) {
    std::vector<SendJobPtr> kept;
    for (const SendJobPtr& job : jobs) {
        if (kept.size() == kOtherTransfersShown) break;
        if (focused && job->id == *focused) continue;
        if (job->state().isRunning() || job->origin != SendJob::Origin::window) kept.push_back(job);
    }
    return kept;
}

QString SendView::limitsText(bool signedIn, int64_t maxBytes) {
    if (!signedIn)
        return QStringLiteral("Up to 500 MB without an account, 2 GB free with one. Folders are zipped while uploading.");
    return QStringLiteral("Up to ") + formatByteCount(maxBytes) +
           QStringLiteral(" per transfer. Folders are zipped while uploading.");
}

SendView::SendView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(kScreenPadding, kScreenPadding, kScreenPadding, kScreenPadding);
    stack->setSpacing(kScreenSpacing);

    auto* content = new QWidget;
    faces_ = new QStackedLayout(content);

    jobScroll_ = pageScrollArea();
    faces_->addWidget(jobScroll_);

    staging_ = new StagingPanel(model_);
    faces_->addWidget(staging_);

    // On a short window (a small screen at a large scale) the zone scrolls rather than
    // pressing its symbol, words and buttons into one another.
    QScrollArea* emptyScroll = pageScrollArea();
    emptyFace_ = emptyScroll;
    auto* emptyContent = new QWidget;
    auto* emptyLayout = new QVBoxLayout(emptyContent);
    emptyLayout->setContentsMargins(0, 0, 0, 0);
    dropZone_ = new DropZone(model_, QStringLiteral("paperplane.circle.fill"), QStringLiteral("Drop files or folders here"),
                             QString(), false, [this](const QList<QUrl>& urls) { model_.stage(urls, std::nullopt); });
    auto* actions = new QWidget;
    auto* actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(kActionSpacing);
    choose_ = new QPushButton(symbolIcon(QStringLiteral("folder")), QStringLiteral("Choose Files…"));
    makeProminent(choose_);
    pasteButton_ = new QPushButton(symbolIcon(QStringLiteral("doc.on.clipboard")), QStringLiteral("Paste"));
    for (QPushButton* button : {choose_, pasteButton_}) {
        button->setMinimumHeight(kLargeControlHeight);
        actionRow->addWidget(button);
    }
    dropZone_->addAction(actions);
    emptyLayout->addWidget(dropZone_);
    emptyScroll->setWidget(emptyContent);
    faces_->addWidget(emptyFace_);
    stack->addWidget(content, 1);

    others_ = new OtherTransfersSection;
    otherRows_ = std::make_unique<KeyedRowList<SendJobView>>(others_->rowsLayout(), 1);
    // It takes its full height while the screen has room and gives it up first when it
    // has not, scrolling then.
    othersScroll_ = new ContentHeightScrollArea(others_, [this] { return othersLeastHeight(others_); });
    stack->addWidget(othersScroll_);

    connect(choose_, &QPushButton::clicked, this, [this] { model_.chooseFiles(std::nullopt); });
    connect(pasteButton_, &QPushButton::clicked, this, [this] { model_.pasteFiles(); });

    for (auto signal : {&AppModel::focusedJobIDChanged, &AppModel::stagedChanged, &AppModel::tokenChanged,
                        &AppModel::meChanged})
        connect(&model_, signal, this, &SendView::refresh);
    // After the face has followed the staging.
    connect(&model_, &AppModel::stagedChanged, this, [this] {
        // Rows removed by keys: the user goes on from the row they are on.
        if (editingStagedRows()) return;
        placeFocusAfterChange(focusOnThisScreen());
    });
    // Send enabled once its plan is there (the panel has followed the plan by now).
    for (auto signal : {&AppModel::planningChanged, &AppModel::stagedPlanChanged})
        connect(&model_, signal, this, [this] {
            if (!holdingForSend_) return;
            // Once the user has moved the focus on, it is theirs.
            if (window()->focusWidget() != holdingForSend_) {
                holdingForSend_ = nullptr;
                return;
            }
            QPushButton* send = staging_->sendButton();
            if (!send->isEnabled() || !send->isVisible()) return;
            holdingForSend_ = nullptr;
            send->setFocus(Qt::OtherFocusReason);
        });
    staging_->optionsForm()->expiryPicker()->installEventFilter(this);
    connect(&model_, &AppModel::jobsChanged, this, [this] {
        watchJobs();
        refresh();
    });
    watchJobs();
    refresh();
}

SendView::~SendView() {
    for (const auto& connection : jobConnections_) disconnect(connection);
}

void SendView::watchJobs() {
    // A listed job's state decides whether it stays listed; its ticks only update its row.
    for (const auto& connection : jobConnections_) disconnect(connection);
    jobConnections_.clear();
    for (const SendJobPtr& job : model_.jobs())
        jobConnections_.push_back(connect(job.get(), &SendJob::changed, this, &SendView::refreshOthers));
}

void SendView::refresh() {
    refreshFace();
    refreshOthers();
}

bool SendView::editingStagedRows() const {
    const QWidget* focus = window()->focusWidget();
    return face_ == Face::staging && focus && focus->isVisible() &&
           (focus == staging_->stagedList() || focus == staging_->removeButton());
}

bool SendView::focusOnThisScreen() const {
    const QWidget* focus = window()->focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

void SendView::placeFocusAfterChange(bool onThisScreen) {
    // The staging changes by a button, a dialog, a drop or another start, never by typing
    // in a field. The window may be behind a dialog still: the focus it is given back
    // when it is active again is the one set here.
    if (!onThisScreen) return;
    QWidget* home = focusHome();
    if (!home) return;
    // Set here, not by the focus arriving: behind a dialog it arrives only once the window
    // is active again, and then as a return to the window.
    holdingForSend_ = standingInForSend(home) ? home : nullptr;
    home->setFocus(Qt::OtherFocusReason);
}

bool SendView::standingInForSend(const QWidget* widget) const {
    return face_ == Face::staging && widget == staging_->optionsForm()->expiryPicker() &&
           !staging_->sendButton()->isEnabled();
}

QWidget* SendView::firstControlIn(QWidget* widget) {
    for (QWidget* w = widget->nextInFocusChain(); w && w != widget; w = w->nextInFocusChain())
        if (widget->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() &&
            w->isVisibleTo(widget))
            return w;
    return nullptr;
}

QWidget* SendView::focusHome() const {
    switch (face_) {
    case Face::staging:
        if (staging_->sendButton()->isEnabled()) return staging_->sendButton();
        return staging_->optionsForm()->expiryPicker();
    case Face::focusedJob:
        if (!focusedView_) return nullptr;
        if (ResultCard* card = focusedView_->resultCard()) return card->firstControl();
        return firstControlIn(focusedView_);
    case Face::empty: return choose_;
    }
    return nullptr;
}

void SendView::refreshFace() {
    const Face before = face_;
    const bool focusWasHere = focusOnThisScreen();
    const SendJobPtr focused = model_.focusedJob();
    if (focused) {
        face_ = Face::focusedJob;
        if (!focusedView_ || focusedView_->job() != focused) {
            auto* holder = new QWidget;
            holder->setAutoFillBackground(false);
            auto* layout = new QVBoxLayout(holder);
            layout->setContentsMargins(kJobPadding, kJobPadding, kJobPadding, kJobPadding);
            focusedView_ = new SendJobView(model_, focused, false);
            layout->addWidget(focusedView_);
            layout->addStretch(1);
            // The old view may be the sender of the action that moved the focus ("Send More",
            // "Try Again"): it goes once control is back in the event loop.
            if (QWidget* old = jobScroll_->takeWidget()) old->deleteLater();
            jobScroll_->setWidget(holder);
        }
        faces_->setCurrentWidget(jobScroll_);
    } else {
        if (focusedView_) {
            focusedView_ = nullptr;
            if (QWidget* old = jobScroll_->takeWidget()) old->deleteLater();
        }
        face_ = model_.staged().isEmpty() ? Face::empty : Face::staging;
        // The panel is kept between stagings; a new one starts at its summary, not where
        // the last one was left.
        if (face_ == Face::staging && before != Face::staging) staging_->scrollToTop();
        faces_->setCurrentWidget(face_ == Face::staging ? static_cast<QWidget*>(staging_) : emptyFace_);
    }
    dropZone_->setSubtitle(limitsText(model_.isSignedIn(), model_.limits().maxBytes));
    // The page shown gives the focus to what it guesses (the first control made after the
    // old one, or the page itself): the face's home instead.
    if (face_ != before) placeFocusAfterChange(focusWasHere);
}

void SendView::refreshOthers() {
    const std::vector<SendJobPtr> shown = otherTransfers(model_.jobs(), model_.focusedJobID());
    std::vector<QString> ids;
    ids.reserve(shown.size());
    for (const SendJobPtr& job : shown) ids.push_back(job->id.toString());
    otherRows_->reconcile(
        ids,
        [this, &shown](size_t i) {
            auto* row = new SendJobView(model_, shown[i], true);
            row->installEventFilter(this);
            return row;
        },
        [](SendJobView*, size_t) {});
    othersScroll_->setVisible(!shown.empty());
}

std::vector<SendJobView*> SendView::otherTransferRows() const {
    std::vector<SendJobView*> rows;
    for (size_t i = 0; i < otherRows_->size(); ++i) rows.push_back(otherRows_->at(i));
    return rows;
}

bool SendView::eventFilter(QObject* watched, QEvent* event) {
    // The window put the focus on the stand-in (a dialog closed, the focused control went):
    // it goes on to Send once Send can take it, as when this screen puts it there.
    if (auto* picker = staging_->optionsForm()->expiryPicker();
        watched == picker && event->type() == QEvent::FocusIn &&
        static_cast<QFocusEvent*>(event)->reason() == Qt::OtherFocusReason && standingInForSend(picker))
        holdingForSend_ = picker;
    // A click anywhere on a row that its own buttons did not take.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* row = qobject_cast<SendJobView*>(watched);
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (row && row->isCompact() && mouse->button() == Qt::LeftButton &&
            row->rect().contains(mouse->position().toPoint())) {
            tapOtherTransfer(row->job());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SendView::tapOtherTransfer(const SendJobPtr& job) {
    if (job && job->state().kind == SendJobState::Kind::done) model_.setFocusedJobID(job->id);
}

void SendView::paste() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data) return;
    QPointer<SendView> self(this);
    loadFileURLs(data, [self](QList<QUrl> urls) {
        if (self && !urls.isEmpty()) self->model_.stage(urls, std::nullopt);
    });
}

}  // namespace fw
