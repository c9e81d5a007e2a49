#include "screens/history/history_row.h"

#include "model/app_model.h"
#include "views/style/brand.h"
#include "views/elided_label.h"
#include "views/file_icon.h"
#include "views/formatters.h"
#include "views/icons.h"
#include "views/qr_code_view.h"
#include "views/style/view_style.h"

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QFrame>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace fw {

namespace {

// The QR popover: a popup that closes on any click outside it and tells the row so.
class QRPopover : public QFrame {
public:
    QRPopover(const QString& url, QWidget* anchor, std::function<void()> onClose)
        : QFrame(anchor, Qt::Popup), onClose_(std::move(onClose)) {
        setFrameShape(QFrame::StyledPanel);
        setAttribute(Qt::WA_DeleteOnClose);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->addWidget(new QRCodeView(url, 180, this));
    }

protected:
    void hideEvent(QHideEvent* event) override {
        QFrame::hideEvent(event);
        if (onClose_) std::exchange(onClose_, nullptr)();
    }

private:
    std::function<void()> onClose_;
};

}  // namespace

HistoryRow::HistoryRow(AppModel& model, HistoryRowValues values, QWidget* parent)
    : QWidget(parent), model_(model), values_(std::move(values)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 3, 8, 3);
    row->setSpacing(10);

    icon_ = new TypeIcon({}, 30, this);
    row->addWidget(icon_);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    name_ = new ElidedLabel({}, Qt::ElideMiddle, this);
    // Its natural width when there is room, shortened in the middle when there is not.
    name_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    titleLine->addWidget(name_);
    devicesSymbol_ = new QLabel(this);
    devicesSymbol_->setObjectName("devicesSymbol");
    titleLine->addWidget(devicesSymbol_);
    // The symbol follows the name; the name gives way when the line is short.
    titleLine->addStretch(1);
    texts->addLayout(titleLine);
    subtitle_ = new QLabel(this);
    setTextStyle(subtitle_, TextStyle::caption);
    texts->addWidget(subtitle_);
    row->addLayout(texts, 1);

    code_ = new QLabel(this);
    QFont codeFont = withMonospacedDigits(styleFont(TextStyle::body, QFont::DemiBold));
    code_->setFont(codeFont);
    setTextColor(code_, TextRole::brand);
    code_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(code_);

    linkButton_ = new QToolButton(this);
    makeIconButton(linkButton_, "link", "Copy link");
    connect(linkButton_, &QToolButton::clicked, this, [this] { copy(values_.url); });
    row->addWidget(linkButton_);

    qrButton_ = new QToolButton(this);
    makeIconButton(qrButton_, "qrcode", "QR code");
    connect(qrButton_, &QToolButton::clicked, this, &HistoryRow::toggleQR);
    row->addWidget(qrButton_);

    // The menu and its items are made when it opens: a list of hundreds of rows then
    // costs no menus. The button opens it itself, so it draws no menu arrow.
    menuButton_ = new QToolButton(this);
    makeIconButton(menuButton_, "ellipsis.circle", "Actions");
    // On press, as a menu button opens; a press that closed the open menu opens nothing.
    connect(menuButton_, &QToolButton::pressed, this, [this] {
        if (!menuJustClosed_) openMenu();
    });
    row->addWidget(menuButton_);

    applyValues();
    applyTime();
}

HistoryRow::~HistoryRow() {
    if (popover_) popover_->close();
}

void HistoryRow::setValues(HistoryRowValues values) {
    values_ = std::move(values);
    refresh();
    // An open menu shows the new values at once.
    if (menu_ && menu_->isVisible()) rebuildMenu(isDead());
}

bool HistoryRow::isDead(const std::optional<QDateTime>& expires, const std::optional<QString>& status,
                        const QDateTime& now) {
    if (expires && *expires < now) return true;
    return status && (*status == QLatin1String("expired") || *status == QLatin1String("deleted"));
}

QString HistoryRow::subtitle(const HistoryRowValues& values, bool dead, const QDateTime& now) {
    QStringList parts{formatByteCount(values.size)};
    if (values.status && *values.status != QLatin1String("active") && *values.status != QLatin1String("ready"))
        parts << *values.status;
    if (values.expires) parts << (dead ? QStringLiteral("expired") : "expires " + formatRelativeTime(*values.expires, now));
    return parts.join(QStringLiteral(" · "));
}

bool HistoryRow::isDead() const { return isDead(values_.expires, values_.status, now()); }

QString HistoryRow::subtitleText() const { return subtitle_->text(); }

QString HistoryRow::shownCode() const { return code_->isHidden() ? QString() : code_->text(); }

bool HistoryRow::showsButtons() const { return !linkButton_->isHidden() && !qrButton_->isHidden(); }

QMenu* HistoryRow::actionsMenu() {
    ensureMenu();
    rebuildMenu(isDead());
    return menu_;
}

void HistoryRow::ensureMenu() {
    if (menu_) return;
    menu_ = new QMenu(this);
    // The dead test is made when the menu opens too, so a row that expired while shown
    // offers only what a dead row may.
    connect(menu_, &QMenu::aboutToShow, this, [this] {
        applyTime();
        rebuildMenu(isDead());
    });
    connect(menu_, &QMenu::aboutToHide, this, [this] {
        menuButton_->setDown(false);
        // A click on the button closes the menu and then reaches the button.
        menuJustClosed_ = true;
        QTimer::singleShot(0, this, [this] {
            menuJustClosed_ = false;
            // The open menu had the mouse: the button missed the pointer leaving it.
            const bool under = menuButton_->rect().contains(menuButton_->mapFromGlobal(QCursor::pos()));
            menuButton_->setAttribute(Qt::WA_UnderMouse, under);
            menuButton_->update();
        });
    });
}

