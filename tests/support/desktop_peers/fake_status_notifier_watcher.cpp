// A StatusNotifierWatcher for tests, standing for a panel's tray: owns
// org.kde.StatusNotifierWatcher on the session bus, takes item registrations as the
// panels' watchers do, and reads each item's properties as a panel would (again after
// every NewIcon or NewTitle), so tests see what a panel would draw.
//
// Control interface com.quorvex.ferrywell.test.StatusNotifierWatcher on the same object:
//   Items() → s   the registered items as JSON: service, path, reads (how many times the
//                 properties were read), and the properties read last: Id, Title, Status,
//                 IconName, IconThemePath, Menu, ItemIsMenu, and IconPixmap as a list of
//                 {width, height, argb: base64 of the ARGB32 pixels, network byte order}
//   Menu() → s    the first item's menu as a panel opens it (AboutToShow, then GetLayout):
//                 a JSON list of {id, label, type, enabled}
//   Click(i id)   sends the first item's menu the "clicked" event for that id
// Usage: ferrywell-fake-status-notifier-watcher
// Prints "ready" once the name is owned.

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <cstdio>
#include <map>

namespace {

const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");

// One registered tray item. A successful read replaces properties as a whole and adds one to
// reads; a failed one leaves both as they were.
struct Item {
    QString service;
    QString path;
    int reads = 0;
    QJsonObject properties;
};

// Unpacks an array of (width, height, bytes) structures. A QDBusArgument is read strictly in
// order, so the begin and end calls must match the nesting. The pixels become base64 because JSON
// has no byte strings.
QJsonArray pixmapsJSON(const QDBusArgument& argument) {
    QJsonArray pixmaps;
    argument.beginArray();
    while (!argument.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray argb;
        argument.beginStructure();
        argument >> width >> height >> argb;
        argument.endStructure();
        pixmaps.append(QJsonObject{{"width", width}, {"height", height}, {"argb", QString::fromLatin1(argb.toBase64())}});
    }
    argument.endArray();
    return pixmaps;
}

// Reads the root node of a GetLayout reply: its id, its properties and an array of children. The
// root's own id and properties are read only to get past them. Just the direct children are
// listed.
QJsonArray menuJSON(const QDBusArgument& layout) {
    QJsonArray items;
    int id = 0;
    QVariantMap properties;
    layout.beginStructure();
    layout >> id >> properties;
    layout.beginArray();
    while (!layout.atEnd()) {
        QDBusVariant child;
        layout >> child;
        // Each child sits in a variant and is still marshalled, so it needs an argument reader of
        // its own.
        const QDBusArgument node = child.variant().value<QDBusArgument>();
        int childID = 0;
        QVariantMap childProperties;
        node.beginStructure();
        node >> childID >> childProperties;
        // The child's own list of children is left unread, so entries of a submenu do not show up
        // in the result.
        node.endStructure();
        // A menu leaves out properties that have their default value, so a missing type reads as
        // "standard" and a missing enabled as true.
        items.append(QJsonObject{{"id", childID},
                                 {"label", childProperties.value("label").toString()},
                                 {"type", childProperties.value("type", "standard").toString()},
                                 {"enabled", childProperties.value("enabled", true).toBool()}});
    }
    layout.endArray();
    layout.endStructure();
    return items;
}

// Holds the registered items and does the work behind both adaptors. registerItem stores an item
// and schedules its first read, change signals from the item lead to further reads through
// itemChanged, and the loss of its bus name removes it. The JSON methods report what the last read
// stored.
class Watcher : public QObject {
    Q_OBJECT
public:
    explicit Watcher(QDBusConnection bus) : bus_(bus), owners_(new QDBusServiceWatcher(this)) {
        owners_->setConnection(bus_);
        owners_->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
        connect(owners_, &QDBusServiceWatcher::serviceUnregistered, this, [this](const QString& service) {
            // One service may have registered several items, so the whole map is walked. The
            // signal goes out before the erase because it uses the key that the erase destroys.
            for (auto it = items_.begin(); it != items_.end();) {
                if (it->second.service == service) {
                    emit StatusNotifierItemUnregistered(it->first);
                    it = items_.erase(it);
                } else {
                    ++it;
                }
            }
            // registerItem adds the watch again if the service comes back.
            owners_->removeWatchedService(service);
        });
    }

