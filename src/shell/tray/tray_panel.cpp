#include "shell/tray/tray_panel.h"

#include "model/app_model.h"
#include "platform/tray/panel_window_state.h"
#include "platform/tray/window_compositing.h"
#include "screens/keyed_row_list.h"
#include "shell/tray/tray_menu.h"
#include "shell/tray/tray_panel_dismissal.h"
#include "transfer/file_names.h"
#include "views/style/brand.h"
#include "views/content_height_scroll_area.h"
#include "views/divider.h"
#include "views/drop_zone.h"
#include "views/elided_label.h"
#include "views/file_icon.h"
#include "views/formatters.h"
#include "views/icons.h"
#include "views/send_job_view.h"
#include "views/style/view_style.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaMethod>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <limits>

namespace fw {

namespace {

// Where the recent rows start in the lists' column: after the jobs, the divider and the
// "Recent" heading.
constexpr int kFirstRecentIndex = 3;
constexpr int kMaxJobs = 3;
constexpr int kPadding = 14;
constexpr int kSpacing = 12;
constexpr int kListsLeastHeight = 48;

// The screen a point is on; a point that is on no screen's geometry (a panel that the
// desktop keeps outside every screen's area) belongs to the nearest screen.
QScreen* screenNearest(const QPoint& point) {
    if (QScreen* at = QGuiApplication::screenAt(point)) return at;
    QScreen* nearest = QGuiApplication::primaryScreen();
    qint64 best = std::numeric_limits<qint64>::max();
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->geometry();
        const qint64 dx = std::max({area.left() - point.x(), 0, point.x() - area.right()});
        const qint64 dy = std::max({area.top() - point.y(), 0, point.y() - area.bottom()});
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            nearest = screen;
        }
    }
    return nearest;
}

}  // namespace

RecentLinkRow::RecentLinkRow(const HistoryEntry& entry, QWidget* parent) : QAbstractButton(parent), entry_(entry) {
    setToolTip("Copy link");
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    icon_ = new TypeIcon(entry_.name, 18, this);
    row->addWidget(icon_);
    name_ = new ElidedLabel({}, Qt::ElideMiddle, this);
    row->addWidget(name_, 1);
    code_ = new QLabel(this);
    code_->setTextFormat(Qt::PlainText);  // the service's text
    code_->setFont(withMonospacedDigits(styleFont(TextStyle::body)));
    setTextColor(code_, TextRole::brand);
    row->addWidget(code_);
    link_ = new QLabel(this);
    setSymbolPixmap(link_, "link", 14);
    row->addWidget(link_);
    // The whole row is the button: its parts take no clicks of their own.
    for (QWidget* part : {static_cast<QWidget*>(icon_), static_cast<QWidget*>(name_), static_cast<QWidget*>(code_),
                          static_cast<QWidget*>(link_)})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    setEntry(entry);
}

void RecentLinkRow::setEntry(const HistoryEntry& entry) {
    entry_ = entry;
    icon_->setName(entry_.name);
    name_->setFullText(displayedName(entry_.name));
    code_->setText(groupedCode(entry_.code));
    // The row is one button whose parts are drawn, not read: it says what it copies.
    setAccessibleName(QStringLiteral("Copy link to ") + displayedName(entry_.name) + QStringLiteral(", code ") +
                      code_->text());
}

QString RecentLinkRow::shownCode() const { return code_->text(); }

QSize RecentLinkRow::sizeHint() const { return layout()->sizeHint(); }

