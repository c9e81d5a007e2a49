#pragma once
// The tray icon's panel: a frameless tool window with compact drop zones, the latest jobs,
// recent links and shortcuts. It does not close when it loses focus (a drag from the file
// manager must be able to reach it); it closes on Escape, on a second click of the icon, or
// after an action that goes elsewhere (opening the window or Settings, quitting).

#include <QRect>
#include <QWidget>

namespace fw {

class AppModel;

class MenuBarView : public QWidget {
    Q_OBJECT
public:
    explicit MenuBarView(AppModel& model, QWidget* parent = nullptr);
    ~MenuBarView() override;

    // Shows the panel next to the tray icon's geometry (near the cursor when the geometry
    // is empty) and activates it.
    void showNear(const QRect& trayGeometry);
    // The tray icon's click: hides the panel when it is shown, shows it near the icon otherwise.
    void toggleAt(const QRect& trayGeometry);

signals:
    // The panel closed itself (Escape, or an action that goes elsewhere).
    void closeRequested();
    // The footer's Settings button: the shell opens the Settings window.
    void settingsRequested();
    // The footer's "Quit Ferrywell": the shell quits the application.
    void quitRequested();

private:
    AppModel& model_;
};

}  // namespace fw
