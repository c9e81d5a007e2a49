#pragma once
// The application and its scenes: the main window (made on first use, at most once,
// hidden rather than destroyed when closed), the settings window, the About panel and the
// tray icon with its panel. It hands the model what the model may not do itself: opening
// and raising the main window and the dialog that chooses files and folders.

#include "shell/about_panel.h"
#include "shell/main_window.h"
#include "shell/tray/tray_panel.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QRect>
#include <QVariantMap>

#include <memory>

namespace fw {

class AppDelegate;
class AppModel;
class TrayIcon;

class FerrywellApp : public QObject {
    Q_OBJECT
public:
    explicit FerrywellApp(AppModel& model, QObject* parent = nullptr);
    ~FerrywellApp() override;

    AppModel& model() const { return model_; }
    AppDelegate& delegate() const { return *delegate_; }

    // The open-window action of the scene "main": makes the window the first time, then
    // shows it, raises it and gives it the focus.
    void openMainWindow();
    // Raises a main window that is showing; false when none is.
    bool raiseMainWindow();
    MainWindow* mainWindow() const { return mainWindow_; }

    void showSettingsWindow();
    QWidget* settingsWindow() const { return settingsWindow_; }
    void showAboutPanel();
    AboutPanel* aboutPanel() const { return about_; }

    TrayIcon* trayIcon() const { return trayIcon_; }
    TrayPanel* panel() const { return panel_; }
    void togglePanel(const QRect& trayGeometry);

    bool hasVisibleWindows() const;
    void raiseVisibleWindows();
    // Takes the activation token a launcher handed the caller, so that the window raised
    // next may take the focus (Wayland asks for one).
    void takeActivationToken(const QVariantMap& platformData);

    // Ends the application: every window closes and the event loop returns.
    void quit();

private:
    void installModelHooks();
    static void present(QWidget* window);

    AppModel& model_;
    std::unique_ptr<AppDelegate> delegate_;
    QPointer<MainWindow> mainWindow_;
    QPointer<QWidget> settingsWindow_;
    QPointer<AboutPanel> about_;
    QPointer<TrayPanel> panel_;
    TrayIcon* trayIcon_ = nullptr;
};

}  // namespace fw
