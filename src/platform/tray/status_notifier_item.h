#pragma once
// The tray icon as a StatusNotifierItem of our own on the session bus: the item the panels
// of KDE, XFCE, LXQt, Cinnamon, MATE and GNOME's AppIndicator extension show. Qt's own
// tray decides once at start whether a panel exists and exports the lower-case application
// name and no icon name a theme has; this one exports what a panel needs (an icon name of
// our installed theme icons, pixmaps that read on light and dark panels, the title
// "Ferrywell"), and registers again whenever a panel's watcher appears.
//
// Its context menu is the given actions, exported as a com.canonical.dbusmenu so that the
// panel draws it (Wayland lets no client place a menu of its own next to the panel); a
// panel that draws no menu asks the owner for its own (menuRequested).
//
// Every call a panel makes has its answer first; what it asks for runs after that, from
// the event loop (a modal dialog opened inside a call would hold its answer until the
// dialog closes, and the panel stops waiting long before).

#include <QDBusConnection>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QDBusServiceWatcher;

namespace fw {

class DBusMenuExporter;

class StatusNotifierItem : public QObject {
    Q_OBJECT
public:
    static constexpr const char* watcherService = "org.kde.StatusNotifierWatcher";

    // menuActions: the context menu's actions as they are now, asked each time a panel
    // opens it or the owner says its content changed (the owner may make them anew then).
    // They carry their ids (DBusMenuExporter::setItemId).
    StatusNotifierItem(QDBusConnection bus, std::function<QList<QAction*>()> menuActions,
                       QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    // A watcher took the item: a panel may show it.
    bool isRegistered() const { return registered_; }
    QString serviceName() const { return serviceName_; }

    // The icon by its theme name, with the pixmaps for panels that do not look names up.
    void setIcon(const QString& iconName, const QList<QImage>& pixmaps);

    // What the adaptor answers.
    QString iconName() const { return iconName_; }
    const QList<QImage>& pixmaps() const { return pixmaps_; }
    QString iconThemePath() const { return iconThemePath_; }

    // What the menu shows may have changed: panels holding it hear of it, once for all
    // the changes of one turn of the event loop.
    void refreshMenuSoon();

signals:
    // A click on the icon (Activate), at the point the panel gives, in Qt's coordinates
    // (or 0, 0 when it gives none).
    void activated(QPoint at);
    // A panel that draws no menu of its own asks for ours (ContextMenu), at its point in
    // Qt's coordinates (or 0, 0).
    void menuRequested(QPoint at);
    // The watcher left (the panel closed) or took the item.
    void watcherGone();
    void registeredChanged(bool registered);
    // For the adaptor's signals.
    void iconChanged();

private:
    void registerWithWatcher();
    void setRegistered(bool registered);

    QDBusConnection bus_;
    std::unique_ptr<DBusMenuExporter> menuExporter_;
    QDBusServiceWatcher* watcher_ = nullptr;
    QString serviceName_;
    QString iconName_;
    QList<QImage> pixmaps_;
    QString iconThemePath_;
    bool exported_ = false;
    bool registered_ = false;
    bool menuCheckPending_ = false;
};

}  // namespace fw
