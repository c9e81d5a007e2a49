/*
 * Shows the state of one send job and offers the actions that fit it. The constructor picks a
 * layout from the job's state and rebuild() fills body_ with that layout's widgets; from then on
 * SendJob::changed drives the view. A change that keeps the layout goes to updateInPlace(), which
 * writes to whichever of bar_, progressText_ and progressLine_ the current layout has made. A
 * change of layout drops the whole body and builds another. Clicks go out to the job (cancel), the
 * model (retry, dismiss) or the clipboard, and the view itself changes only when the job reports
 * back.
 */
#include "views/send_job_view.h"

#include "model/app_model.h"
#include "text/isolated_text.h"
#include "transfer/file_names.h"
#include "views/style/brand.h"
#include "views/card.h"
#include "views/elided_label.h"
#include "views/file_icon.h"
#include "views/formatters.h"
#include "views/icons.h"
#include "views/progress_line.h"
#include "views/result_card.h"
#include "views/symbol_label.h"
#include "views/view_inspect.h"
#include "views/style/view_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace fw {

namespace {

// No colour: the secondary text colour of the appearance shown.
QLabel* symbolOnly(const QString& symbol, std::optional<TextRole> color, QWidget* parent) {
    // The symbol is drawn as high as a line of body text, and the label is fixed to that square so
    // that the row around it can't stretch it.
    auto* label = new QLabel(parent);
    const int size = QFontMetrics(styleFont(TextStyle::body)).height();
    setSymbolPixmap(label, symbol, size, color);
    label->setFixedSize(size, size);
    return label;
}

QPushButton* smallButton(const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    // In a dialog a push button is auto-default unless told otherwise, and Enter could then press
    // it.
    button->setAutoDefault(false);
    button->setFont(styleFont(TextStyle::callout));
    return button;
}

}  // namespace

double SendJobView::fraction(const SendJob& job) { return progressFraction(job.sent(), job.plan.size); }

QString SendJobView::progressText(const SendJob& job) {
    // Rounded down, so that 100% appears only once the fraction reaches 1: 1,999 of 2,000 bytes is
    // 99.95 and shows as 99%.
    const auto percent = static_cast<int64_t>(std::floor(fraction(job) * 100));
    QString text = QStringLiteral("%1% · ").arg(percent) + formatByteCount(job.sent()) + QStringLiteral(" of ") +
                   formatByteCount(job.plan.size);
    // Without a measured speed the line ends after the sizes instead of showing a rate of zero.
    if (job.speed() > 0) text += QStringLiteral(" · ") + formatRate(job.speed());
    return text;
}

QString SendJobView::subtitle(const SendJob& job) {
    QString text = formatByteCount(job.plan.size);
    if (job.plan.isZip)
        text += QStringLiteral(" · %1 files, zipped while uploading").arg(static_cast<qlonglong>(job.plan.items.size()));
    if (job.options.toSelf) text += QStringLiteral(" · to my devices");
    return text;
}

SendJobView::Layout SendJobView::layoutFor(const SendJob& job) {
    switch (job.state().kind) {
    case SendJobState::Kind::done: return Layout::done;
    case SendJobState::Kind::failed: return Layout::failed;
    case SendJobState::Kind::cancelled: return Layout::cancelled;
    // Preparing and finishing land here with the upload itself: they share the running widgets and
    // differ only in the label that updateInPlace() gives the progress line.
    default: return Layout::running;
    }
}

// The job must not be null: it is read at once for the first layout. The parameter has been moved
// from by then, so layoutFor() reads the member, which works because job_ is declared before
// layout_ and is therefore initialised first.
SendJobView::SendJobView(AppModel& model, SendJobPtr job, bool compact, QWidget* parent)
    : QWidget(parent), model_(model), job_(std::move(job)), compact_(compact), layout_(layoutFor(*job_)) {
    // Must exist before rebuild(), which adds each new body to this layout.
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    rebuild();
    // With this as the context object the connection ends with the view, so a job that outlives it
    // can't call into a destroyed widget.
    connect(job_.get(), &SendJob::changed, this, [this] {
        // layout_ has to be stored before rebuild(), which chooses the builder by it. Going from
        // preparing to uploading keeps Layout::running and so keeps the widgets, with their focus
        // and any press in progress.
        if (layoutFor(*job_) != layout_) {
            layout_ = layoutFor(*job_);
            rebuild();
        } else {
            updateInPlace();
        }
    });
}

SendJobView::~SendJobView() = default;

