#pragma once
// The tray icon as a StatusNotifierItem of our own on the session bus: the item the panels
// of KDE, XFCE, LXQt, Cinnamon, MATE and GNOME's AppIndicator extension show. Qt's own
// tray decides once at start whether a panel exists and exports the lower-case application
// name and no icon name a theme has; this one exports what a panel needs (an icon name of
// our installed theme icons, pixmaps that read on light and dark panels, the title
// "Ferrywell"), and registers again whenever a panel's watcher appears.
//
// Its context menu is the given QMenu, exported as a com.canonical.dbusmenu so that the
// panel draws it (Wayland lets no client place a menu of its own next to the panel).

#include <QDBusConnection>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>

class QMenu;
class QDBusServiceWatcher;

namespace fw {

class DBusMenuExporter;

class StatusNotifierItem : public QObject {
    Q_OBJECT
public:
    static constexpr const char* watcherService = "org.kde.StatusNotifierWatcher";

    // menu: the context menu, refreshed by `refreshMenu` each time a panel opens it.
    StatusNotifierItem(QDBusConnection bus, QMenu* menu, std::function<void()> refreshMenu,
                       QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    // The exported name and path are on the bus (false when the bus refused them).
    bool isExported() const { return exported_; }
    // A watcher took the item: a panel may show it.
    bool isRegistered() const { return registered_; }
    QString serviceName() const { return serviceName_; }

    // The icon by its theme name, with the pixmaps for panels that do not look names up.
    void setIcon(const QString& iconName, const QList<QImage>& pixmaps);

    // What the adaptor answers.
    QString iconName() const { return iconName_; }
    const QList<QImage>& pixmaps() const { return pixmaps_; }
    QString iconThemePath() const { return iconThemePath_; }
    void popUpMenu(QPoint at);

signals:
    // A click on the icon (Activate), at the screen point the panel gives (or 0, 0).
    void activated(QPoint at);
    // The watcher left (the panel closed) or took the item.
    void watcherGone();
    void registeredChanged(bool registered);
    // For the adaptor's signals.
    void iconChanged();

private:
    void registerWithWatcher();
    void setRegistered(bool registered);

    QDBusConnection bus_;
    QMenu* menu_;
    std::function<void()> refreshMenu_;
    std::unique_ptr<DBusMenuExporter> menuExporter_;
    QDBusServiceWatcher* watcher_ = nullptr;
    QString serviceName_;
    QString iconName_;
    QList<QImage> pixmaps_;
    QString iconThemePath_;
    bool exported_ = false;
    bool registered_ = false;
};

}  // namespace fw
