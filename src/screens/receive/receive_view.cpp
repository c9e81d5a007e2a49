/*
 * Shows a code field with a "Find" button and, below them, the state of the model's lookup. Typed
 * text goes from the field into the AppModel, and Return or "Find" asks the model to look it up;
 * the outcome comes back through the model's signals, which refreshInput and refreshLookup turn
 * into widgets. The model holds both the input and the lookup, so the constructor ends by calling
 * both refreshers to show what is already there. CodeField paints its own fill, frame and focused
 * placeholder around the standard line edit.
 */
#include "screens/receive/receive_view.h"

#include "model/app_model.h"
#include "views/page_scroll_area.h"
#include "views/spinner.h"
#include "screens/key_bindings.h"
#include "screens/receive/transfer_card.h"
#include "service/base_url.h"
#include "views/style/focus_ring.h"
#include "views/style/brand.h"
#include "views/icons.h"
#include "views/symbol_label.h"
#include "views/style/view_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QVBoxLayout>

namespace fw {

namespace {

constexpr int kMaxColumnWidth = 680;
constexpr int kPadding = 24;
constexpr int kSpacing = 20;
constexpr int kHeaderSpacing = 10;
constexpr int kHeaderTopSpace = 12;
constexpr int kSymbolSize = 48;
constexpr int kCodeRowWidth = 460;
constexpr int kCodeRowSpacing = 10;
constexpr int kFieldFontSize = 26;
constexpr int kFieldPaddingV = 10;
constexpr int kFieldPaddingH = 14;
constexpr double kFieldRadius = 14;
constexpr double kFieldFill = 0.05;
constexpr double kFieldIdleBorder = 0.12;
constexpr int kFindPadding = 12;
constexpr int kLargeControlHeight = 30;
constexpr int kSpinnerSize = 24;

}  // namespace

CodeField::CodeField(QWidget* parent) : QLineEdit(parent) {
    setFrame(false);
    setFont(systemFontOfSize(kFieldFontSize, QFont::DemiBold));
    setAlignment(Qt::AlignCenter);
    setTextMargins(kFieldPaddingH, kFieldPaddingV, kFieldPaddingH, kFieldPaddingV);
    setPlaceholderText(QStringLiteral("123 456"));
    setAccessibleName(QStringLiteral("Code or link"));
    // paintEvent draws the focus frame itself, so the native macOS focus ring is turned off.
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setProperty(kDrawsOwnFocusProperty, true);
    // The field draws its own fill; the style's base colour would hide it.
    QPalette transparent = palette();
    transparent.setColor(QPalette::Base, Qt::transparent);
    setPalette(transparent);
}

double CodeField::borderWidth() const { return hasFocus() ? 2.0 : 1.0; }

QColor CodeField::borderColor() const {
    return hasFocus() ? brandGreen() : primaryAt(palette(), kFieldIdleBorder);
}

void CodeField::paintEvent(QPaintEvent* event) {
    {
        // This painter must end before QLineEdit::paintEvent opens its own on the same widget,
        // hence the inner block. Fill and frame come first so that the text lies over them.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double width = borderWidth();
        // The frame is stroked on the inside edge of the rounded shape.
        const QRectF shape = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), kFieldRadius, kFieldRadius);
        painter.fillPath(path, primaryAt(palette(), kFieldFill));
        painter.setPen(QPen(borderColor(), width));
        // A pen is centred on its path, so half its width comes off the rectangle and the radius.
        // With focus the width is 2: the path lies 1 inside with radius 13, and the outer edge of
        // the stroke meets the fill's edge at radius 14.
        painter.drawRoundedRect(shape, kFieldRadius - width / 2, kFieldRadius - width / 2);
    }
    QLineEdit::paintEvent(event);
    // A centred line edit hides its placeholder while it has the focus, and this field
    // always has it: the hint is drawn here then, where the line edit would draw it.
    if (!hasFocus() || !text().isEmpty() || placeholderText().isEmpty()) return;
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    const QRect contents =
        style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).marginsRemoved(textMargins());
    const QFontMetrics metrics(font());
    constexpr int kLineEditSideMargin = 2;  // QLineEdit's own inset of its text line
    const QRect line(contents.x() + kLineEditSideMargin, contents.y() + (contents.height() - metrics.height() + 1) / 2,
                     contents.width() - 2 * kLineEditSideMargin, metrics.height());
    QPainter painter(this);
    painter.setPen(palette().placeholderText().color());
    painter.drawText(line, Qt::AlignCenter, metrics.elidedText(placeholderText(), Qt::ElideRight, line.width()));
}

void CodeField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // The frame's width and colour and the hand-drawn placeholder depend on the focus, so a focus
    // change needs a repaint.
    update();
}

void CodeField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    update();
}

// A loading lookup disables "Find" whatever the input is. Otherwise the first character that is
// not a space or tab decides: " 1" enables it, while " \t" and an empty string do not.
bool ReceiveView::findEnabled(const QString& input, const LookupState& lookup) {
    if (lookup.kind == LookupState::Kind::loading) return false;
    // Only spaces and tabs count as blank: a line break is input like any other.
    for (QChar c : input)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t')) return true;
    return false;
}

QString ReceiveView::hintText() {
    return QStringLiteral("Type the 6-digit code or paste a ") + serviceHost() + QStringLiteral(" link.");
}

