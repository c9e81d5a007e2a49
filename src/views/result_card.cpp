#include "views/result_card.h"

#include "model/app_model.h"
#include "service/site_links.h"
#include "transfer/file_names.h"
#include "views/style/brand.h"
#include "views/divider.h"
#include "views/elided_label.h"
#include "views/formatters.h"
#include "views/icons.h"
#include "views/qr_code_view.h"
#include "views/share_button.h"
#include "views/symbol_label.h"
#include "views/style/view_style.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace fw {

namespace {

// The link as a URL, or none when the text is not one (Share then offers nothing and
// Open does nothing).
std::optional<QUrl> linkURL(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) return std::nullopt;
    return url;
}

}  // namespace

ResultCard::ResultCard(AppModel& model, const HistoryEntry& entry, std::function<void()> onDone, QWidget* parent)
    : Card(parent), model_(model), entry_(entry), onDone_(std::move(onDone)) {
    top_ = new QBoxLayout(QBoxLayout::LeftToRight);
    QBoxLayout* top = top_;
    top->setSpacing(kColumnSpacing);

    // The details column.
    auto* details = new QVBoxLayout;
    details->setSpacing(10);
    status_ = new SymbolLabel(QStringLiteral("checkmark.circle.fill"), statusText(), this);
    status_->setTextStyle(TextStyle::headline);
    status_->setColor(TextRole::brand);
    status_->setSingleLine(true);

    // At most two lines, shortened in the middle (a long name keeps its extension).
    auto* name = new ElidedLabel(displayedName(entry.name), Qt::ElideMiddle, this);
    name->setFont(styleFont(TextStyle::title3, QFont::DemiBold));
    name->setMaximumLines(2);

    details_ = makeLabel({}, TextStyle::callout, this);
    setSecondary(details_);
    details_->setText(detailsText());

    code_ = new QLabel(groupedCode(entry.code), this);
    code_->setTextFormat(Qt::PlainText);
    code_->setFont(withMonospacedDigits(systemFontOfSize(56, QFont::Bold)));
    setTextColor(code_, TextRole::brand);
    code_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    code_->setContentsMargins(0, 4, 0, 0);
    code_->setAccessibleName(QStringLiteral("Code ") + entry.code);

    auto* link = new ElidedLabel(entry.url, Qt::ElideMiddle, this);
    link->setFont(monospacedFont(styleFont(TextStyle::body)));
    link->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    buttons_ = new QGridLayout;
    buttons_->setHorizontalSpacing(kButtonSpacing);
    buttons_->setVerticalSpacing(kButtonSpacing);
    buttons_->setContentsMargins(0, 4, 0, 0);
    copyLink_ = new QPushButton(this);
    makeProminent(copyLink_);
    copyLink_->setToolTip(QStringLiteral("Copy link (Ctrl+Shift+C)"));
    // The code and link are text, no Tab stops: the first control says them.
    copyLink_->setAccessibleDescription(statusText() + QStringLiteral(": ") + displayedName(entry.name) +
                                        QStringLiteral(", code ") + groupedCode(entry.code) +
                                        QStringLiteral(", link ") + entry.url);
    copyCode_ = new QPushButton(this);
    copyCode_->setAutoDefault(false);
    const auto url = linkURL(entry.url);
    share_ = new ShareButton(model_, url ? QList<QUrl>{*url} : QList<QUrl>{}, QStringLiteral("Share…"), this);
    open_ = new QPushButton(primarySymbolIcon(QStringLiteral("safari")), QStringLiteral("Open"), this);
    open_->setAutoDefault(false);
    for (QPushButton* button : {copyLink_, copyCode_, static_cast<QPushButton*>(share_), open_})
        button->setMinimumHeight(30);  // large controls
    arrangeButtons(false);
    connect(copyLink_, &QPushButton::clicked, this, [this] { copy(entry_.url, QStringLiteral("link")); });
    connect(copyCode_, &QPushButton::clicked, this, [this] { copy(entry_.code, QStringLiteral("code")); });
    connect(open_, &QPushButton::clicked, this, [this] {
        if (linkURL(entry_.url)) model_.platform().urlOpener->open(entry_.url);
    });
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] { copy(entry_.url, QStringLiteral("link")); });

    details->addWidget(status_);
    details->addWidget(name);
    details->addWidget(details_);
    details->addWidget(code_);
    details->addWidget(link);
    details->addLayout(buttons_);
    // Top-aligned beside a taller QR column. (An alignment on the layout itself would
    // size it by its width-independent hint and squeeze a name that wraps.)
    details->addStretch(1);
    top->addLayout(details, 1);

    // The QR column.
    auto* qrColumn = new QVBoxLayout;
    qrColumn->setSpacing(6);
    qrColumn->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    qr_ = new QRCodeView(entry.url, 150, this);
    scan_ = makeLabel(QStringLiteral("Scan to download"), TextStyle::caption, this);
    setSecondary(scan_);
    qrColumn->addWidget(qr_, 0, Qt::AlignHCenter);
    qrColumn->addWidget(scan_, 0, Qt::AlignHCenter);
    top->addLayout(qrColumn);
    contentLayout()->addLayout(top);

    if (onDone_) {
        contentLayout()->addWidget(new Divider(this));
        auto* footer = new QHBoxLayout;
        auto* hint = makeLabel(QStringLiteral("Receivers can open the link or type the code at ") +
                                   QUrl(siteBaseURL()).host() + QStringLiteral("."),
                               TextStyle::caption, this);
        hint->setWordWrap(true);
        setSecondary(hint);
        sendMore_ = new QPushButton(QStringLiteral("Send More"), this);
        sendMore_->setAutoDefault(false);
        connect(sendMore_, &QPushButton::clicked, this, [this] {
            // The action may delete this card (the job it shows goes away).
            auto done = onDone_;
            done();
        });
        footer->addWidget(hint, 1);
        footer->addWidget(sendMore_);
        contentLayout()->addLayout(footer);
    }
    refreshButtons();
    // "Copied" takes the room of the title it replaces: the buttons beside it stay put.
    reserveWidthFor(copyLink_, {QStringLiteral("Copy link"), QStringLiteral("Copied")});
    reserveWidthFor(copyCode_, {QStringLiteral("Copy code"), QStringLiteral("Copied")});
}

