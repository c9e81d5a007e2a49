#include "shell/content_view.h"

#include "model/app_model.h"
#include "screens/devices/devices_view.h"
#include "screens/focus_home.h"
#include "screens/history/history_view.h"
#include "screens/receive/receive_view.h"
#include "screens/send/send_view.h"
#include "shell/reading_order.h"
#include "views/account_footer.h"
#include "views/style/focus_ring.h"
#include "views/style/brand.h"
#include "views/drop_zone.h"
#include "views/icons.h"
#include "views/notice_banner.h"
#include "views/preview_dialog.h"
#include "views/style/colors.h"
#include "views/sign_in_sheet.h"
#include "views/update_banner.h"
#include "views/style/view_style.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace fw {

QString tabTitle(AppTab tab) {
    switch (tab) {
    case AppTab::send: return QStringLiteral("Send");
    case AppTab::receive: return QStringLiteral("Receive");
    case AppTab::devices: return QStringLiteral("My devices");
    case AppTab::history: return QStringLiteral("History");
    }
    return {};
}

QString tabSymbol(AppTab tab) {
    switch (tab) {
    case AppTab::send: return QStringLiteral("paperplane");
    case AppTab::receive: return QStringLiteral("arrow.down.circle");
    case AppTab::devices: return QStringLiteral("laptopcomputer.and.iphone");
    case AppTab::history: return QStringLiteral("clock.arrow.circlepath");
    }
    return {};
}

namespace {

constexpr int kTabRole = Qt::UserRole + 1;
constexpr int kTabIconSize = 18;
// A row, and how far its selection lies inside it: room for the focus ring and a gap.
constexpr int kTabRowHeight = 34;
constexpr int kFillInset = kFocusRingGap + kFocusRingWidth;

// A tab's symbol in the brand colour (in the shade that reads on the sidebar's fill), and
// in the highlighted text colour while its row is selected (green on the green selection
// would vanish). The symbol is drawn when the list paints it, at the screen's pixel ratio,
// not ahead for every mode and ratio.
QIcon tabIcon(AppTab tab, const QPalette& palette) {
    return tintedSymbolIcon(tabSymbol(tab), brandSymbolColor(palette), palette.color(QPalette::HighlightedText));
}

// The detail column: a drop target for local files over its whole area. While a drag
// of files hovers over it the model's windowDropTargeted is true, which lights the full
// drop zones of the screens.
class DetailColumn : public QWidget {
public:
    DetailColumn(AppModel& model, std::function<void(const QMimeData*)> onDrop)
        : model_(model), onDrop_(std::move(onDrop)) {
        setAcceptDrops(true);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override {
        // Only local files: a link dragged from a browser is not ours to take.
        if (!hasFileURLs(event->mimeData())) {
            event->ignore();
            return;
        }
        event->acceptProposedAction();
        model_.setWindowDropTargeted(true);
    }
    void dragMoveEvent(QDragMoveEvent* event) override {
        if (hasFileURLs(event->mimeData())) event->acceptProposedAction();
        else event->ignore();
    }
    void dragLeaveEvent(QDragLeaveEvent* event) override {
        model_.setWindowDropTargeted(false);
        event->accept();
    }
    void dropEvent(QDropEvent* event) override {
        model_.setWindowDropTargeted(false);
        if (!hasFileURLs(event->mimeData())) {
            event->ignore();
            return;
        }
        event->acceptProposedAction();
        onDrop_(event->mimeData());
    }

private:
    AppModel& model_;
    std::function<void(const QMimeData*)> onDrop_;
};

// Draws a row: its selection as a rounded fill inset from the row's edges, the focus as a
// ring along them (outside the fill, so that the brand colour shows on the brand-coloured
// selection too), and the count capsule at the right end of a row that has one.
class TabDelegate : public QStyledItemDelegate {
public:
    TabDelegate(std::function<int(AppTab)> count, QObject* parent)
        : QStyledItemDelegate(parent), count_(std::move(count)) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(size.height(), kTabRowHeight));
        return size;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        const QRect fill = option.rect.adjusted(kFillInset, kFillInset, -kFillInset, -kFillInset);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (selected) {
            QPainterPath path;
            path.addRoundedRect(fill, 5, 5);
            // The palette's selection, in the shade its highlighted text reads on.
            painter->fillPath(path, fillUnder(option.palette.color(QPalette::HighlightedText),
                                              option.palette.color(QPalette::Highlight), kTextContrastWithRoom));
        }
        if (option.state & QStyle::State_HasFocus) paintFocusRing(painter, QRectF(option.rect), option.palette, 7);
        painter->restore();
        // The style draws the symbol and title (white while selected), on the fill drawn above.
        QStyleOptionViewItem inner = option;
        inner.rect = fill;
        inner.state &= ~QStyle::State_HasFocus;
        inner.palette.setBrush(QPalette::Highlight, Qt::transparent);
        QStyledItemDelegate::paint(painter, inner, index);

