// A stand-in for logind on the bus that DBUS_SYSTEM_BUS_ADDRESS names: owns
// org.freedesktop.login1 and emits org.freedesktop.login1.Manager.PrepareForSleep from
// /org/freedesktop/login1 when asked through
// com.quorvex.ferrywell.test.Login1Control.EmitPrepareForSleep(b).
// Prints "ready" once the name is owned.

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusError>

#include <cstdio>

namespace {

// Declares the signal under logind's interface name. Nothing in this class emits it;
// ControlAdaptor does.
class ManagerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    explicit ManagerAdaptor(QObject* parent) : QDBusAbstractAdaptor(parent) {}
signals:
    void PrepareForSleep(bool start);
};

class ControlAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.quorvex.ferrywell.test.Login1Control")
public:
    ControlAdaptor(QObject* parent, ManagerAdaptor& manager) : QDBusAbstractAdaptor(parent), manager_(manager) {}
public slots:
    // The signal is emitted on the other adaptor, so it leaves the bus under the Manager interface
    // although the call came in on the control interface.
    void EmitPrepareForSleep(bool start) { emit manager_.PrepareForSleep(start); }

private:
    ManagerAdaptor& manager_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QObject object;
    // Both adaptors are children of object, which deletes them, and are attached before
    // registerObject exports it with its adaptors.
    auto* manager = new ManagerAdaptor(&object);
    new ControlAdaptor(&object, *manager);
    QDBusConnection bus = QDBusConnection::systemBus();
    // The object goes first, so whoever sees the name appear finds the object already there.
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/login1"), &object) ||
        !bus.registerService(QStringLiteral("org.freedesktop.login1"))) {
        std::fprintf(stderr, "cannot serve org.freedesktop.login1: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    // Output to a pipe is buffered; without the flush the starting test would wait for "ready"
    // until its timeout.
    std::fflush(stdout);
    return app.exec();
}

#include "fake_login1.moc"
