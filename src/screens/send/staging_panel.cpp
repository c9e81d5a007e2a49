#include "screens/send/staging_panel.h"

#include "views/spinner.h"
#include "screens/key_bindings.h"
#include "screens/send/options_form.h"
#include "screens/send/staged_list.h"
#include "screens/send/staged_row_delegate.h"
#include "text/byte_count.h"
#include "transfer/file_names.h"
#include "views/style/brand.h"
#include "views/card.h"
#include "views/content_height_scroll_area.h"
#include "views/drop_zone.h"
#include "views/elided_label.h"
#include "views/icons.h"
#include "views/symbol_label.h"
#include "views/style/view_style.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace fw {

namespace {

constexpr int kPanelSpacing = 16;
constexpr int kPanelPadding = 2;
constexpr int kSendPadding = 10;
constexpr int kLargeControlHeight = 30;

}  // namespace

LineAroundName StagingPanel::summaryLine(const std::optional<SendPlan>& plan, bool planning, qsizetype stagedCount) {
    // The name isolated: a right-to-left name would otherwise turn the line around and take
    // the size into itself.
    if (plan && plan->isZip)
        return {QString::number(plan->items.size()) + QStringLiteral(" files · ") + formatByteCount(plan->size) +
                    QStringLiteral(" · sent as "),
                displayedName(plan->name), QString()};
    if (plan) return {QString(), displayedName(plan->name), QStringLiteral(" · ") + formatByteCount(plan->size)};
    if (planning) return {QStringLiteral("Preparing…"), QString(), QString()};
    return {QString::number(stagedCount) + QStringLiteral(" item(s)"), QString(), QString()};
}

QString StagingPanel::summaryText(const std::optional<SendPlan>& plan, bool planning, qsizetype stagedCount) {
    return summaryLine(plan, planning, stagedCount).text();
}

QString StagingPanel::summaryText() const {
    return summaryText(model_.stagedPlan(), model_.planning(), model_.staged().size());
}

QString StagingPanel::sendButtonText(bool toSelf) {
    return toSelf ? QStringLiteral("Send to My Devices") : QStringLiteral("Send");
}

StagingPanel::StagingPanel(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* panel = new QVBoxLayout(this);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(kPanelSpacing);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(kPanelPadding, kPanelPadding, kPanelPadding, kPanelPadding);
    stack->setSpacing(kPanelSpacing);

    // The items card: header, one row per staged item, "Drop more here".
    auto* items = new Card;
    auto* header = new QHBoxLayout;
    // One line, its name shortened in the middle like the rows' names: a long name never
    // widens the card past the window, and never takes the count or the size with it.
    summary_ = new ElidedLabel;
    setTextStyle(summary_, TextStyle::headline);
    summary_->setTextInteractionFlags(Qt::NoTextInteraction);
    header->addWidget(summary_, 1);
    add_ = new QPushButton(symbolIcon(QStringLiteral("plus")), QStringLiteral("Add…"));
    clear_ = new QPushButton(QStringLiteral("Clear"));
    header->addWidget(add_);
    header->addWidget(clear_);
    items->addLayout(header);
    header_ = header;
    items_ = items;
    // Thousands of files opened at once cost what the rows in view cost.
    list_ = new StagedList(model_);
    items->contentLayout()->addWidget(list_);
    dropZone_ = new DropZone(model_, QStringLiteral("plus.circle"), QStringLiteral("Drop more here"), QString(), true,
                             [this](const QList<QUrl>& urls) { model_.stage(urls, std::nullopt); });
    items->contentLayout()->addWidget(dropZone_);  // as wide as the card
    stack->addWidget(items);

    auto* optionsCard = new Card;
    options_ = new OptionsForm(model_);
    optionsCard->contentLayout()->addWidget(options_);
    stack->addWidget(optionsCard);

    stack->addStretch(1);
    // As tall as its content while the panel has room, so the footer follows the cards;
    // shorter, and scrolling, when it has not, so the footer stays in view.
    auto* scroll = new ContentHeightScrollArea(content, [this] { return itemsPeekHeight(); });
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // A new staging shows its summary while the focus waits for Send on the expiry below
    // it; Tab brings what it reaches into view through the window.
    scroll->setFollowsFocus(false);
    scroll_ = scroll;
    panel->addWidget(scroll_);

    // Why Send is disabled, outside the scrolling part, just over Send: always in view,
    // however far the items and options are scrolled.
    error_ = new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), QString());
    error_->setColor(TextRole::warning);
    error_->setSingleLine(false);  // the whole message, wrapped to the panel's width
    error_->setContentsMargins(kPanelPadding, 0, kPanelPadding, 0);
    panel->addWidget(error_);

    // The footer, outside the scrolling part; its sides line up with the cards'.
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(kPanelPadding, 0, kPanelPadding, kPanelPadding);
    counting_ = new QWidget;
    auto* countingRow = new QHBoxLayout(counting_);
    countingRow->setContentsMargins(0, 0, 0, 0);
    countingRow->addWidget(new Spinner(16));
    auto* countingText = new QLabel(QStringLiteral("Counting files…"));
    setSecondary(countingText);
    countingRow->addWidget(countingText);
    footer->addWidget(counting_);
    footer->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Cancel"));
    cancel_->setMinimumHeight(kLargeControlHeight);
    send_ = new QPushButton(symbolIcon(QStringLiteral("paperplane.fill")), QString());
    makeProminent(send_);
    send_->setMinimumHeight(kLargeControlHeight);
    footer->addWidget(cancel_);
    footer->addWidget(send_);
    panel->addLayout(footer);
    panel->addStretch(1);

    connect(add_, &QPushButton::clicked, this, [this] { model_.chooseFiles(std::nullopt); });
    connect(clear_, &QPushButton::clicked, this, &StagingPanel::clear);
    connect(cancel_, &QPushButton::clicked, this, &StagingPanel::clear);
    connect(send_, &QPushButton::clicked, this, [this] { model_.sendStaged(); });
    bindCancelKey(this, cancel_);
    bindDefaultKey(this, send_);

    QPlainTextEdit* message = options_->messageField();
    connect(message, &QPlainTextEdit::cursorPositionChanged, this, &StagingPanel::keepTypingInView);
    for (QLineEdit* field : {options_->passwordField(), options_->titleField()})
        connect(field, &QLineEdit::textEdited, this, &StagingPanel::keepTypingInView);
    // The message field grows with its text after the text has changed, when the layout
    // runs; the view's range follows, and the cursor is brought back into view then.
    connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this, message] {
        if (message->hasFocus()) keepTypingInView();
    });

    for (auto signal : {&AppModel::stagedChanged, &AppModel::stagedPlanChanged, &AppModel::planningChanged,
                        &AppModel::stagedErrorChanged, &AppModel::optionsChanged})
        connect(&model_, signal, this, &StagingPanel::refresh);
    refresh();
}

