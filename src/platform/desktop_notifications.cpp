#include "platform/desktop_notifications.h"

#include "platform/settings.h"
#include "text/isolated_text.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QGuiApplication>

namespace fw {

namespace {

constexpr const char* service = "org.freedesktop.Notifications";
constexpr const char* path = "/org/freedesktop/Notifications";
constexpr const char* interface = "org.freedesktop.Notifications";
constexpr const char* appName = "Ferrywell";
constexpr const char* appIcon = "com.quorvex.ferrywell.desktop";
constexpr const char* downloadAction = "FW_DOWNLOAD";
constexpr const char* defaultAction = "default";
constexpr uint closedByUser = 2;
constexpr uchar normalUrgency = 1;

}  // namespace

DesktopNotifications::DesktopNotifications(std::shared_ptr<Settings> settings, QObject* parent)
    : Notifications(parent), settings_(std::move(settings)) {
    if (!isRunningAsApp()) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Naming the service makes Qt deliver only signals sent by its current owner.
    bus.connect(service, path, interface, "ActionInvoked", this, SLOT(onActionInvoked(uint, QString)));
    bus.connect(service, path, interface, "NotificationClosed", this, SLOT(onNotificationClosed(uint, uint)));
    auto* owner = new QDBusServiceWatcher(service, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(owner, &QDBusServiceWatcher::serviceOwnerChanged, this, &DesktopNotifications::onServerChanged);
}

bool DesktopNotifications::isRunningAsApp() const {
    if (qgetenv("FERRYWELL_NO_NOTIFICATIONS") == "1") return false;
    return QDBusConnection::sessionBus().isConnected();
}

void DesktopNotifications::requestPermission() {
    if (!isRunningAsApp() || permissionAsked_) return;
    permissionAsked_ = true;
    if (!capabilitiesKnown_) askCapabilities();
}

void DesktopNotifications::askCapabilities() {
    if (capabilitiesAsked_) return;
    capabilitiesAsked_ = true;
    const QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, "GetCapabilities");
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &DesktopNotifications::capabilitiesAnswered);
}

void DesktopNotifications::capabilitiesAnswered(QDBusPendingCallWatcher* watcher) {
    watcher->deleteLater();
    capabilitiesAsked_ = false;
    const QDBusPendingReply<QStringList> reply = *watcher;
    // Without an answer nothing is known of the server: post plainly and offer the actions
    // anyway, which a server without them ignores.
    capabilities_ = reply.isError() ? QStringList{QStringLiteral("actions"), QStringLiteral("body-markup")}
                                    : reply.value();
    capabilitiesKnown_ = true;
    std::vector<Pending> waiting;
    waiting.swap(waiting_);
    for (const Pending& pending : waiting) send(pending);
}

void DesktopNotifications::post(const QString& title, const QString& body, const std::optional<QString>& transferID,
                                bool inbox) {
    if (!isRunningAsApp()) return;
    if (settings_ && !settings_->boolValue(keys::notifications)) return;
    requestPermission();
    Pending pending{title, body, transferID, inbox};
    if (!capabilitiesKnown_) {
        waiting_.push_back(std::move(pending));
        askCapabilities();
        return;
    }
    send(pending);
}

void DesktopNotifications::onServerChanged() {
    // The last owner's notifications are gone with it, and its ids are the new owner's to
    // give again. Its capabilities go too, unless a question is under way: an answer that
    // comes after the change is the new owner's (or an error, the old one being gone).
    shown_.clear();
    if (!capabilitiesAsked_) capabilitiesKnown_ = false;
}

QString DesktopNotifications::escapedBody(const QString& body) {
    QString escaped;
    escaped.reserve(body.size());
    for (const QChar c : body) {
        if (c == u'&')
            escaped += QLatin1String("&amp;");
        else if (c == u'<')
            escaped += QLatin1String("&lt;");
        else if (c == u'>')
            escaped += QLatin1String("&gt;");
        else
            escaped += c;
    }
    return escaped;
}

QString DesktopNotifications::directionMark() {
    // Servers lay a body out by its first strong character: a body that starts with a
    // Hebrew name would otherwise read from the right, its code and link in the wrong order.
    return QString(fw::directionMark(QGuiApplication::layoutDirection()));
}

QString DesktopNotifications::categoryOf(const QString& title, bool inbox) {
    if (inbox) return QStringLiteral("transfer");
    // The model's titles are fixed texts: every failure begins "Couldn't", and a send to
    // one's devices while signed out is refused with the sign-in title.
    if (title.startsWith(QLatin1String("Couldn't")) || title == QLatin1String("Sign in to send to your devices"))
        return QStringLiteral("transfer.error");
    return QStringLiteral("transfer.complete");
}

void DesktopNotifications::send(const Pending& pending) {
    QStringList actions;
    if (capabilities_.contains(QLatin1String("actions"))) {
        // The default action is what a click on the notification does; "Open" is its
        // label where a server shows it as a button.
        actions << QString::fromLatin1(defaultAction) << QStringLiteral("Open");
        if (pending.inbox) actions << QString::fromLatin1(downloadAction) << QStringLiteral("Download");
    }
    const QString body =
        inDirection(QGuiApplication::layoutDirection(),
                    capabilities_.contains(QLatin1String("body-markup")) ? escapedBody(pending.body) : pending.body);
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(appIcon));
    hints.insert(QStringLiteral("category"), categoryOf(pending.title, pending.inbox));
    // Urgency travels as a byte; a server may ignore it in another type.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(normalUrgency)));
    // The desktop's usual sound for a message, where the server plays sounds at all.
    if (capabilities_.contains(QLatin1String("sound")))
        hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));

    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, "Notify");
    call << QString::fromLatin1(appName) << uint(0) << QString::fromLatin1(appIcon) << pending.title << body
         << actions << hints << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    const std::optional<QString> transferID = pending.transferID;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, transferID](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError()) return;  // nothing shown, nothing reported
        const uint id = reply.value();
        shown_.insert(id, Shown{transferID});
        emit delivered(id);
    });
}

void DesktopNotifications::onActionInvoked(uint id, const QString& actionKey) {
    const auto shown = shown_.find(id);
    if (shown == shown_.end()) return;
    NotificationResponse response;
    if (actionKey == QLatin1String(downloadAction))
        response.action = NotificationResponse::Action::download;
    else if (actionKey == QLatin1String(defaultAction))
        response.action = NotificationResponse::Action::open;
    else
        return;
    response.transferID = shown->transferID;
    // Kept until the server closes it, which may be at once or never before the user does;
    // that close is not a dismissal.
    shown->answered = true;
    emit responded(response);
}

void DesktopNotifications::onNotificationClosed(uint id, uint reason) {
    const auto shown = shown_.constFind(id);
    if (shown == shown_.cend()) return;
    const Shown closed = *shown;
    shown_.erase(shown);
    if (reason == closedByUser && !closed.answered)
        emit responded(NotificationResponse{NotificationResponse::Action::dismissed, closed.transferID});
}

}  // namespace fw