void RecentLinkRow::paintEvent(QPaintEvent*) {
    if (!underMouse() && !isDown()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(primaryAt(palette(), isDown() ? 0.12 : 0.06));
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
}

TrayPanel::TrayPanel(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    // A tool window, not a popup: a popup takes the pointer, so the press that starts a
    // drag from the file manager would only close it, and no drop could arrive.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    dismissal_ = std::make_unique<TrayPanelDismissal>(*this, [this] { closePanel(); });
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle("Ferrywell");

    root_ = new QVBoxLayout(this);
    root_->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    root_->setSpacing(kSpacing);

    // 0: header.
    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    auto* name = new QLabel("Ferrywell", header);
    setTextStyle(name, TextStyle::headline);
    headerRow->addWidget(name);
    headerRow->addStretch(1);
    plan_ = new QLabel(header);
    plan_->setTextFormat(Qt::PlainText);  // the service names the plan
    setTextStyle(plan_, TextStyle::caption);
    setSecondary(plan_);
    headerRow->addWidget(plan_);
    root_->addWidget(header);

    // 1, 2: the drop zones. The panel stays open after a drop, so the new job shows here.
    linkZone_ = new DropZone(model_, "paperplane.circle.fill", "Drop to get a link", "The link is copied when it's ready",
                             true,
                             [this](const QList<QUrl>& urls) { model_.quickSend(urls, false, SendJob::Origin::menuBar); },
                             this);
    root_->addWidget(linkZone_);
    devicesZone_ = new DropZone(model_, "laptopcomputer.and.iphone", "Drop to send to my devices", {}, true,
                                [this](const QList<QUrl>& urls) { model_.sendNow(urls, true, SendJob::Origin::menuBar); },
                                this);
    root_->addWidget(devicesZone_);

    // 3: the jobs, recent links and new items, in a view of their own that scrolls when the
    // panel would be taller than the work area, so that the footer stays in view on a small
    // screen. It keeps room for about one row: the rest of a short screen goes to the
    // panel's fixed parts.
    auto* lists = new QWidget;
    auto* listsColumn = new QVBoxLayout(lists);
    listsColumn->setContentsMargins(0, 0, 0, 0);
    listsColumn->setSpacing(kSpacing);
    auto* listsScroll = new ContentHeightScrollArea(lists, [] { return kListsLeastHeight; }, this);
    listsScroll->setContentWidth(kWidth - 2 * kPadding);
    listsScroll_ = listsScroll;
    root_->addWidget(listsScroll_);

    // The newest jobs, whatever their origin or state.
    jobsBox_ = new QWidget(this);
    auto* jobsColumn = new QVBoxLayout(jobsBox_);
    jobsColumn->setContentsMargins(0, 0, 0, 0);
    jobsColumn->setSpacing(8);
    listsColumn->addWidget(jobsBox_);
    jobs_ = std::make_unique<KeyedRowList<SendJobView>>(jobsColumn);

    // Then the recent links.
    recentDivider_ = new Divider(this);
    listsColumn->addWidget(recentDivider_);
    recentTitle_ = new QLabel("Recent", this);
    setTextStyle(recentTitle_, TextStyle::caption, QFont::DemiBold);
    setSecondary(recentTitle_);
    listsColumn->addWidget(recentTitle_);
    recent_ = std::make_unique<KeyedRowList<RecentLinkRow>>(listsColumn, kFirstRecentIndex);

    // A plain button: no bezel, at the leading edge, as wide as its label.
    unseen_ = new QPushButton(this);
    unseen_->setFlat(true);
    unseen_->setCursor(Qt::PointingHandCursor);
    unseen_->setIcon(tintedSymbolIcon("tray.and.arrow.down.fill", brandGreen()));
    setTextColor(unseen_, TextRole::brand);
    connect(unseen_, &QPushButton::clicked, this,
            [this] { goElsewhere([this] { model_.showMainWindow(AppTab::devices); }); });
    listsColumn->addWidget(unseen_, 0, Qt::AlignLeft);

    root_->addWidget(new Divider(this));

    auto* footer = new QHBoxLayout;
    auto* open = new QPushButton("Open Ferrywell", this);
    open->setFont(styleFont(TextStyle::callout));
    padSides(open);
    connect(open, &QPushButton::clicked, this, [this] { goElsewhere([this] { model_.showMainWindow(); }); });
    footer->addWidget(open);
    auto* receive = new QPushButton("Receive…", this);
    receive->setFont(styleFont(TextStyle::callout));
    padSides(receive);
    connect(receive, &QPushButton::clicked, this,
            [this] { goElsewhere([this] { model_.showMainWindow(AppTab::receive); }); });
    footer->addWidget(receive);
    footer->addStretch(1);
    auto* settings = new QToolButton(this);
    makeIconButton(settings, "gearshape", "Settings");
    connect(settings, &QToolButton::clicked, this, [this] { goElsewhere([this] { emit settingsRequested(); }); });
    footer->addWidget(settings);
    auto* quit = new QToolButton(this);
    makeIconButton(quit, "power", "Quit Ferrywell");
    connect(quit, &QToolButton::clicked, this, [this] {
        goElsewhere([this] {
            if (isSignalConnected(QMetaMethod::fromSignal(&TrayPanel::quitRequested)))
                emit quitRequested();
            else
                QCoreApplication::quit();
        });
    });
    footer->addWidget(quit);
    root_->addLayout(footer);

    connect(&model_, &AppModel::tokenChanged, this, &TrayPanel::refreshAccount);
    connect(&model_, &AppModel::meChanged, this, &TrayPanel::refreshAccount);
    connect(&model_, &AppModel::inboxChanged, this, &TrayPanel::refreshAccount);
    connect(&model_, &AppModel::seenInboxChanged, this, &TrayPanel::refreshAccount);
    connect(&model_, &AppModel::jobsChanged, this, &TrayPanel::reconcileJobs);
    connect(&model_, &AppModel::historyChanged, this, &TrayPanel::reconcileRecent);

    refreshAccount();
    reconcileJobs();
    reconcileRecent();
    fitHeight();
}

TrayPanel::~TrayPanel() = default;

QPoint TrayPanel::placement(const QRect& trayGeometry, const QPoint& cursor, const QRect& available,
                              const QSize& panel) {
    const QRect anchor = trayGeometry.isValid() && !trayGeometry.isEmpty() ? trayGeometry : QRect(cursor, QSize(1, 1));
    const int gap = trayGeometry.isValid() && !trayGeometry.isEmpty() ? 4 : 12;
    int x = anchor.center().x() - panel.width() / 2;
    // Below an anchor in the upper half of the screen (a top panel), above one in the
    // lower half (a bottom panel).
    int y = anchor.center().y() < available.center().y() ? anchor.bottom() + 1 + gap
                                                          : anchor.top() - gap - panel.height();
    x = std::clamp(x, available.left(), std::max(available.left(), available.right() + 1 - panel.width()));
    y = std::clamp(y, available.top(), std::max(available.top(), available.bottom() + 1 - panel.height()));
    return {x, y};
}

void TrayPanel::showNear(const QRect& trayGeometry) {
    setRoundedCorners(compositingManagerRunning());
    const QPoint cursor = QCursor::pos();
    QScreen* screen = screenNearest(trayGeometry.isEmpty() ? cursor : trayGeometry.center());
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), size());
    // Never taller than the work area: the lists scroll and the footer stays in view.
    workArea_ = available;
    fitHeight();
    move(placement(trayGeometry, cursor, available, size()));
    show();
    raise();
    activateWindow();
    // Qt's request carries the time of the last event this process saw, and the click on
    // the icon went to the tray's program: a window manager that guards the focus may take
    // the request as older than that click. Asked again, as of now, once on the screen.
    askFocusOnceExposed_ = true;
    windowHandle()->installEventFilter(this);
}