// Replaces the body with one for layout_. The builders set only the pointers their own layout
// uses, so all four are cleared first; otherwise updateInPlace() would write to widgets of the old
// body.
void SendJobView::rebuild() {
    bar_ = nullptr;
    progressText_ = nullptr;
    progressLine_ = nullptr;
    resultCard_ = nullptr;
    if (body_) {
        // Deletion waits for the event loop because the change may come from a click on a button
        // inside this very body, such as Cancel. Hiding it now takes it out of the layout, so the
        // old and new bodies don't share the space meanwhile.
        body_->hide();
        body_->deleteLater();
    }
    body_ = new QWidget(this);
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (compact_) {
        if (layout_ == Layout::running)
            buildCompactRunning(column);
        else
            buildCompactFinished(column);
    } else {
        switch (layout_) {
        case Layout::running: buildFullRunning(column); break;
        case Layout::failed: buildFullFailed(column); break;
        case Layout::cancelled: buildFullCancelled(column); break;
        case Layout::done: buildFullDone(column); break;
        }
    }
    // The cast holds because the constructor installed a QVBoxLayout and nothing here replaces it.
    static_cast<QVBoxLayout*>(layout())->addWidget(body_);
    // The running builders leave the bar and the texts empty; this fills them before the first
    // progress tick.
    updateInPlace();
}

// Safe to call in any layout: a pointer that is null belongs to another layout and is skipped.
void SendJobView::updateInPlace() {
    if (bar_) {
        // Thousandths, matching the bar's range of 0 to 1000: 0.4256 becomes 425. Many ticks give
        // the same value or text as before, and those leave the widget alone.
        const int value = static_cast<int>(std::floor(fraction(*job_) * 1000));
        if (bar_->value() != value) bar_->setValue(value);
    }
    if (progressText_) {
        const QString text = progressText(*job_);
        if (progressText_->text() != text) progressText_->setText(text);
    }
    if (progressLine_) {
        // Stays empty while bytes are being sent, so a label is passed only for the two phases
        // named below.
        std::optional<QString> label;
        if (job_->state().kind == SendJobState::Kind::preparing) label = QStringLiteral("Preparing…");
        if (job_->state().kind == SendJobState::Kind::finishing) label = QStringLiteral("Finishing…");
        progressLine_->setValues({fraction(*job_), job_->sent(), job_->plan.size, job_->speed(), job_->eta(), label});
    }
}

// Builds the name with its cancel button, the bar and the figures. It sets bar_ and progressText_
// but not progressLine_, which belongs to the full card.
void SendJobView::buildCompactRunning(QVBoxLayout* root) {
    root->setSpacing(4);
    auto* header = new QHBoxLayout;
    auto* name = new ElidedLabel(displayedName(job_->plan.name), Qt::ElideMiddle, body_);
    name->setFont(styleFont(TextStyle::body));
    auto* cancel = new QToolButton(body_);
    makeIconButton(cancel, QStringLiteral("xmark.circle.fill"), QStringLiteral("Cancel"), 14);
    // Rows stand in a list: a screen reader tells their buttons apart by the job's name.
    cancel->setAccessibleName(QStringLiteral("Cancel ") + displayedName(job_->plan.name));
    connect(cancel, &QToolButton::clicked, this, [this] { job_->cancel(); });
    header->addWidget(name, 1);
    header->addWidget(cancel);
    root->addLayout(header);

    bar_ = new QProgressBar(body_);
    // The upper end must stay equal to the factor in updateInPlace().
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(6);
    bar_->setAccessibleName(displayedName(job_->plan.name));
    root->addWidget(bar_);

    progressText_ = makeLabel({}, TextStyle::caption2, body_);
    // Digits of equal width keep the line from shifting as the figures change.
    progressText_->setFont(withMonospacedDigits(styleFont(TextStyle::caption2)));
    setSecondary(progressText_);
    root->addWidget(progressText_);
}

// Serves the three ended states with one row: the switch picks symbol, colour, detail, button
// title and action, and the code after it is common to all.
void SendJobView::buildCompactFinished(QVBoxLayout* root) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    QString symbol, detail, buttonTitle;
    std::optional<TextRole> color;
    std::function<void()> action;
    switch (layout_) {
    case Layout::failed:
        symbol = QStringLiteral("exclamationmark.triangle.fill");
        color = TextRole::warning;
        detail = job_->state().message;
        buttonTitle = QStringLiteral("Retry");
        action = [this] { model_.retryJob(job_); };
        break;
    case Layout::cancelled:
        symbol = QStringLiteral("xmark.circle");
        detail = QStringLiteral("Cancelled");
        buttonTitle = QStringLiteral("Clear");
        action = [this] { model_.dismissJob(job_); };
        break;
    // Only done can arrive here, since rebuild() sends running to the other builder. The entry is
    // optional, so it is checked before its code is read.
    default:
        symbol = QStringLiteral("checkmark.circle.fill");
        color = TextRole::brand;
        detail = QStringLiteral("Code ") + groupedCode(job_->state().entry ? job_->state().entry->code : QString());
        buttonTitle = QStringLiteral("Copy link");
        action = [this] { copyLink(); };
        break;
    }
    row->addWidget(symbolOnly(symbol, color, body_), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* name = new ElidedLabel(displayedName(job_->plan.name), Qt::ElideMiddle, body_);
    name->setFont(styleFont(TextStyle::body));
    auto* detailLabel = new ElidedLabel(detail, Qt::ElideRight, body_);
    detailLabel->setFont(styleFont(TextStyle::caption));
    setSecondary(detailLabel);
    texts->addWidget(name);
    texts->addWidget(detailLabel);
    row->addLayout(texts, 1);
    auto* button = smallButton(buttonTitle, body_);
    const QString shownName = displayedName(job_->plan.name);
    // Several rows may hold the same button title, so the spoken name adds the file: "Retry
    // notes.txt", but "Copy link to notes.txt".
    button->setAccessibleName(layout_ == Layout::done ? QStringLiteral("Copy link to ") + shownName
                                                      : buttonTitle + QLatin1Char(' ') + shownName);
    // Captures the action by value, because the local variable is gone by the time of a click.
    connect(button, &QPushButton::clicked, this, [action] { action(); });
    row->addWidget(button, 0, Qt::AlignVCenter);
    root->addLayout(row);
}

