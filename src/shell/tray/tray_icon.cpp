#include "shell/tray/tray_icon.h"

#include "model/app_model.h"
#include "platform/settings.h"
#include "platform/tray/status_notifier_item.h"
#include "shell/tray/xembed_stand_in.h"
#include "views/style/brand.h"
#include "views/icons.h"

#include <QDBusConnection>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <chrono>

namespace fw {

namespace {

// A long wait for an expiry is taken in steps: a timer's range is limited.
constexpr std::chrono::milliseconds kLongestExpiryWait = std::chrono::hours(1);

}  // namespace

TrayIcon::TrayIcon(AppModel& model, Actions actions, QObject* parent)
    : QObject(parent), model_(model), actions_(std::move(actions)), symbol_(symbolFor(model)) {
    // A QMenu takes only a widget as parent and this object is none, so the destructor deletes it.
    menu_ = new QMenu();
    xembed_ = new XEmbedStandIn(
        menu_, [this](const QRect& at) { if (actions_.togglePanel) actions_.togglePanel(at); },
        [this] { return pixmapsFor(symbol_); }, this);
    // The menu is made afresh each time it opens, so it shows the model as it is.
    connect(menu_, &QMenu::aboutToShow, this, &TrayIcon::refillMenu);
    refillMenu();
    connect(&model_.settings(), &Settings::changed, this, [this](const QString& key) {
        if (key == QLatin1String(keys::showMenuBarExtra)) follow();
    });
    connect(&model_, &AppModel::jobsChanged, this, [this] {
        watchJobs();
        refreshSymbol();
    });
    // A finished send adds a link, and signing in or out shows or hides "My Devices".
    connect(&model_, &AppModel::historyChanged, this, &TrayIcon::refreshMenuOnPanels);
    connect(&model_, &AppModel::tokenChanged, this, &TrayIcon::refreshMenuOnPanels);
    // Jobs that were there before the connections above are hooked up here. follow() comes last
    // because it uses xembed_ and the menu.
    watchJobs();
    follow();
}

TrayIcon::~TrayIcon() {
    if (expiryCall_) expiryCall_->cancel();
    delete xembed_;
    delete item_;
    delete menu_;
}

QString TrayIcon::symbolFor(const AppModel& model) {
    return model.activeJobs().empty() ? QStringLiteral("paperplane.fill") : QStringLiteral("arrow.up.circle.fill");
}

QString TrayIcon::themeIconFor(const QString& symbol) {
    // Installed in hicolor/scalable/status (data/icons); "-symbolic" lets a panel recolour it.
    return symbol == QLatin1String("arrow.up.circle.fill") ? QStringLiteral("com.quorvex.ferrywell.desktop-sending-symbolic")
                                                           : QStringLiteral("com.quorvex.ferrywell.desktop-idle-symbolic");
}

QList<QImage> TrayIcon::pixmapsFor(const QString& symbol) {
    QList<QImage> images;
    for (const int size : {16, 22, 24, 32, 48, 64}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(brandGreen());
        painter.drawEllipse(QRectF(0.5, 0.5, size - 1.0, size - 1.0));
        // The symbol takes about 62% of the circle: at size 16 that is 10 pixels with an inset of
        // 3, at size 24 it is 15 with an inset of 4, the odd pixel falling to the right and below.
        const int glyph = qRound(size * 0.62);
        const int inset = (size - glyph) / 2;
        painter.drawPixmap(inset, inset, symbolPixmap(symbol, glyph, Qt::white));
        painter.end();
        images.push_back(image);
    }
    return images;
}

void TrayIcon::refillMenu() { fillTrayMenu(*menu_, model_, menuIds_, TrayMenuActions{actions_.quit}); }

void TrayIcon::refreshMenuOnPanels() {
    if (item_) item_->refreshMenuSoon();
    waitForNextExpiry();
}

void TrayIcon::waitForNextExpiry() {
    // Cancelling first keeps at most one wait pending, and with no item this is all that happens.
    if (expiryCall_) expiryCall_->cancel();
    expiryCall_.reset();
    Clock* clock = model_.platform().clock.get();
    if (!item_ || !clock) return;
    const QDateTime now = clock->now();
    const std::optional<QDateTime> next = nextRecentLinkExpiry(model_.history(), now);
    if (!next) return;
    // An expiry already past waits zero. One that is 150 minutes away is reached in waits of 60,
    // 60 and 30 minutes, since each callback comes back here through refreshMenuOnPanels().
    const auto wait = std::clamp(std::chrono::milliseconds(now.msecsTo(*next)), std::chrono::milliseconds(0),
                                 kLongestExpiryWait);
    expiryCall_ = clock->callAfter(wait, [this] { refreshMenuOnPanels(); });
}

bool TrayIcon::wanted() const { return model_.settings().boolValue(QLatin1String(keys::showMenuBarExtra)); }

bool TrayIcon::isShown() const { return item_ && item_->isRegistered(); }

void TrayIcon::follow() {
    if (!wanted()) {
        // Releasing the item's name takes it off every panel; the panel goes with it.
        delete item_;
        item_ = nullptr;
        waitForNextExpiry();
        followXEmbed();
        if (actions_.closePanel) actions_.closePanel();
        return;
    }
    if (!item_) {
        // Refilling clears the menu, which deletes the actions it owned, so a returned list holds
        // good only until the next refill.
        item_ = new StatusNotifierItem(QDBusConnection::sessionBus(), [this] {
            refillMenu();
            return menu_->actions();
        });
        // The menu fills itself as it opens.
        connect(item_, &StatusNotifierItem::menuRequested, menu_, [this](QPoint at) { menu_->popup(at); });
        connect(item_, &StatusNotifierItem::activated, this, [this](QPoint at) {
            // Panels give the icon's place on the screen, or nothing (0, 0; Wayland).
            if (actions_.togglePanel) actions_.togglePanel(at.isNull() ? QRect() : QRect(at, QSize(1, 1)));
        });
        connect(item_, &StatusNotifierItem::watcherGone, this, [this] {
            if (actions_.closePanel) actions_.closePanel();
        });
        connect(item_, &StatusNotifierItem::registeredChanged, this, &TrayIcon::followXEmbed);
        // A new item has no icon yet. With symbol_ empty, refreshSymbol() sees a difference and
        // sets one even if the symbol is the same as before.
        symbol_.clear();
        refreshSymbol();
        waitForNextExpiry();
    }
    followXEmbed();
    // Appearing hands the model the way to open the main window.
    if (actions_.openWindow) model_.setOpenWindowAction(actions_.openWindow);
}

void TrayIcon::followXEmbed() { xembed_->follow(item_); }

QSystemTrayIcon* TrayIcon::xembedIcon() const { return xembed_->icon(); }

void TrayIcon::watchJobs() {
    // This runs again at every jobsChanged, mostly over jobs already connected; the unique
    // connection keeps one change from calling refreshSymbol() several times.
    for (const SendJobPtr& job : model_.jobs())
        connect(job.get(), &SendJob::changed, this, &TrayIcon::refreshSymbol, Qt::UniqueConnection);
}

void TrayIcon::refreshSymbol() {
    const QString symbol = symbolFor(model_);
    if (symbol == symbol_) return;
    symbol_ = symbol;
    if (item_) item_->setIcon(themeIconFor(symbol_), pixmapsFor(symbol_));
    xembed_->refreshIcon();
}

}  // namespace fw
