#pragma once
// Notifications through the desktop's notification server (org.freedesktop.Notifications
// on the session bus). The server's capabilities are asked first (that call is the
// permission request on Linux); posts made before the answer wait for it, so a server
// without "actions" is never sent buttons it cannot show. Nothing blocks the caller.
//
// ActionInvoked and NotificationClosed are broadcast signals: only those from the
// server's owner and for ids that our own Notify calls got back are taken. A notification
// answers until the server closes it: a server may leave it on screen after an action
// (dunst does) and still offer its other actions. A new owner of the service (a restarted
// server) numbers its notifications anew and may differ in what it can show, so the last
// owner's notifications are forgotten and its capabilities asked again.

#include "platform/desktop_services.h"

#include <QHash>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

class QDBusPendingCallWatcher;

namespace fw {

class Settings;

class DesktopNotifications : public Notifications {
    Q_OBJECT
public:
    explicit DesktopNotifications(std::shared_ptr<Settings> settings, QObject* parent = nullptr);

    // A session bus is reachable and FERRYWELL_NO_NOTIFICATIONS is not "1".
    bool isRunningAsApp() const override;
    void requestPermission() override;
    void post(const QString& title, const QString& body, const std::optional<QString>& transferID,
              bool inbox) override;

    // The markup-escaped form of a body (& < >).
    static QString escapedBody(const QString& body);
    // What a body starts with: the mark of the interface's direction.
    static QString directionMark();
    // The freedesktop category of a notification: "transfer" for an inbox arrival,
    // "transfer.error" for a send or download that could not happen, else
    // "transfer.complete".
    static QString categoryOf(const QString& title, bool inbox);

signals:
    // The server took a notification and gave it this id (for tests and diagnostics).
    void delivered(uint id);

private slots:
    void onActionInvoked(uint id, const QString& actionKey);
    void onNotificationClosed(uint id, uint reason);
    void onServerChanged();

private:
    struct Pending {
        QString title;
        QString body;
        std::optional<QString> transferID;
        bool inbox = false;
    };
    // One of our notifications that the server has not closed yet.
    struct Shown {
        std::optional<QString> transferID;  // inbox notifications only
        bool answered = false;              // an action was taken: a close is no dismissal
    };
    void askCapabilities();
    void capabilitiesAnswered(QDBusPendingCallWatcher* watcher);
    void send(const Pending& pending);

    std::shared_ptr<Settings> settings_;
    bool capabilitiesKnown_ = false;
    bool capabilitiesAsked_ = false;  // a GetCapabilities call is under way
    QStringList capabilities_;
    std::vector<Pending> waiting_;
    QHash<uint, Shown> shown_;  // by the id the server gave
};

}  // namespace fw
