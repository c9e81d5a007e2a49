#include "shell/tray/tray_panel.h"

#include "model/app_model.h"
#include "platform/tray/panel_window_state.h"
#include "platform/tray/window_compositing.h"
#include "screens/keyed_row_list.h"
#include "shell/tray/tray_menu.h"
#include "shell/tray/tray_panel_dismissal.h"
#include "transfer/file_names.h"
#include "views/brand.h"
#include "views/divider.h"
#include "views/drop_zone.h"
#include "views/elided_label.h"
#include "views/file_icon.h"
#include "views/formatters.h"
#include "views/icons.h"
#include "views/send_job_view.h"
#include "views/view_style.h"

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

namespace fw {

namespace {

// Where the recent rows start in the panel's column: after the header, the two drop
// zones, the jobs, the divider and the "Recent" heading.
constexpr int kFirstRecentIndex = 6;
constexpr int kMaxJobs = 3;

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
    code_->setFont(withMonospacedDigits(styleFont(TextStyle::body)));
    setTextColor(code_, brandGreen());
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
    root_->setContentsMargins(14, 14, 14, 14);
    root_->setSpacing(12);

    // 0: header.
    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    auto* name = new QLabel("Ferrywell", header);
    setTextStyle(name, TextStyle::headline);
    headerRow->addWidget(name);
    headerRow->addStretch(1);
    plan_ = new QLabel(header);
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

    // 3: the newest jobs, whatever their origin or state.
    jobsBox_ = new QWidget(this);
    auto* jobsColumn = new QVBoxLayout(jobsBox_);
    jobsColumn->setContentsMargins(0, 0, 0, 0);
    jobsColumn->setSpacing(8);
    root_->addWidget(jobsBox_);
    jobs_ = std::make_unique<KeyedRowList<SendJobView>>(jobsColumn);

    // 4, 5, then the rows: recent links.
    recentDivider_ = new Divider(this);
    root_->addWidget(recentDivider_);
    recentTitle_ = new QLabel("Recent", this);
    setTextStyle(recentTitle_, TextStyle::caption, QFont::DemiBold);
    setSecondary(recentTitle_);
    root_->addWidget(recentTitle_);
    recent_ = std::make_unique<KeyedRowList<RecentLinkRow>>(root_, kFirstRecentIndex);

    // A plain button: no bezel, at the leading edge, as wide as its label.
    unseen_ = new QPushButton(this);
    unseen_->setFlat(true);
    unseen_->setCursor(Qt::PointingHandCursor);
    unseen_->setIcon(tintedSymbolIcon("tray.and.arrow.down.fill", brandGreen()));
    setTextColor(unseen_, brandGreen());
    connect(unseen_, &QPushButton::clicked, this,
            [this] { goElsewhere([this] { model_.showMainWindow(AppTab::devices); }); });
    root_->addWidget(unseen_, 0, Qt::AlignLeft);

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
    fitHeight();
    const QPoint cursor = QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(trayGeometry.isEmpty() ? cursor : trayGeometry.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), size());
    move(placement(trayGeometry, cursor, available, size()));
    show();
    raise();
    activateWindow();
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
    const int height = root_->hasHeightForWidth() ? root_->totalHeightForWidth(kWidth) : root_->totalSizeHint().height();
    const QSize wanted(kWidth, std::max(height, root_->totalMinimumSize().height()));
    if (minimumSize() != wanted || maximumSize() != wanted) setFixedSize(wanted);
}

void TrayPanel::refreshAccount() {
    const bool signedIn = model_.isSignedIn();
    plan_->setText(signedIn ? model_.planName() : QStringLiteral("Not signed in"));
    devicesZone_->setVisible(signedIn);
    const int unseen = model_.unseenInboxCount();
    unseen_->setVisible(signedIn && unseen > 0);
    unseen_->setText(QStringLiteral("%1 new from your devices").arg(unseen));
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
    fitHeight();
}

QString TrayPanel::planText() const { return plan_->text(); }

std::vector<SendJobView*> TrayPanel::jobViews() const {
    std::vector<SendJobView*> views;
    for (size_t i = 0; i < jobs_->size(); ++i) views.push_back(jobs_->at(i));
    return views;
}

std::vector<RecentLinkRow*> TrayPanel::recentRows() const {
    std::vector<RecentLinkRow*> rows;
    for (size_t i = 0; i < recent_->size(); ++i) rows.push_back(recent_->at(i));
    return rows;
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
