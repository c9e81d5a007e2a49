/*
 * Keeps the application to one instance over D-Bus. The running instance claims the bus name with
 * claim() and receives calls in the scriptable slots, which pass them to the handlers; a later
 * process sends its launch request with forwardToRunningInstance(). Slots put off the real work
 * until the caller has its answer, so only a refusal known beforehand can reach the caller as an
 * error.
 */
#include "shell/application_bus.h"

#include "platform/after_the_answer.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>

#include <cstdio>

namespace fw {

ApplicationBus::ApplicationBus(ApplicationHandlers handlers, QObject* parent)
    : QObject(parent), handlers_(std::move(handlers)) {}

// Gives up the name before the object, the reverse of claim(), so the name never points here
// without an object behind it.
ApplicationBus::~ApplicationBus() {
    if (owns_ && bus_.isConnected()) bus_.unregisterService(QLatin1String(kBusName));
    if (registered_ && bus_.isConnected()) bus_.unregisterObject(QLatin1String(kBusPath));
}

// Returns true only when this process now owns the name. A failed registration of the name also
// withdraws the object and clears registered_, so a later call starts afresh.
bool ApplicationBus::claim(QDBusConnection bus) {
    bus_ = bus;
    if (!bus.isConnected() || !bus.interface()) return false;
    // The object first, so that a call arriving the moment the name is ours finds it.
    if (!registered_)
        registered_ = bus.registerObject(QLatin1String(kBusPath), this, QDBusConnection::ExportScriptableSlots);
    if (!registered_) return false;
    // Without queueing, a process that finds the name taken learns so at once instead of
    // inheriting it later; without replacement, no later process can take it over.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus.interface()->registerService(
        QLatin1String(kBusName), QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    owns_ = reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
    if (!owns_) {
        bus.unregisterObject(QLatin1String(kBusPath));
        registered_ = false;
    }
    return owns_;
}

void ApplicationBus::Activate(const QVariantMap& platformData) {
    // The arguments are captured by value because the work runs after this call has returned.
    runAfterTheAnswer(this, [this, platformData] {
        if (handlers_.activate) handlers_.activate(platformData);
    });
}

void ApplicationBus::Open(const QStringList& uris, const QVariantMap& platformData) {
    runAfterTheAnswer(this, [this, uris, platformData] {
        if (handlers_.open) handlers_.open(uris, platformData);
    });
}

void ApplicationBus::ActivateAction(const QString& name, const QVariantList& parameter,
                                    const QVariantMap& platformData) {
    // A refusal must be settled before the deferred work, while an error can still be the reply.
    // With no activateAction handler, every name is refused as unknown.
    const QStringList strings = actionStrings(parameter);
    std::optional<QString> error;
    if (!handlers_.activateAction) error = noSuchActionText(name);
    else if (handlers_.refuseAction) error = handlers_.refuseAction(name, strings);
    if (error) {
        // An error reply needs a D-Bus call to answer; a direct call in the process just returns.
        if (calledFromDBus()) sendErrorReply(QLatin1String(kActionRefusedError), *error);
        return;
    }
    runAfterTheAnswer(this, [this, name, strings, platformData] {
        if (handlers_.activateAction) handlers_.activateAction(name, strings, platformData);
    });
}

// Flattens an action's parameter into one list: a single element holding the array ["a", "b"]
// gives "a", "b", and so do two separate strings. Elements of other types are skipped, and an
// empty parameter gives an empty list.
QStringList actionStrings(const QVariantList& parameter) {
    QStringList strings;
    for (const QVariant& element : parameter) {
        QVariant value = element;
        // A variant inside the array arrives wrapped, so one layer is taken off before the type is
        // tested.
        if (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
            value = value.value<QDBusVariant>().variant();
        // Arrays nested in a variant can arrive still undecoded, as a QDBusArgument, and must be
        // read out by streaming.
        if (value.userType() == qMetaTypeId<QDBusArgument>()) {
            QStringList list;
            value.value<QDBusArgument>() >> list;
            strings += list;
        } else if (value.userType() == QMetaType::QStringList) {
            strings += value.toStringList();
        } else if (value.userType() == QMetaType::QString) {
            strings.push_back(value.toString());
        }
    }
    return strings;
}

// Unset and empty variables are both left out, so a key that is present has a usable value.
QVariantMap currentPlatformData() {
    QVariantMap data;
    const QString token = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    if (!token.isEmpty()) data.insert(QStringLiteral("activation-token"), token);
    const QString startup = qEnvironmentVariable("DESKTOP_STARTUP_ID");
    if (!startup.isEmpty()) data.insert(QStringLiteral("desktop-startup-id"), startup);
    return data;
}

// Returns an exit code when the request is settled: 0 when the instance accepted it, 1 when it
// failed. None means no instance could be reached, so the caller may go on by itself.
std::optional<int> forwardToRunningInstance(QDBusConnection bus, const LaunchRequest& request) {
    if (!bus.isConnected()) return std::nullopt;
    const QVariantMap platformData = currentPlatformData();
    QDBusMessage call;
    const auto method = [&](const char* name) {
        return QDBusMessage::createMethodCall(QLatin1String(kBusName), QLatin1String(kBusPath),
                                              QLatin1String(kApplicationInterface), QLatin1String(name));
    };
    switch (request.kind) {
    case LaunchRequest::Kind::activate:
    case LaunchRequest::Kind::busActivation:
        call = method("Activate");
        call << platformData;
        break;
    case LaunchRequest::Kind::open:
        call = method("Open");
        call << request.items << platformData;
        break;
    case LaunchRequest::Kind::getLink:
    case LaunchRequest::Kind::sendToDevices:
    case LaunchRequest::Kind::action: {
        call = method("ActivateAction");
        const QString name = request.kind == LaunchRequest::Kind::getLink        ? QLatin1String(actions::getLink)
                             : request.kind == LaunchRequest::Kind::sendToDevices ? QLatin1String(actions::sendToDevices)
                                                                                   : request.action;
        // For the verbs the whole item list becomes one element: two files give one array of two
        // strings, which actionStrings() unpacks on the other side. A plain action sends an empty
        // parameter.
        QVariantList parameter;
        if (request.kind != LaunchRequest::Kind::action) parameter.push_back(QVariant(request.items));  // av holding one as
        call << name << QVariant::fromValue(parameter) << platformData;
        break;
    }
    case LaunchRequest::Kind::help: case LaunchRequest::Kind::version: case LaunchRequest::Kind::badOption: return 1;
    }
    // The instance answers at once and only then does the work.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 25000);
    if (reply.type() == QDBusMessage::ReplyMessage) return 0;
    const QString errorName = reply.errorName();
    // Only these two errors mean that nobody owns the name. Others, such as a refusal or no reply
    // within 25 seconds, are printed and end in 1, since an instance may well be running.
    if (errorName == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        errorName == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return std::nullopt;
    std::fprintf(stderr, "%s\n", qPrintable(reply.errorMessage().isEmpty() ? errorName : reply.errorMessage()));
    return 1;
}

}  // namespace fw
