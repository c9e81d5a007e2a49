#pragma once
// The tray icon (a StatusNotifierItem where the desktop has a tray): shown while the
// "showMenuBarExtra" setting is on, following the setting live. Its image is a busy
// symbol while any send runs; a click opens or closes the panel; its context menu is the
// launcher menu (send, receive, devices, recent links, quit), built anew each time.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QMenu;
class QSystemTrayIcon;

namespace fw {

class AppModel;

class MenuBarLabel : public QObject {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> openWindow;     // the open-window action handed to the model
        std::function<void(const QRect&)> togglePanel;  // the icon's click, with its geometry
        std::function<void()> quit;
    };
    MenuBarLabel(AppModel& model, Actions actions, QObject* parent = nullptr);
    ~MenuBarLabel() override;

    // "arrow.up.circle.fill" while a send is active, else "paperplane.fill".
    static QString symbolFor(const AppModel& model);
    QString symbolName() const { return symbol_; }
    // Whether the setting asks for the icon (it is shown only where a tray exists).
    bool wanted() const;
    // Shown, and a tray exists to show it in.
    bool isShown() const;
    QSystemTrayIcon* trayIcon() const { return tray_; }
    QMenu* contextMenu() const { return menu_; }

private:
    void follow();
    void refreshSymbol();
    void watchJobs();

    AppModel& model_;
    Actions actions_;
    QSystemTrayIcon* tray_ = nullptr;
    QMenu* menu_ = nullptr;
    QString symbol_;
};

}  // namespace fw
