#pragma once
// The application's launch wiring and its answers to the desktop: notifications and the
// model's start at launch, opened files and ferrywell: links, a second start (reopen), the
// desktop entry's actions, the two file-manager verbs, and taps on our notifications.

#include "shell/application_bus.h"
#include "shell/file_manager_verbs.h"

#include <QObject>
#include <QStringList>

namespace fw {

class AppModel;
class FerrywellApp;

class AppDelegate : public QObject {
    Q_OBJECT
public:
    AppDelegate(AppModel& model, FerrywellApp& app, QObject* parent = nullptr);

    // Before the first window: notification answers are routed from now on.
    void applicationWillFinishLaunching();
    // Then the model starts (account refresh, update check, inbox poll).
    void applicationDidFinishLaunching();
    // Opened items, exactly as they came (file URLs and ferrywell: links alike).
    void applicationOpenURLs(const QStringList& urls);
    // Closing the last window leaves the application running: the inbox poll, automatic
    // downloads, notification actions and links copied after background sends need it.
    static bool applicationShouldTerminateAfterLastWindowClosed() { return false; }
    // With no visible window and an open-window action at hand: opens the main window
    // and returns false. Otherwise true: the default reopening (reopen()) runs.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    // A start without arguments: the reopen rule, then, when it leaves it to the default,
    // the visible windows are raised, or the main window opened when there is none.
    void reopen();

    void dockSend();
    void dockReceive();
    void dockDevices();

    ServiceProvider& services() { return services_; }
    // What the instance's bus object does with each call.
    ApplicationHandlers busHandlers();
    // Runs this process's own request (the first start, which became the instance).
    // Returns the error text of a refused verb.
    std::optional<QString> run(const LaunchRequest& request);

private:
    // What an action is refused with before it runs: an action we do not have, a verb
    // without a file. None when it can run.
    static std::optional<QString> refuseAction(const QString& name, const QStringList& strings);
    std::optional<QString> activateAction(const QString& name, const QStringList& strings);

    AppModel& model_;
    FerrywellApp& app_;
    ServiceProvider services_;
    bool notificationsWired_ = false;
};

}  // namespace fw