ReceiveView::ReceiveView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QScrollArea* scroll = pageScrollArea();
    outer->addWidget(scroll);

    // The padded column, at most 680 wide, centred in the whole width.
    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    auto* centring = new QHBoxLayout(page);
    centring->setContentsMargins(0, 0, 0, 0);
    auto* column = new QWidget;
    column->setMaximumWidth(kMaxColumnWidth);
    // The layout centres a widget that may not grow to the full width: a page 1000 wide leaves 160
    // on each side of the column, and 632 remain inside its padding.
    centring->addWidget(column);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    stack->setSpacing(kSpacing);

    auto* header = new QVBoxLayout;
    header->setSpacing(kHeaderSpacing);
    header->setContentsMargins(0, kHeaderTopSpace, 0, 0);
    auto* symbol = new QLabel;
    setBrandSymbolPixmap(symbol, QStringLiteral("arrow.down.circle.fill"), kSymbolSize);
    symbol->setAlignment(Qt::AlignCenter);
    header->addWidget(symbol);
    auto* title = new QLabel(QStringLiteral("Receive a file"));
    setTextStyle(title, TextStyle::title2, QFont::DemiBold);
    title->setAlignment(Qt::AlignCenter);
    header->addWidget(title);
    auto* hint = new QLabel(hintText());
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignCenter);
    setSecondary(hint);
    header->addWidget(hint);
    stack->addLayout(header);

    auto* codeRow = new QWidget;
    codeRow->setMaximumWidth(kCodeRowWidth);
    auto* codeLayout = new QHBoxLayout(codeRow);
    codeLayout->setContentsMargins(0, 0, 0, 0);
    codeLayout->setSpacing(kCodeRowSpacing);
    field_ = new CodeField;
    codeLayout->addWidget(field_, 1);
    find_ = new QPushButton(QStringLiteral("Find"));
    makeProminent(find_);
    find_->setMinimumHeight(kLargeControlHeight);
    // The hint is read once the text is set, and the padding counts for both sides: a hint of 60
    // gives at least 84.
    find_->setMinimumWidth(find_->sizeHint().width() + 2 * kFindPadding);
    codeLayout->addWidget(find_);
    stack->addWidget(codeRow, 0, Qt::AlignHCenter);

    // Stays empty while the lookup is idle. It stands above the stretch, so whatever refreshLookup
    // puts in it appears right below the code row.
    result_ = new QVBoxLayout;
    result_->setContentsMargins(0, 0, 0, 0);
    stack->addLayout(result_);
    stack->addStretch(1);
    scroll->setWidget(page);

    // Return in the field always looks up, also when "Find" is disabled.
    onReturnKey(field_, [this] { startLookup(); });
    connect(find_, &QPushButton::clicked, this, &ReceiveView::startLookup);
    // textEdited is emitted for the user's edits but not for setText, so the text that
    // refreshInput writes does not travel back to the model.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) { model_.setReceiveInput(text); });
    connect(&model_, &AppModel::receiveInputChanged, this, &ReceiveView::refreshInput);
    connect(&model_, &AppModel::lookupChanged, this, &ReceiveView::refreshLookup);
    // The signals report later changes only; these calls show the state the model has now.
    refreshInput();
    refreshLookup();
}

ReceiveView::~ReceiveView() = default;

// No text is passed along: the model already has the input through setReceiveInput.
void ReceiveView::startLookup() { model_.findTransfer(); }

void ReceiveView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Every time the screen appears the code field takes the keyboard focus.
    field_->setFocus(Qt::OtherFocusReason);
}

void ReceiveView::refreshInput() {
    // Typing comes back here through the model. Setting the same text again would move the cursor
    // to the end, so the field is written only when it differs.
    if (field_->text() != model_.receiveInput()) field_->setText(model_.receiveInput());
    refreshFind();
}

// Depends on both the input and the lookup, so both refreshers call it.
void ReceiveView::refreshFind() { find_->setEnabled(findEnabled(model_.receiveInput(), model_.lookup())); }

void ReceiveView::refreshLookup() {
    refreshFind();
    const LookupState& lookup = model_.lookup();
    // lookupShown_ lets the first call through even when the lookup equals the default-constructed
    // shown_.
    if (lookupShown_ && lookup == shown_) return;  // a new card only for a new lookup
    lookupShown_ = true;
    shown_ = lookup;
    for (QWidget* old : {spinner_, static_cast<QWidget*>(failure_), static_cast<QWidget*>(card_)}) {
        if (!old) continue;
        // Deletion waits for the event loop, so the old widget is hidden at once; a hidden widget
        // takes no space beside the new one.
        old->hide();
        old->deleteLater();  // may be the sender of what changed the lookup
    }
    // Cleared before the switch, so that at most one of the three is set afterwards and the
    // accessors return null for the others.
    spinner_ = nullptr;
    failure_ = nullptr;
    card_ = nullptr;
    switch (lookup.kind) {
    case LookupState::Kind::idle:
        break;
    case LookupState::Kind::loading:
        spinner_ = new Spinner(kSpinnerSize);
        result_->addWidget(spinner_, 0, Qt::AlignHCenter);
        // Shown after addWidget has given it a parent, since show() on a widget without one opens
        // a window of its own.
        spinner_->show();
        break;
    case LookupState::Kind::failed:
        failure_ = new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), lookup.message);
        failure_->setColor(TextRole::warning);
        result_->addWidget(failure_, 0, Qt::AlignHCenter);
        failure_->show();
        break;
    case LookupState::Kind::found:
        // A found lookup must carry its meta, which is dereferenced unchecked here. The card takes
        // it by value, so it does not depend on the model's lookup staying as it is.
        card_ = new TransferCard(model_, *lookup.meta);
        result_->addWidget(card_);
        card_->show();
        break;
    }
}

}  // namespace fw
