/*
 * Turns desktop events into calls on the model, the app's windows and the service provider.
 * Requests come in two ways: from other processes through the handlers made by busHandlers(), and
 * from this process's own command line through run(). Both end in the same methods, so a forwarded
 * start behaves like a first one. Actions pass refuseAction() before anything runs.
 */
#include "shell/app_delegate.h"

#include "model/app_model.h"
#include "shell/ferrywell_app.h"
#include "shell/notification_routing.h"

#include <QUrl>

namespace fw {

// The model and app are held by reference and must outlive this object.
AppDelegate::AppDelegate(AppModel& model, FerrywellApp& app, QObject* parent)
    : QObject(parent), model_(model), app_(app), services_(model) {}

void AppDelegate::applicationWillFinishLaunching() {
    // Only where notifications reach a desktop; the Download action itself comes with
    // every inbox notification the platform layer posts.
    const std::shared_ptr<Notifications>& notifications = model_.platform().notifications;
    // The flag keeps a second call from connecting again, which would handle each response twice.
    if (!notifications || !notifications->isRunningAsApp() || notificationsWired_) return;
    notificationsWired_ = true;
    connect(notifications.get(), &Notifications::responded, this,
            [this](const NotificationResponse& response) { handleNotificationResponse(model_, response); });
}

void AppDelegate::applicationDidFinishLaunching() { model_.start(); }

void AppDelegate::applicationOpenURLs(const QStringList& urls) { model_.handleOpenURLs(urls); }

// False means the model has already been asked for the main window and the caller must do nothing
// more; true leaves the reopening to the caller.
bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows) {
    if (!hasVisibleWindows && model_.hasOpenWindowAction()) {
        // No main window is showing, so the model calls the handed-over action.
        model_.showMainWindow(std::nullopt);
        return false;
    }
    return true;
}

void AppDelegate::reopen() {
    // With no visible window and no open-window action in the model, this check returns true and
    // openMainWindow() below runs.
    if (!applicationShouldHandleReopen(app_.hasVisibleWindows())) return;
    if (app_.hasVisibleWindows()) app_.raiseVisibleWindows();
    else app_.openMainWindow();
}

void AppDelegate::dockSend() {
    model_.showMainWindow(AppTab::send);
    model_.chooseFiles(std::nullopt);
}

void AppDelegate::dockReceive() { model_.showMainWindow(AppTab::receive); }

void AppDelegate::dockDevices() { model_.showMainWindow(AppTab::devices); }

namespace {

QList<QUrl> urlsOf(const QStringList& strings) {
    QList<QUrl> urls;
    for (const QString& text : strings) urls.push_back(QUrl(text));
    return urls;
}

bool isVerb(const QString& name) {
    return name == QLatin1String(actions::getLink) || name == QLatin1String(actions::sendToDevices);
}

}  // namespace

// Decides from the name and strings alone, so the bus can ask before it answers its caller. The
// two verbs are judged by their items; the other two known actions ignore them.
std::optional<QString> AppDelegate::refuseAction(const QString& name, const QStringList& strings) {
    if (isVerb(name)) return ServiceProvider::refusal(urlsOf(strings));
    if (name == QLatin1String(actions::sendFiles) || name == QLatin1String(actions::receive)) return std::nullopt;
    return noSuchActionText(name);
}

// Checks the refusal itself because run() comes here directly, without the bus's earlier check.
// Past it the name is one of four known ones, so the final else can only mean sendToDevices.
std::optional<QString> AppDelegate::activateAction(const QString& name, const QStringList& strings) {
    if (const std::optional<QString> refused = refuseAction(name, strings)) return refused;
    if (name == QLatin1String(actions::sendFiles)) dockSend();
    else if (name == QLatin1String(actions::receive)) dockReceive();
    else if (name == QLatin1String(actions::getLink)) return services_.getLink(urlsOf(strings));
    else return services_.sendToDevices(urlsOf(strings));
    return std::nullopt;
}

// The handlers capture this object, so it must still exist whenever the bus object calls them.
// Those that act hand over the activation token first, before any window is shown or raised.
ApplicationHandlers AppDelegate::busHandlers() {
    ApplicationHandlers handlers;
    handlers.activate = [this](const QVariantMap& platformData) {
        app_.takeActivationToken(platformData);
        reopen();
    };
    handlers.open = [this](const QStringList& uris, const QVariantMap& platformData) {
        app_.takeActivationToken(platformData);
        applicationOpenURLs(uris);
    };
    handlers.refuseAction = [](const QString& name, const QStringList& strings) {
        return refuseAction(name, strings);
    };
    handlers.activateAction = [this](const QString& name, const QStringList& strings,
                                     const QVariantMap& platformData) {
        app_.takeActivationToken(platformData);
        // The returned text is dropped: the bus caller was answered before this runs, and refusals
        // were reported through refuseAction.
        activateAction(name, strings);
    };
    return handlers;
}

std::optional<QString> AppDelegate::run(const LaunchRequest& request) {
    switch (request.kind) {
    case LaunchRequest::Kind::activate: reopen(); return std::nullopt;
    case LaunchRequest::Kind::busActivation: return std::nullopt;  // the call that started us follows
    case LaunchRequest::Kind::open: applicationOpenURLs(request.items); return std::nullopt;
    case LaunchRequest::Kind::getLink: return activateAction(QLatin1String(actions::getLink), request.items);
    case LaunchRequest::Kind::sendToDevices:
        return activateAction(QLatin1String(actions::sendToDevices), request.items);
    case LaunchRequest::Kind::action: return activateAction(request.action, {});
    // These kinds have nothing to run here and yield no error text.
    case LaunchRequest::Kind::help: case LaunchRequest::Kind::version: case LaunchRequest::Kind::badOption: break;
    }
    return std::nullopt;
}

}  // namespace fw
