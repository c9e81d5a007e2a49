#pragma once
// One running Ferrywell per user session. The first process owns the session-bus name
// com.quorvex.ferrywell.desktop and serves org.freedesktop.Application on
// /com/quorvex/ferrywell/desktop (what launchers call for a DBusActivatable desktop
// entry); a later start hands its request to that process and exits.

#include "shell/launch_request.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace fw {

inline constexpr const char* kBusName = "com.quorvex.ferrywell.desktop";
inline constexpr const char* kBusPath = "/com/quorvex/ferrywell/desktop";
inline constexpr const char* kApplicationInterface = "org.freedesktop.Application";
// The error a refused action answers with (its message is the user's text).
inline constexpr const char* kActionRefusedError = "com.quorvex.ferrywell.desktop.Error.Refused";

// What the running instance does with each call; each gets the caller's platform data
// (an activation token, a startup id). The caller has its answer before any of them
// runs: work that opens a dialog would otherwise hold the answer (and later calls) until
// the dialog closes.
struct ApplicationHandlers {
    std::function<void(const QVariantMap& platformData)> activate;
    std::function<void(const QStringList& uris, const QVariantMap& platformData)> open;
    // Decides from the call alone, before the answer, whether the action can run: the
    // error text to answer with, or none.
    std::function<std::optional<QString>(const QString& name, const QStringList& strings)> refuseAction;
    // strings: those of the action's parameter (actionStrings).
    std::function<void(const QString& name, const QStringList& strings, const QVariantMap& platformData)>
        activateAction;
};

class ApplicationBus : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    explicit ApplicationBus(ApplicationHandlers handlers, QObject* parent = nullptr);
    ~ApplicationBus() override;

    // Serves the object and asks for the name without queueing. True when this process
    // now owns the name; false when another does (or the bus is unreachable).
    bool claim(QDBusConnection bus);
    bool ownsName() const { return owns_; }
    // Calls are served only from the event loop, so the instance may set these once it
    // has made its application.
    void setHandlers(ApplicationHandlers handlers) { handlers_ = std::move(handlers); }

public slots:
    Q_SCRIPTABLE void Activate(const QVariantMap& platformData);
    Q_SCRIPTABLE void Open(const QStringList& uris, const QVariantMap& platformData);
    Q_SCRIPTABLE void ActivateAction(const QString& name, const QVariantList& parameter,
                                     const QVariantMap& platformData);

private:
    ApplicationHandlers handlers_;
    QDBusConnection bus_{QString()};
    bool registered_ = false;
    bool owns_ = false;
};

// The strings inside an action's parameter (one "as", or strings one by one).
QStringList actionStrings(const QVariantList& parameter);

// This start's platform data: the activation token or startup id it was given.
QVariantMap currentPlatformData();

// Hands the request to the instance that owns the name. Returns the exit status for this
// process (0, or 1 with a one-line message on standard error), or none when no instance
// answers (the caller then becomes the instance).
std::optional<int> forwardToRunningInstance(QDBusConnection bus, const LaunchRequest& request);

}  // namespace fw