bool TrayPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle() && event->type() == QEvent::Expose && askFocusOnceExposed_ &&
        windowHandle()->isExposed()) {
        askFocusOnceExposed_ = false;
        if (!isActiveWindow()) askFocusAsOfNow(windowHandle());
    }
    return QWidget::eventFilter(watched, event);
}

void TrayPanel::toggleAt(const QRect& trayGeometry) {
    if (isVisible()) {
        hide();
        return;
    }
    // The click on the icon that closed the panel as a click elsewhere: it stays closed.
    if (dismissal_->takeClosingClick(trayGeometry)) return;
    showNear(trayGeometry);
}

void TrayPanel::closePanel() {
    hide();
    emit closeRequested();
}

void TrayPanel::goElsewhere(const std::function<void()>& action) {
    closePanel();
    action();
}

void TrayPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        closePanel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TrayPanel::showEvent(QShowEvent* event) {
    // Before the window maps, when the window manager reads its states.
    keepOffTaskbarAndPager(windowHandle());
    QWidget::showEvent(event);
    // The expiry test is made when the panel is drawn.
    reconcileRecent();
}

void TrayPanel::setRoundedCorners(bool rounded) {
    if (rounded_ == rounded) return;
    rounded_ = rounded;
    update();
}

void TrayPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor border = palette().color(QPalette::WindowText);
    border.setAlphaF(0.18f);
    if (!rounded_) {
        // Nothing composites the panel: every pixel is painted opaque, or the ones
        // outside rounded corners would show black.
        painter.fillRect(rect(), palette().color(QPalette::Window));
        painter.setPen(QPen(border, 1));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(border, 1));
    painter.setBrush(palette().color(QPalette::Window));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