void HistoryRow::openMenu() {
    ensureMenu();
    menuButton_->setDown(true);
    menu_->popup(menuButton_->mapToGlobal(QPoint(0, menuButton_->height())));
}

QAction* HistoryRow::menuAction(const QString& title) {
    for (QAction* action : actionsMenu()->actions())
        if (action->text() == title) return action;
    return nullptr;
}

QDateTime HistoryRow::now() const { return model_.platform().clock->now(); }

void HistoryRow::refresh() {
    applyValues();
    applyTime();
}

void HistoryRow::applyValues() {
    // Rows are updated in place on every change of the list: what stays is left alone.
    if (name_->fullText() != values_.name || name_->fullText().isEmpty()) {
        icon_->setName(values_.name);
        name_->setFullText(values_.name);
        // A screen reader going down the list hears which transfer each button is for; the
        // tooltips keep the plain action.
        linkButton_->setAccessibleName(QStringLiteral("Copy link to ") + values_.name);
        qrButton_->setAccessibleName(QStringLiteral("QR code of ") + values_.name);
        menuButton_->setAccessibleName(QStringLiteral("Actions for ") + values_.name);
    }
    devicesSymbol_->setVisible(values_.toSelf);
    if (values_.toSelf) refreshDevicesSymbol();
    code_->setText(groupedCode(values_.code));
}

void HistoryRow::refreshDevicesSymbol() {
    // At the title's own height: smaller, the laptop and the phone no longer read as such.
    const int size = std::max(16, QFontMetrics(name_->font()).ascent());
    const QColor color = secondaryColor(palette());
    const qreal ratio = devicePixelRatioF();
    // Every row of a list draws the same mark: drawn once per colour, size and scale.
    static QHash<QString, QPixmap> drawn;
    const QString key = QStringLiteral("%1/%2/%3").arg(color.name(QColor::HexArgb)).arg(size).arg(ratio);
    auto found = drawn.constFind(key);
    if (found == drawn.constEnd()) found = drawn.insert(key, symbolPixmap("laptopcomputer.and.iphone", size, color, ratio));
    devicesSymbol_->setPixmap(*found);
}

void HistoryRow::applyTime() {
    const QDateTime current = now();
    const bool dead = isDead(values_.expires, values_.status, current);
    subtitle_->setText(subtitle(values_, dead, current));
    if (shownDead_ != dead) {
        if (dead)
            setTextColor(subtitle_, TextRole::gone);
        else
            setSecondary(subtitle_);
        shownDead_ = dead;
    }
    code_->setVisible(!values_.code.isEmpty() && !dead);
    linkButton_->setVisible(!dead);
    qrButton_->setVisible(!dead);
    if (dead && popover_) popover_->close();
}

void HistoryRow::rebuildMenu(bool dead) {
    menu_->clear();
    QAction* copyLink = menu_->addAction("Copy Link");
    copyLink->setEnabled(!dead);
    connect(copyLink, &QAction::triggered, this, [this] { copy(values_.url); });
    if (!values_.code.isEmpty()) {
        QAction* copyCode = menu_->addAction("Copy Code");
        copyCode->setEnabled(!dead);
        connect(copyCode, &QAction::triggered, this, [this] { copy(values_.code); });
    }
    QAction* open = menu_->addAction("Open in Browser");
    open->setEnabled(!dead);
    connect(open, &QAction::triggered, this, &HistoryRow::openInBrowser);
    menu_->addSeparator();
    QAction* extend = menu_->addAction("Extend by 3 Days");
    extend->setEnabled(!dead && values_.canExtend);
    connect(extend, &QAction::triggered, this, [this] {
        if (values_.onExtend) values_.onExtend();
    });
    QAction* remove = menu_->addAction("Delete…");
    remove->setEnabled(values_.status != QStringLiteral("deleted"));
    connect(remove, &QAction::triggered, this, [this] {
        if (values_.onDelete) values_.onDelete();
    });
    if (values_.onForget) {
        QAction* forget = menu_->addAction("Remove from This List");
        connect(forget, &QAction::triggered, this, [this] {
            if (values_.onForget) values_.onForget();
        });
    }
}

void HistoryRow::copy(const QString& text) { model_.platform().clipboard->copyText(text); }

void HistoryRow::openInBrowser() {
    const QUrl url(values_.url, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) return;
    model_.platform().urlOpener->open(values_.url);
}

void HistoryRow::toggleQR() {
    if (popover_) {
        popover_->close();
        return;
    }
    showQR_ = true;
    auto* popover = new QRPopover(values_.url, qrButton_, [this] { showQR_ = false; });
    popover_ = popover;
    popover->adjustSize();
    const QPoint below = qrButton_->mapToGlobal(QPoint(qrButton_->width() / 2, qrButton_->height()));
    popover->move(below.x() - popover->width() / 2, below.y() + 4);
    popover->show();
}

void HistoryRow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Drawn again after a while hidden: the time may have made the row dead.
    applyTime();
}

void HistoryRow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
        if (values_.toSelf) refreshDevicesSymbol();
        shownDead_.reset();  // the subtitle's colour is taken from the new palette
        applyTime();
    }
}

}  // namespace fw