QWidget* ResultCard::firstControl() const { return copyLink_; }

void ResultCard::arrangeButtons(bool twoRows) {
    const std::array<QWidget*, 4> order{copyLink_, copyCode_, share_, open_};
    for (QWidget* button : order) buttons_->removeWidget(button);
    for (size_t i = 0; i < order.size(); ++i) {
        const int index = static_cast<int>(i);
        buttons_->addWidget(order[i], twoRows ? index / 2 : 0, twoRows ? index % 2 : index, Qt::AlignLeft);
    }
    // The rest of the row stays empty, as after a flexible space.
    for (int column = 0; column < 5; ++column) buttons_->setColumnStretch(column, column == 4 ? 1 : 0);
    buttonsInTwoRows_ = twoRows;
}

int ResultCard::buttonRowWidth(bool twoRows) const {
    const auto width = [](const QWidget* button) { return button->sizeHint().width(); };
    if (twoRows)
        return std::max(width(copyLink_) + width(copyCode_), width(share_) + width(open_)) + kButtonSpacing;
    return width(copyLink_) + width(copyCode_) + width(share_) + width(open_) + 3 * kButtonSpacing;
}

int ResultCard::qrColumnWidth() const { return std::max(qr_->sizeHint().width(), scan_->sizeHint().width()); }

int ResultCard::horizontalPadding() const {
    const QMargins outer = contentsMargins() + contentLayout()->contentsMargins();
    return outer.left() + outer.right();
}

QSize ResultCard::minimumSizeHint() const {
    // The narrowest arrangement: the QR code under the details, the buttons in two rows;
    // the code and the QR code are never shortened.
    const int column = std::max({buttonRowWidth(true), code_->sizeHint().width(), qrColumnWidth()});
    return {column + horizontalPadding(), Card::minimumSizeHint().height()};
}

void ResultCard::resizeEvent(QResizeEvent* event) {
    // Side by side where the row is wide enough for the details, the buttons in one row
    // and the QR code; else the QR code goes under the details, and the buttons into two
    // rows where even one row of them does not fit.
    const int room = width() - horizontalPadding();
    const int oneRow = std::max(buttonRowWidth(false), code_->sizeHint().width());
    const bool stacked = room < oneRow + kColumnSpacing + qrColumnWidth();
    const bool twoRows = room < oneRow;
    bool changed = false;
    if (stacked != (top_->direction() == QBoxLayout::TopToBottom)) {
        top_->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        changed = true;
    }
    if (twoRows != buttonsInTwoRows_) {
        arrangeButtons(twoRows);
        changed = true;
    }
    if (changed) updateGeometry();  // the height for this width has changed
    Card::resizeEvent(event);
}

QString ResultCard::statusText() const {
    return entry_.toSelf.value_or(false) ? QStringLiteral("Sent to your devices") : QStringLiteral("Ready to share");
}

QString ResultCard::detailsText() const {
    const std::optional<QDateTime> expires = momentOf(entry_.expiresAt);
    if (!expires) return formatByteCount(entry_.size);
    return formatByteCount(entry_.size) + QStringLiteral(" · expires ") +
           formatRelativeTime(*expires, model_.platform().clock->now());
}

bool ResultCard::showsQRCodeBelow() const { return top_->direction() == QBoxLayout::TopToBottom; }

QString ResultCard::codeText() const { return code_->text(); }

void ResultCard::copy(const QString& text, const QString& key) {
    model_.platform().clipboard->copyText(text);
    copied_ = key;
    refreshButtons();
    // Each copy's reset clears only its own mark: a later copy of the other key keeps its
    // full time, and a second copy of the same key does not extend the first one's.
    model_.platform().clock->callAfter(kCopiedDuration, [card = QPointer<ResultCard>(this), key] {
        if (!card || card->copied_ != key) return;
        card->copied_.reset();
        card->refreshButtons();
    });
}

void ResultCard::refreshButtons() {
    const bool link = copied_ == QStringLiteral("link");
    const bool code = copied_ == QStringLiteral("code");
    copyLink_->setText(link ? QStringLiteral("Copied") : QStringLiteral("Copy link"));
    copyLink_->setIcon(tintedSymbolIcon(link ? QStringLiteral("checkmark") : QStringLiteral("link"), Qt::white));
    copyCode_->setText(code ? QStringLiteral("Copied") : QStringLiteral("Copy code"));
    copyCode_->setIcon(primarySymbolIcon(code ? QStringLiteral("checkmark") : QStringLiteral("number")));
}

}  // namespace fw