bool TrayPanel::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // A job view that changes its layout asks for a new layout: the panel's height follows.
    if (event->type() == QEvent::LayoutRequest) fitHeight();
    return handled;
}

void TrayPanel::fitHeight() {
    root_->activate();
    const int content = root_->hasHeightForWidth() ? root_->totalHeightForWidth(kWidth) : root_->totalSizeHint().height();
    int fitted = std::max(content, root_->totalMinimumSize().height());
    if (!workArea_.isEmpty())
        fitted = std::min(fitted, std::max(workArea_.height(), root_->totalMinimumSize().height()));
    const QSize wanted(kWidth, fitted);
    if (minimumSize() == wanted && maximumSize() == wanted) return;
    setFixedSize(wanted);
    // Grown while open (a new job, a longer list): still inside the work area.
    if (isVisible() && !workArea_.isEmpty()) {
        const QPoint at(std::clamp(x(), workArea_.left(), std::max(workArea_.left(), workArea_.right() + 1 - width())),
                        std::clamp(y(), workArea_.top(), std::max(workArea_.top(), workArea_.bottom() + 1 - height())));
        if (at != pos()) move(at);
    }
}

void TrayPanel::refreshAccount() {
    const bool signedIn = model_.isSignedIn();
    plan_->setText(signedIn ? model_.planName() : QStringLiteral("Not signed in"));
    devicesZone_->setVisible(signedIn);
    const int unseen = model_.unseenInboxCount();
    unseen_->setVisible(signedIn && unseen > 0);
    unseen_->setText(QStringLiteral("%1 new from your devices").arg(unseen));
    showListsWhenAny();
    fitHeight();
}

void TrayPanel::reconcileJobs() {
    std::vector<QString> ids;
    std::vector<SendJobPtr> shown;
    for (const SendJobPtr& job : model_.jobs()) {
        if (shown.size() == kMaxJobs) break;
        shown.push_back(job);
        ids.push_back(job->id.toString());
    }
    jobs_->reconcile(
        ids, [&](size_t i) { return new SendJobView(model_, shown[i], true, jobsBox_); }, [](SendJobView*, size_t) {});
    jobsBox_->setVisible(!shown.empty());
    showListsWhenAny();
    fitHeight();
}

void TrayPanel::reconcileRecent() {
    const std::vector<HistoryEntry> recent = recentLinkEntries(model_.history(), model_.platform().clock->now());
    std::vector<QString> ids;
    for (const HistoryEntry& entry : recent) ids.push_back(entry.id);
    recent_->reconcile(
        ids,
        [&](size_t i) {
            auto* row = new RecentLinkRow(recent[i], this);
            connect(row, &RecentLinkRow::clicked, this,
                    [this, row] { model_.platform().clipboard->copyText(row->entry().url); });
            return row;
        },
        [&](RecentLinkRow* row, size_t i) { row->setEntry(recent[i]); });
    recentDivider_->setVisible(!recent.empty());
    recentTitle_->setVisible(!recent.empty());
    showListsWhenAny();
    fitHeight();
}

void TrayPanel::showListsWhenAny() {
    // An empty view would still take the column's spacing.
    listsScroll_->setVisible(!jobsBox_->isHidden() || !recentTitle_->isHidden() || !unseen_->isHidden());
    // The view is as tall as the lists, but the panel's layout keeps the height it last
    // heard until told: rows added while the panel is hidden would count only once it
    // shows, opening it short and growing it under the pointer.
    listsScroll_->updateGeometry();
}

QString TrayPanel::planText() const { return plan_->text(); }

std::vector<SendJobView*> TrayPanel::jobViews() const {
    return rowsMadeSoFar(*jobs_);
}

std::vector<RecentLinkRow*> TrayPanel::recentRows() const {
    return rowsMadeSoFar(*recent_);
}

bool TrayPanel::showsRecent() const { return !recentTitle_->isHidden(); }

QAbstractButton* TrayPanel::footerButton(const QString& titleOrTooltip) const {
    for (QAbstractButton* button : findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
        if (qobject_cast<RecentLinkRow*>(button) || button == unseen_) continue;
        if (button->text() == titleOrTooltip || button->toolTip() == titleOrTooltip) return button;
    }
    return nullptr;
}

}  // namespace fw