        const int count = count_(static_cast<AppTab>(index.data(kTabRole).toInt()));
        if (count <= 0) return;
        const QString text = QString::number(count);
        QFont font = styleFont(TextStyle::caption, QFont::DemiBold);
        const QFontMetrics metrics(font);
        const int height = metrics.height() + 2;
        const int width = std::max(height, metrics.horizontalAdvance(text) + 12);
        const QRect capsule(fill.right() - 4 - width, fill.center().y() - height / 2, width, height);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QColor capsuleFill = option.palette.color(QPalette::Text);
        capsuleFill.setAlphaF(selected ? 0.25 : 0.12);
        QPainterPath path;
        path.addRoundedRect(capsule, height / 2.0, height / 2.0);
        painter->fillPath(path, capsuleFill);
        painter->setFont(font);
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(capsule, Qt::AlignCenter, text);
        painter->restore();
    }

private:
    std::function<int(AppTab)> count_;
};

}  // namespace

ContentView::ContentView(AppModel& model, std::function<void()> openWindow, QWidget* parent)
    : QWidget(parent), model_(model), openWindow_(std::move(openWindow)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // Sidebar: the tabs, then the account corner at the bottom.
    auto* side = new QWidget(this);
    side->setObjectName(QStringLiteral("sidebar"));
    side->setMinimumWidth(kSidebarMinimum);
    side->setMaximumWidth(kSidebarMaximum);
    side->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* sideLayout = new QVBoxLayout(side);
    // The rows sit inset from the column's edges, as sidebars draw them (their fills
    // another kFillInset inside).
    sideLayout->setContentsMargins(8 - kFillInset, 8 - kFillInset, 8 - kFillInset, 0);
    sideLayout->setSpacing(0);
    sidebar_ = new QListWidget(side);
    sidebar_->setFrameShape(QFrame::NoFrame);
    sidebar_->setIconSize(QSize(kTabIconSize, kTabIconSize));
    sidebar_->setSelectionMode(QAbstractItemView::SingleSelection);
    sidebar_->setFocusPolicy(Qt::StrongFocus);
    sidebar_->viewport()->setAutoFillBackground(false);
    sidebar_->setAutoFillBackground(false);
    sidebar_->setAccessibleName(QStringLiteral("Tabs"));
    sidebar_->setItemDelegate(new TabDelegate([this](AppTab tab) { return badgeCount(tab); }, sidebar_));
    for (AppTab tab : kAllTabs) {
        auto* item = new QListWidgetItem(tabIcon(tab, palette()), tabTitle(tab), sidebar_);
        item->setData(kTabRole, static_cast<int>(tab));
    }
    sideLayout->addWidget(sidebar_, 1);
    footer_ = new AccountFooter(model_, side);
    auto* footerBox = new QVBoxLayout();
    footerBox->setContentsMargins(10, 10, 10, 10);
    footerBox->addWidget(footer_);
    sideLayout->addLayout(footerBox);
    // The sidebar's own fill, a shade off the window's, as the platform draws it.
    side->setAutoFillBackground(true);
    side->setBackgroundRole(QPalette::AlternateBase);
    // The two columns; the user may widen the sidebar between its limits.
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    split->setHandleWidth(1);
    split->addWidget(side);
    row->addWidget(split);

    detail_ = new DetailColumn(model_, [this](const QMimeData* data) { handleDrop(data); });
    detail_->setObjectName(QStringLiteral("detail"));
    detailLayout_ = new QVBoxLayout(detail_);
    detailLayout_->setContentsMargins(0, 0, 0, 0);
    detailLayout_->setSpacing(0);
    split->addWidget(detail_);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({kSidebarIdeal, 10000});

    sheets_ = new SignInSheetPresenter(model_, this);

    connect(sidebar_, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> selected = sidebar_->selectedItems();
        if (selected.isEmpty()) model_.setTab(std::nullopt);
        else model_.setTab(static_cast<AppTab>(selected.front()->data(kTabRole).toInt()));
    });
    connect(&model_, &AppModel::tabChanged, this, &ContentView::followTab);
    connect(&model_, &AppModel::updateChanged, this, &ContentView::followBanners);
    connect(&model_, &AppModel::noticeChanged, this, &ContentView::followBanners);
    connect(&model_, &AppModel::previewURLChanged, this, &ContentView::followPreview);
    for (auto signal : {&AppModel::inboxChanged, &AppModel::seenInboxChanged, &AppModel::tokenChanged})
        connect(&model_, signal, this, &ContentView::refreshBadges);

    followBanners();
    followTab();
    followPreview();
}

ContentView::~ContentView() = default;

QString ContentView::navigationTitle() const { return tabTitle(model_.tab().value_or(AppTab::send)); }

int ContentView::badgeCount(AppTab tab) const {
    if (tab != AppTab::devices || !model_.isSignedIn()) return 0;
    return model_.unseenInboxCount();
}

