/*
 * Keeps a QSystemTrayIcon in step with the state of a StatusNotifierItem. follow judges that state
 * afresh on each call and makes or deletes the icon, so it has to be called after each change.
 * refreshIcon pulls the images through the pixmaps callback, and a Trigger activation goes out
 * through the activated callback.
 */
#include "shell/tray/xembed_stand_in.h"

#include "platform/tray/status_notifier_item.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace fw {

XEmbedStandIn::XEmbedStandIn(QMenu* menu, std::function<void(const QRect&)> activated,
                             std::function<QList<QImage>()> pixmaps, QObject* parent)
    : QObject(parent), menu_(menu), activated_(std::move(activated)), pixmaps_(std::move(pixmaps)) {}

XEmbedStandIn::~XEmbedStandIn() { delete icon_; }

void XEmbedStandIn::follow(const StatusNotifierItem* item) {
    const auto watcherPresent = [] {
        const QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        // A failed bus call gives false here and so counts as no watcher.
        return bus && bus->isServiceRegistered(QLatin1String(StatusNotifierItem::watcherService)).value();
    };
    const bool needed = item && !item->isRegistered() && QGuiApplication::platformName() == QLatin1String("xcb");
    if (!needed) {
        delete icon_;
        icon_ = nullptr;
        return;
    }
    // An icon already up stays as it is, without asking the bus again.
    if (icon_ || watcherPresent()) return;
    icon_ = new QSystemTrayIcon(this);
    icon_->setToolTip(QStringLiteral("Ferrywell"));
    icon_->setContextMenu(menu_);
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) activated_(icon_->geometry());
    });
    refreshIcon();
    icon_->show();
}

void XEmbedStandIn::refreshIcon() {
    if (!icon_) return;
    QIcon icon;
    for (const QImage& image : pixmaps_()) icon.addPixmap(QPixmap::fromImage(image));
    icon_->setIcon(icon);
}

}  // namespace fw
