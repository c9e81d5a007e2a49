#pragma once
// Ferrywell's icon in the system tray, and its right-click menu there.
//
// The tray icon (a StatusNotifierItem, for the panels that have a tray): put up while the
// "showMenuBarExtra" setting is on, following the setting live, and shown whenever a
// panel's watcher is on the session bus, also one that comes after us. Its image is a
// busy symbol while any send runs; a click opens or closes the panel; its context menu is
// the launcher menu (send, receive, devices, recent links, quit), built anew each time it
// opens and whenever what it shows changes (a send finishes, a link expires, the user
// signs in or out), so that a menu a panel holds open is told. When the panel's watcher
// leaves, or the setting goes off, our panel closes with it.
//
// On X11 panels that only have an XEmbed tray (no watcher on the bus when the icon is put
// up), Qt's tray icon stands in (XEmbedStandIn) until a watcher takes our item.

#include "platform/desktop_services.h"
#include "shell/tray/tray_menu.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QMenu;
class QSystemTrayIcon;

namespace fw {

class AppModel;
class StatusNotifierItem;
class XEmbedStandIn;

class TrayIcon : public QObject {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> openWindow;     // the open-window action handed to the model
        std::function<void(const QRect&)> togglePanel;  // the icon's click, with its place
        std::function<void()> closePanel;     // the tray went away
        std::function<void()> quit;
    };
    TrayIcon(AppModel& model, Actions actions, QObject* parent = nullptr);
    ~TrayIcon() override;

    // "arrow.up.circle.fill" while a send is active, else "paperplane.fill".
    static QString symbolFor(const AppModel& model);
    QString symbolName() const { return symbol_; }
    // The installed theme icon that stands for a symbol, and the pixmaps for panels that
    // do not look names up: the symbol in white on the brand green, which reads on light
    // and on dark panels.
    static QString themeIconFor(const QString& symbol);
    static QList<QImage> pixmapsFor(const QString& symbol);

    // Whether the setting asks for the icon.
    bool wanted() const;
    // The item is on the bus (wanted), whether or not a panel shows it.
    bool isPutUp() const { return item_ != nullptr; }
    // A panel's watcher has taken the item.
    bool isShown() const;
    StatusNotifierItem* item() const { return item_; }
    // The XEmbed stand-in, while there is one.
    QSystemTrayIcon* xembedIcon() const;

private:
    void follow();
    void refillMenu();
    // After what the menu shows may have changed: refills the menu the panels hold (they
    // are told when it did change), and waits for the next expiry of a shown link.
    void refreshMenuOnPanels();
    void waitForNextExpiry();
    void refreshSymbol();
    void watchJobs();
    void followXEmbed();

    AppModel& model_;
    Actions actions_;
    StatusNotifierItem* item_ = nullptr;
    XEmbedStandIn* xembed_ = nullptr;
    QMenu* menu_ = nullptr;
    TrayMenuIds menuIds_;
    Clock::CallHandle expiryCall_;
    QString symbol_;
};

}  // namespace fw
