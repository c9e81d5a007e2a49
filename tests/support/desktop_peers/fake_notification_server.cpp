// A notification server for tests: owns org.freedesktop.Notifications on the session
// bus, records every call, and on request emits ActionInvoked or NotificationClosed as a
// real server does after a click.
//
// Control interface com.quorvex.ferrywell.test.NotificationRecorder on the same object:
//   Calls() → s             the Notify calls so far, as a JSON list (with each hint's
//                           D-Bus signature under "hintTypes")
//   CapabilityRequests() → u how many times GetCapabilities was called
//   InvokeAction(u id, s key) emits ActionInvoked(id, key)
//   Close(u id, u reason)     emits NotificationClosed(id, reason)
// Usage: ferrywell-fake-notification-server [--capabilities a,b,c]
// Prints "ready" once the name is owned.

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QVariantMap>

#include <cstdio>

namespace {

struct Recorder {
    QStringList capabilities;
    QJsonArray calls;
    uint nextID = 1;
    uint capabilityRequests = 0;
};

QJsonValue jsonOf(const QVariant& value) {
    if (value.canConvert<QDBusVariant>()) return jsonOf(value.value<QDBusVariant>().variant());
    if (value.metaType() == QMetaType::fromType<uchar>()) return int(value.value<uchar>());  // JSON has no byte
    return QJsonValue::fromVariant(value);
}

class NotificationsAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    NotificationsAdaptor(QObject* parent, Recorder& recorder) : QDBusAbstractAdaptor(parent), recorder_(recorder) {}

public slots:
    QStringList GetCapabilities() {
        ++recorder_.capabilityRequests;
        return recorder_.capabilities;
    }
    uint Notify(const QString& appName, uint replacesID, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout) {
        const uint id = replacesID != 0 ? replacesID : recorder_.nextID++;
        QJsonObject hintsJSON;
        QJsonObject hintTypes;  // the D-Bus signature each hint came in ("y" for a byte)
        for (auto it = hints.begin(); it != hints.end(); ++it) {
            hintsJSON.insert(it.key(), jsonOf(it.value()));
            const QVariant value = it.value().canConvert<QDBusVariant>() ? it.value().value<QDBusVariant>().variant()
                                                                         : it.value();
            hintTypes.insert(it.key(), QString::fromLatin1(QDBusMetaType::typeToSignature(value.metaType())));
        }
        recorder_.calls.append(QJsonObject{{"id", qint64(id)},
                                           {"appName", appName},
                                           {"replacesID", qint64(replacesID)},
                                           {"appIcon", appIcon},
                                           {"summary", summary},
                                           {"body", body},
                                           {"actions", QJsonArray::fromStringList(actions)},
                                           {"hints", hintsJSON},
                                           {"hintTypes", hintTypes},
                                           {"timeout", timeout}});
        return id;
    }
    void CloseNotification(uint id) { emit NotificationClosed(id, 3); }
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
        vendor = QStringLiteral("Ferrywell tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("fake-notification-server");
    }

signals:
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);

private:
    Recorder& recorder_;
};

class RecorderAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.quorvex.ferrywell.test.NotificationRecorder")
public:
    RecorderAdaptor(QObject* parent, Recorder& recorder, NotificationsAdaptor& server)
        : QDBusAbstractAdaptor(parent), recorder_(recorder), server_(server) {}

public slots:
    QString Calls() { return QString::fromUtf8(QJsonDocument(recorder_.calls).toJson(QJsonDocument::Compact)); }
    uint CapabilityRequests() { return recorder_.capabilityRequests; }
    void InvokeAction(uint id, const QString& key) { emit server_.ActionInvoked(id, key); }
    void Close(uint id, uint reason) { emit server_.NotificationClosed(id, reason); }

private:
    Recorder& recorder_;
    NotificationsAdaptor& server_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Recorder recorder;
    recorder.capabilities = QStringList{"actions", "body", "body-markup"};
    const QStringList args = app.arguments();
    const qsizetype flag = args.indexOf(QStringLiteral("--capabilities"));
    if (flag >= 0 && flag + 1 < args.size()) recorder.capabilities = args[flag + 1].split(u',', Qt::SkipEmptyParts);

    QObject object;
    auto* server = new NotificationsAdaptor(&object, recorder);
    new RecorderAdaptor(&object, recorder, *server);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &object) ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        std::fprintf(stderr, "cannot serve org.freedesktop.Notifications: %s\n",
                     qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "fake_notification_server.moc"
