#pragma once
// Qt's own tray icon, standing in for ours on X11 trays that only speak XEmbed.
//
// Qt's tray icon decides once, when first made, between a StatusNotifierItem and XEmbed;
// it is made only while no watcher is on the bus, so it is always XEmbed, and it goes as
// soon as a watcher has taken our own item (else one panel would show two icons).

#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>

#include <functional>

class QMenu;
class QSystemTrayIcon;

namespace fw {

class StatusNotifierItem;

class XEmbedStandIn : public QObject {
    Q_OBJECT
public:
    // menu: the tray icon's menu, for a right click. activated: a left click, with the
    // icon's place on the screen. pixmaps: the tray icon's images as they are now.
    XEmbedStandIn(QMenu* menu, std::function<void(const QRect&)> activated,
                  std::function<QList<QImage>()> pixmaps, QObject* parent = nullptr);
    ~XEmbedStandIn() override;

    // Puts Qt's icon up or takes it down, after our item came, went or was taken: it is
    // needed while the item is put up on X11 and no watcher has taken it.
    void follow(const StatusNotifierItem* item);
    // Shows the tray icon's images anew (the symbol changed).
    void refreshIcon();
    // Qt's icon, while it stands in.
    QSystemTrayIcon* icon() const { return icon_; }

private:
    QMenu* menu_;
    std::function<void(const QRect&)> activated_;
    std::function<QList<QImage>()> pixmaps_;
    QSystemTrayIcon* icon_ = nullptr;
};

}  // namespace fw