// Here progressLine_ is the only widget that ticks update. The subtitle is written once, from the
// plan and options.
void SendJobView::buildFullRunning(QVBoxLayout* root) {
    auto* card = new Card(body_);
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new TypeIcon(job_->plan.name, 40, card));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new ElidedLabel(displayedName(job_->plan.name), Qt::ElideMiddle, card);
    name->setFont(styleFont(TextStyle::headline));
    auto* sub = makeLabel(subtitle(*job_), TextStyle::callout, card);
    setSecondary(sub);
    texts->addWidget(name);
    texts->addWidget(sub);
    // The stretch gives spare width to the texts, so a long name is elided in the middle and
    // Cancel keeps its size.
    header->addLayout(texts, 1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), card);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, [this] { job_->cancel(); });
    header->addWidget(cancel, 0, Qt::AlignVCenter);
    card->addLayout(header);
    progressLine_ = new ProgressLine(card);
    card->contentLayout()->addWidget(progressLine_);
    root->addWidget(card);
}

// The message is read from the state once, as the card is built. Both buttons go through the
// model, unlike Cancel, which speaks to the job directly.
void SendJobView::buildFullFailed(QVBoxLayout* root) {
    auto* card = new Card(body_);
    auto* title = new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"),
                                  QStringLiteral("Couldn't send ") + isolated(displayedName(job_->plan.name)), card);
    title->setTextStyle(TextStyle::headline);
    title->setColor(TextRole::warning);
    title->setSingleLine(false);
    auto* message = makeLabel(job_->state().message, TextStyle::body, card);
    message->setWordWrap(true);
    // Selectable by mouse and keyboard, so the user can copy the error text.
    message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setSecondary(message);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Close"), card);
    close->setAutoDefault(false);
    auto* again = new QPushButton(QStringLiteral("Try Again"), card);
    makeProminent(again);
    connect(close, &QPushButton::clicked, this, [this] { model_.dismissJob(job_); });
    connect(again, &QPushButton::clicked, this, [this] { model_.retryJob(job_); });
    buttons->addWidget(close);
    buttons->addWidget(again);
    card->contentLayout()->addWidget(title);
    card->contentLayout()->addWidget(message);
    card->addLayout(buttons);
    root->addWidget(card);
}

// Offers no retry, only Close, which dismisses the job just as "Clear" does in the compact row.
void SendJobView::buildFullCancelled(QVBoxLayout* root) {
    auto* card = new Card(body_);
    auto* title = new SymbolLabel(QStringLiteral("xmark.circle"), QStringLiteral("Cancelled"), card);
    title->setTextStyle(TextStyle::headline);
    auto* name = new ElidedLabel(displayedName(job_->plan.name), Qt::ElideMiddle, card);
    setSecondary(name);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Close"), card);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, [this] { model_.dismissJob(job_); });
    buttons->addWidget(close);
    card->contentLayout()->addWidget(title);
    card->contentLayout()->addWidget(name);
    card->addLayout(buttons);
    root->addWidget(card);
}

// The card takes a HistoryEntry by reference, so a done job without one gets a default-constructed
// entry. Passing the dismiss action is what makes the card show "Send More". Its parent is body_,
// so it goes away with the body, and rebuild() clears resultCard_ to match.
void SendJobView::buildFullDone(QVBoxLayout* root) {
    const HistoryEntry entry = job_->state().entry.value_or(HistoryEntry{});
    resultCard_ = new ResultCard(model_, entry, [this] { model_.dismissJob(job_); }, body_);
    root->addWidget(resultCard_);
}

// Used by the compact row only; the full layout leaves copying to ResultCard. Without an entry the
// clipboard is left as it was.
void SendJobView::copyLink() {
    if (const auto& entry = job_->state().entry) model_.platform().clipboard->copyText(entry->url);
}

// These three look inside body_ rather than the whole view, which leaves out an old body still
// waiting to be deleted.
QStringList SendJobView::texts() const { return body_ ? shownTexts(body_) : QStringList{}; }
QStringList SendJobView::buttonTitles() const { return body_ ? shownButtonTitles(body_) : QStringList{}; }
QAbstractButton* SendJobView::button(const QString& titleOrTooltip) const {
    return body_ ? findShownButton(body_, titleOrTooltip) : nullptr;
}

}  // namespace fw
