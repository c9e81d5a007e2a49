#include "shell/ferrywell_app.h"

#include "model/app_model.h"
#include "screens/files_and_folders_dialog.h"
#include "screens/settings/settings_view.h"
#include "shell/about_panel.h"
#include "shell/app_delegate.h"
#include "shell/main_window.h"
#include "shell/tray/tray_icon.h"
#include "shell/tray/tray_panel.h"
#include "shell/window_activation.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace fw {

FerrywellApp::FerrywellApp(AppModel& model, QObject* parent)
    : QObject(parent), model_(model), delegate_(std::make_unique<AppDelegate>(model, *this)) {
    installModelHooks();
    TrayIcon::Actions trayActions;
    trayActions.openWindow = [this] { openMainWindow(); };
    trayActions.togglePanel = [this](const QRect& geometry) { togglePanel(geometry); };
    trayActions.closePanel = [this] {
        if (panel_) panel_->hide();
    };
    trayActions.quit = [this] { quit(); };
    trayIcon_ = new TrayIcon(model_, std::move(trayActions), this);
}

FerrywellApp::~FerrywellApp() {
    delete panel_;
    delete about_;
    delete settingsWindow_;
    delete mainWindow_;
}

void FerrywellApp::installModelHooks() {
    // The window scene's own open-window action, there from the start: a start for a
    // verb or a notification may need the window before anything has shown.
    model_.setOpenWindowAction([this] { openMainWindow(); });
    model_.setMainWindowRaiser([this] { return raiseMainWindow(); });
    // Files and folders together, several at once, over the main window when it shows.
    model_.setFilePicker(filesAndFoldersPicker([this]() -> QWidget* { return mainWindow_; }));
}

void FerrywellApp::present(QWidget* window) {
    window->show();
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->raise();
    window->activateWindow();
}

void FerrywellApp::openMainWindow() {
    if (!mainWindow_) {
        MainWindow::Commands commands;
        commands.openWindow = [this] { openMainWindow(); };
        commands.showSettings = [this] { showSettingsWindow(); };
        commands.showAbout = [this] { showAboutPanel(); };
        commands.quit = [this] { quit(); };
        mainWindow_ = new MainWindow(model_, std::move(commands));
    }
    present(mainWindow_);
}

bool FerrywellApp::raiseMainWindow() {
    if (!mainWindow_ || !mainWindow_->isVisible()) return false;
    present(mainWindow_);
    return true;
}

void FerrywellApp::showSettingsWindow() {
    if (!settingsWindow_) {
        auto* settings = new SettingsView(model_);
        settings->setAttribute(Qt::WA_DeleteOnClose, false);
        // The desktop adds the application's display name: "Settings — Ferrywell".
        if (settings->windowTitle().isEmpty()) settings->setWindowTitle(QStringLiteral("Settings"));
        settings->setWindowIcon(applicationIcon());
        // Back from its folder dialog as the main window is from its file dialog.
        keepActiveWithTheKeyboard(settings);
        settingsWindow_ = settings;
    }
    present(settingsWindow_);
}

void FerrywellApp::showAboutPanel() {
    if (!about_) about_ = new AboutPanel(mainWindow_);
    present(about_);
}

void FerrywellApp::togglePanel(const QRect& trayGeometry) {
    if (!panel_) {
        panel_ = new TrayPanel(model_);
        connect(panel_, &TrayPanel::settingsRequested, this, [this] {
            panel_->hide();
            showSettingsWindow();
        });
        connect(panel_, &TrayPanel::quitRequested, this, &FerrywellApp::quit);
    }
    panel_->toggleAt(trayGeometry);
}

bool FerrywellApp::hasVisibleWindows() const {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->isWindow() && !(window->windowFlags() & Qt::Popup) &&
            window != static_cast<QWidget*>(panel_))
            return true;
    return false;
}

void FerrywellApp::raiseVisibleWindows() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->isWindow() && !(window->windowFlags() & Qt::Popup) &&
            window != static_cast<QWidget*>(panel_))
            present(window);
}

void FerrywellApp::takeActivationToken(const QVariantMap& platformData) {
    // Qt's Wayland backend uses (and then forgets) XDG_ACTIVATION_TOKEN when a window asks
    // to be activated; on X11 raising needs no token.
    const QString token = platformData.value(QStringLiteral("activation-token")).toString();
    if (!token.isEmpty() && QGuiApplication::platformName() == QLatin1String("wayland"))
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
}

void FerrywellApp::quit() {
    if (panel_) panel_->hide();
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

}  // namespace fw