    // The map sorts by key, so this order, and the "first" item of the menu methods, follows
    // service and path, not the time of registration.
    QStringList registered() const {
        QStringList keys;
        for (const auto& [key, item] : items_) keys << key;
        return keys;
    }

    // The sender ":1.7" registering "/Tray" gives the key ":1.7/Tray"; registering
    // "org.example.App" gives "org.example.App/StatusNotifierItem", whoever the sender is.
    void registerItem(const QString& serviceOrPath, const QString& sender) {
        Item item;
        // A path names an object of the caller; a name names the item's service.
        item.service = serviceOrPath.startsWith(u'/') ? sender : serviceOrPath;
        item.path = serviceOrPath.startsWith(u'/') ? serviceOrPath : QStringLiteral("/StatusNotifierItem");
        const QString key = item.service + item.path;
        // Registering the same key again starts the item afresh, with no properties and reads at
        // 0.
        items_[key] = item;
        owners_->addWatchedService(item.service);
        // The slot is looked up by its text signature, so itemChanged must stay a slot that takes
        // one QDBusMessage.
        for (const char* change : {"NewIcon", "NewTitle", "NewToolTip"})
            bus_.connect(item.service, item.path, itemInterface, QLatin1String(change), this,
                         SLOT(itemChanged(QDBusMessage)));
        emit StatusNotifierItemRegistered(key);
        // After the caller has its answer, as a panel does.
        QTimer::singleShot(0, this, [this, key] { read(key); });
    }

    // An item whose first read is still to come is listed with reads 0 and empty properties, so a
    // test can poll until reads goes up.
    QString itemsJSON() const {
        QJsonArray list;
        for (const auto& [key, item] : items_)
            list.append(QJsonObject{{"service", item.service}, {"path", item.path}, {"reads", item.reads},
                                    {"properties", item.properties}});
        return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
    }

    // Takes the menu's path from the properties read last, so at least one read of the item must
    // have succeeded first. Both calls block until the item answers or the call times out.
    QString firstMenuJSON() {
        if (items_.empty()) return QStringLiteral("[]");
        const Item& item = items_.begin()->second;
        const QString menuPath = item.properties.value("Menu").toString();
        QDBusMessage aboutToShow = QDBusMessage::createMethodCall(item.service, menuPath,
                                                                  QStringLiteral("com.canonical.dbusmenu"),
                                                                  QStringLiteral("AboutToShow"));
        // 0 is the id of the menu's root. The answer is not looked at: the layout is fetched
        // either way.
        aboutToShow << 0;
        bus_.call(aboutToShow);
        QDBusMessage getLayout = QDBusMessage::createMethodCall(item.service, menuPath,
                                                                QStringLiteral("com.canonical.dbusmenu"),
                                                                QStringLiteral("GetLayout"));
        // From the root, to any depth (-1), with all properties (the empty list).
        getLayout << 0 << -1 << QStringList();
        const QDBusMessage reply = bus_.call(getLayout);
        // The reply holds the revision and then the layout. An error or a shorter reply gives the
        // same empty list as having no item.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) return QStringLiteral("[]");
        return QString::fromUtf8(
            QJsonDocument(menuJSON(reply.arguments().at(1).value<QDBusArgument>())).toJson(QJsonDocument::Compact));
    }