void StagingPanel::clear() {
    model_.setStaged({});  // replans: a running build stops, plan and error go
    model_.setOptions(SendOptions{model_.defaultExpiry(), 0, QString(), QString(), QString(), false});
}

void StagingPanel::keepTypingInView() {
    QWidget* content = scroll_->widget();
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !content->isAncestorOf(focus)) return;
    QRect cursor;
    if (auto* text = qobject_cast<QPlainTextEdit*>(focus))
        cursor = QRect(text->viewport()->mapTo(content, text->cursorRect().topLeft()), text->cursorRect().size());
    else if (!qobject_cast<QLineEdit*>(focus))
        return;
    // The whole field when it fits, and its cursor's line in any case. (The scroll area's
    // own ensureWidgetVisible shows only the cursor of a text field.)
    const QRect field(focus->mapTo(content, QPoint(0, 0)), focus->size());
    scroll_->ensureVisible(field.center().x(), field.center().y(), 0, field.height() / 2 + kPanelSpacing);
    if (cursor.isValid())
        scroll_->ensureVisible(cursor.center().x(), cursor.center().y(), 0, cursor.height() / 2 + kPanelPadding);
}

void StagingPanel::scrollToTop() { scroll_->verticalScrollBar()->setValue(0); }

int StagingPanel::itemsPeekHeight() const {
    // The top of the items card down to the end of its first row: however little room the
    // screen leaves the panel, the summary and one staged item show.
    const QMargins card = items_->contentsMargins() + items_->contentLayout()->contentsMargins();
    int height = kPanelPadding + card.top() + header_->sizeHint().height();
    if (list_->count() > 0)
        height += items_->contentLayout()->spacing() + list_->rowPitch() - StagedRowDelegate::kRowGap / 2;
    return height + kPanelPadding + 2 * scroll_->frameWidth();
}

void StagingPanel::refresh() {
    summary_->setFullText(summaryLine(model_.stagedPlan(), model_.planning(), model_.staged().size()));
    const std::optional<QString>& error = model_.stagedError();
    error_->setText(error.value_or(QString()));
    error_->setVisible(error.has_value());
    counting_->setVisible(model_.planning());
    // The label sits inside 10 extra points on each side.
    send_->setText(sendButtonText(model_.options().toSelf));
    send_->setMinimumWidth(send_->sizeHint().width() + 2 * kSendPadding);
    send_->setEnabled(model_.stagedPlan().has_value() && !model_.planning());
}

QToolButton* StagingPanel::removeButton() const { return list_->removeButton(); }

size_t StagingPanel::rowCount() const { return static_cast<size_t>(list_->count()); }

}  // namespace fw