namespace {

// Shown, or made a moment ago to be shown with its parent (a card that replaces another is
// shown once the events under way have run): hidden nowhere on purpose.
bool willShow(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (w->isHidden() && (w->testAttribute(Qt::WA_WState_ExplicitShowHide) || w->isWindow())) return false;
    return true;
}

}  // namespace

QWidget* ContentView::focusHome() const {
    if (screen_) {
        const auto* own = dynamic_cast<const FocusHome*>(screen_);
        QWidget* chosen = own ? own->focusHome() : nullptr;
        if (chosen && chosen->isEnabled() && willShow(chosen)) return chosen;
        if (const std::vector<QWidget*> stops = tabStopsInReadingOrder(screen_); !stops.empty()) return stops.front();
    }
    return sidebar_;
}

SignInSheet* ContentView::signInSheet() const { return sheets_->sheet(); }

void ContentView::handleDrop(const QMimeData* data) {
    // Where the files go is decided at the moment of the drop, whatever happens while
    // they load.
    const bool toOwnDevices = model_.tab() == AppTab::devices && model_.isSignedIn();
    AppModel* model = &model_;
    loadFileURLs(data, [model, toOwnDevices](QList<QUrl> urls) {
        // An empty drop starts nothing: a send with no files would only fail.
        if (urls.isEmpty()) return;
        if (toOwnDevices) model->sendNow(urls, true, SendJob::Origin::devices);
        else model->stage(urls, std::nullopt);
    });
}

void ContentView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        for (AppTab tab : kAllTabs) sidebar_->item(static_cast<int>(tab))->setIcon(tabIcon(tab, palette()));
}

void ContentView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (openWindow_) model_.setOpenWindowAction(openWindow_);
}

void ContentView::followTab() {
    const std::optional<AppTab> tab = model_.tab();
    {
        const QSignalBlocker blocker(sidebar_);
        sidebar_->clearSelection();
        if (tab) {
            QListWidgetItem* item = sidebar_->item(static_cast<int>(*tab));
            item->setSelected(true);
            sidebar_->setCurrentItem(item, QItemSelectionModel::NoUpdate);
        }
    }
    sidebar_->viewport()->update();
    rebuildScreen();
    emit navigationTitleChanged(navigationTitle());
    // Every way of reaching the devices tab marks the inbox seen.
    if (tab == AppTab::devices) model_.markInboxSeen();
}

void ContentView::rebuildScreen() {
    if (screen_) {
        detailLayout_->removeWidget(screen_);
        screen_->hide();
        screen_->deleteLater();
    }
    switch (model_.tab().value_or(AppTab::send)) {
    case AppTab::send: screen_ = new SendView(model_, detail_); break;
    case AppTab::receive: screen_ = new ReceiveView(model_, detail_); break;
    case AppTab::devices: screen_ = new DevicesView(model_, detail_); break;
    case AppTab::history: screen_ = new HistoryView(model_, detail_); break;
    }
    screen_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    detailLayout_->addWidget(screen_, 1);
    screen_->show();
}

void ContentView::followBanners() {
    // The update offer stands above the notice; both above the screen.
    if (const std::optional<UpdateInfo>& update = model_.update()) {
        if (!updateBanner_) {
            updateBanner_ = new UpdateBanner(model_, *update, detail_);
            detailLayout_->insertWidget(0, updateBanner_);
        } else {
            updateBanner_->setInfo(*update);
        }
    } else if (updateBanner_) {
        detailLayout_->removeWidget(updateBanner_);
        updateBanner_->hide();
        updateBanner_->deleteLater();
        updateBanner_ = nullptr;
    }
    if (const std::optional<QString>& notice = model_.notice()) {
        if (!noticeBanner_) {
            noticeBanner_ = new NoticeBanner(model_, *notice, detail_);
            detailLayout_->insertWidget(updateBanner_ ? 1 : 0, noticeBanner_);
        } else {
            noticeBanner_->setText(*notice);
        }
    } else if (noticeBanner_) {
        detailLayout_->removeWidget(noticeBanner_);
        noticeBanner_->hide();
        noticeBanner_->deleteLater();
        noticeBanner_ = nullptr;
    }
}

void ContentView::followPreview() {
    const std::optional<QUrl>& url = model_.previewURL();
    if (preview_ && (!url || preview_->url() != *url)) {
        // The preview names another file, or none: this one goes (closing it leaves a
        // newer previewURL alone, since it no longer names this file).
        PreviewDialog* old = preview_;
        preview_ = nullptr;
        old->close();
        old->deleteLater();
    }
    if (url && !preview_) {
        preview_ = new PreviewDialog(model_, *url, this);
        preview_->setAttribute(Qt::WA_DeleteOnClose);
        preview_->show();
        preview_->raise();
        preview_->activateWindow();
    }
}

void ContentView::refreshBadges() { sidebar_->viewport()->update(); }

}  // namespace fw