    void clickFirstMenu(int id) {
        if (items_.empty()) return;
        const Item& item = items_.begin()->second;
        QDBusMessage event = QDBusMessage::createMethodCall(item.service, item.properties.value("Menu").toString(),
                                                            QStringLiteral("com.canonical.dbusmenu"),
                                                            QStringLiteral("Event"));
        // Event takes an int id, the event's name, a variant of data and an unsigned timestamp;
        // the QDBusVariant and the uint make the arguments match that signature.
        event << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(QString()))
              << uint(QDateTime::currentSecsSinceEpoch());
        bus_.call(event);
    }

signals:
    // WatcherAdaptor declares the same signals, and its relay matches them by signature, so the
    // two lists must stay alike.
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();

private slots:
    // A signal carries its sender's unique name, while an item may be registered under a
    // well-known one. So the owner is looked up: for an item of "org.example.App" owned by ":1.7",
    // a signal from ":1.7" on the item's path matches.
    void itemChanged(const QDBusMessage& message) {
        QStringList changed;
        for (const auto& [key, item] : items_)
            if (message.path() == item.path && bus_.interface()->serviceOwner(item.service).value() == message.service())
                changed << key;
        // The keys were gathered first, so no iterator into items_ is held while read() makes its
        // bus call.
        for (const QString& key : changed) read(key);
    }

private:
    // Fetches all properties of one item in a single GetAll call. It takes a key rather than an
    // item because the item may be gone by the time the scheduled read runs.
    void read(const QString& key) {
        auto it = items_.find(key);
        if (it == items_.end()) return;
        QDBusMessage call = QDBusMessage::createMethodCall(it->second.service, it->second.path,
                                                           QStringLiteral("org.freedesktop.DBus.Properties"),
                                                           QStringLiteral("GetAll"));
        call << itemInterface;
        const QDBusMessage reply = bus_.call(call);
        if (reply.type() != QDBusMessage::ReplyMessage) return;
        const QDBusArgument all = reply.arguments().value(0).value<QDBusArgument>();
        QJsonObject properties;
        all.beginMap();
        while (!all.atEnd()) {
            QString name;
            QDBusVariant value;
            all.beginMapEntry();
            all >> name >> value;
            all.endMapEntry();
            const QVariant v = value.variant();
            // The pixmaps are still marshalled and need their own reader, and an object path is
            // stored as plain text. Strings, bools and ints go in as they are; values of other
            // types, such as a structured tooltip, are left out.
            if (name == QLatin1String("IconPixmap"))
                properties.insert(name, pixmapsJSON(v.value<QDBusArgument>()));
            else if (v.canConvert<QDBusObjectPath>())
                properties.insert(name, v.value<QDBusObjectPath>().path());
            else if (v.metaType() == QMetaType::fromType<QString>() || v.metaType() == QMetaType::fromType<bool>() ||
                     v.metaType() == QMetaType::fromType<int>())
                properties.insert(name, QJsonValue::fromVariant(v));
        }
        all.endMap();
        it = items_.find(key);  // the call above served other messages
        if (it == items_.end()) return;
        // The old set is replaced, not merged, so a property the item no longer reports
        // disappears.
        it->second.properties = properties;
        ++it->second.reads;
    }

    QDBusConnection bus_;
    QDBusServiceWatcher* owners_;
    // Keyed by service followed by path, the same text that the registration signals and the
    // registered list carry.
    std::map<QString, Item> items_;
};

// The watcher as tray items see it on the bus; state and work stay in Watcher, which also owns
// this adaptor as its parent.
class WatcherAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    explicit WatcherAdaptor(Watcher* watcher) : QDBusAbstractAdaptor(watcher), watcher_(watcher) {
        // Passes the Watcher's signals on through this adaptor, which puts them on the bus under
        // this interface.
        setAutoRelaySignals(true);
    }
    QStringList registeredItems() const { return watcher_->registered(); }
    // Stands for a panel that is there from the start, so no host has to register before items do.
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

public slots:
    // Qt fills in the message parameter itself and it is no part of the D-Bus signature: callers
    // pass one string. It supplies the sender's name needed when that string is a path.
    void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message) {
        watcher_->registerItem(service, message.service());
    }
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    Watcher* watcher_;
};

// The tests' side of the same Watcher, under an interface of its own so that the tray protocol
// stays as items expect it.
class ControlAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.quorvex.ferrywell.test.StatusNotifierWatcher")
public:
    explicit ControlAdaptor(Watcher* watcher) : QDBusAbstractAdaptor(watcher), watcher_(watcher) {}

public slots:
    QString Items() { return watcher_->itemsJSON(); }
    QString Menu() { return watcher_->firstMenuJSON(); }
    void Click(int id) { watcher_->clickFirstMenu(id); }

private:
    Watcher* watcher_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Declared after app and so destroyed before it, together with the two adaptors it owns.
    Watcher watcher(bus);
    new WatcherAdaptor(&watcher);
    new ControlAdaptor(&watcher);
    // The adaptors are attached by now, and the name comes last: an item that waits for the name
    // can register at once.
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher) ||
        !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
        std::fprintf(stderr, "cannot serve org.kde.StatusNotifierWatcher: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    // Sends the line through a buffered pipe at once; the event loop below would otherwise hold it
    // back.
    std::fflush(stdout);
    return app.exec();
}

#include "fake_status_notifier_watcher.moc"
