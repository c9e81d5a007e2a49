/*
 * Answers a panel's D-Bus menu calls from a flat snapshot of the menu's actions. A rebuild runs
 * the refresh callback, copies the actions into a list and raises the revision; an item's id is
 * its position in that list plus one, and layout, property and click calls look ids up there. A
 * rebuild can therefore give an id to another item. The adaptor keeps no menu state of its own and
 * reads the exporter on each call.
 */
#include "shell/dbus_menu_exporter.h"

#include <QAction>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QMenu>
#include <QTimer>

namespace fw {

// One node of the layout: id, properties, children (each a variant holding a node).
struct DBusMenuNode {
    int id = 0;
    QVariantMap properties;
    // Wrapped in variants when sent, because a D-Bus signature has a fixed form and cannot
    // describe a struct that contains itself.
    QList<DBusMenuNode> children;
};
// The properties of one item, for GetGroupProperties.
struct DBusMenuItemProperties {
    int id = 0;
    QVariantMap properties;
};

}  // namespace fw

Q_DECLARE_METATYPE(fw::DBusMenuNode)
Q_DECLARE_METATYPE(fw::DBusMenuItemProperties)

namespace fw {

QDBusArgument& operator<<(QDBusArgument& out, const DBusMenuNode& node) {
    out.beginStructure();
    out << node.id << node.properties;
    out.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const DBusMenuNode& child : node.children) out << QDBusVariant(QVariant::fromValue(child));
    out.endArray();
    out.endStructure();
    return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, DBusMenuNode& node) {
    in.beginStructure();
    in >> node.id >> node.properties;
    in.beginArray();
    node.children.clear();
    while (!in.atEnd()) {
        QDBusVariant child;
        in >> child;
        node.children.push_back(qdbus_cast<DBusMenuNode>(child.variant()));
    }
    in.endArray();
    in.endStructure();
    return in;
}
QDBusArgument& operator<<(QDBusArgument& out, const DBusMenuItemProperties& item) {
    out.beginStructure();
    out << item.id << item.properties;
    out.endStructure();
    return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, DBusMenuItemProperties& item) {
    in.beginStructure();
    in >> item.id >> item.properties;
    in.endStructure();
    return in;
}

class DBusMenuAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    // Qt finds the adaptor as a child of the exported object and deletes it with that object; the
    // exporter must outlive it.
    DBusMenuAdaptor(QObject* object, DBusMenuExporter& exporter) : QDBusAbstractAdaptor(object), exporter_(exporter) {}

    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public slots:
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames, fw::DBusMenuNode& layout) {
        Q_UNUSED(recursionDepth);
        Q_UNUSED(propertyNames);
        // Panels that skip AboutToShow still get the menu as it is now.
        if (parentId == 0) exporter_.rebuild();
        layout.id = parentId;
        layout.properties.clear();
        layout.children.clear();
        // An item is a leaf, so it is answered without children; an unknown id gets empty
        // properties.
        if (parentId != 0) {
            layout.properties = properties(parentId);
            return exporter_.revision();
        }
        layout.properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
        for (int id = 1; id <= exporter_.actions().size(); ++id)
            layout.children.push_back(DBusMenuNode{id, properties(id), {}});
        return exporter_.revision();
    }

    QList<fw::DBusMenuItemProperties> GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames) {
        Q_UNUSED(propertyNames);
        QList<DBusMenuItemProperties> items;
        // Ids with no live action are left out of the reply rather than sent empty.
        for (int id : ids)
            if (exporter_.action(id)) items.push_back(DBusMenuItemProperties{id, properties(id)});
        return items;
    }

    QDBusVariant GetProperty(int id, const QString& name) { return QDBusVariant(properties(id).value(name)); }

    void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp) {
        Q_UNUSED(data);
        Q_UNUSED(timestamp);
        if (eventId != QLatin1String("clicked")) return;
        // The guarded pointer matters because a rebuild between the click and the timer can delete
        // the action; the click is then dropped.
        QPointer<QAction> action = exporter_.action(id);
        if (!action || !action->isEnabled()) return;
        // After this call has its answer: the action may open a dialog and run a loop.
        QTimer::singleShot(0, action, [action] {
            if (action) action->trigger();
        });
    }

    // True tells the panel to fetch the layout again; items have no submenu, so only the root says
    // so.
    bool AboutToShow(int id) {
        if (id == 0) exporter_.rebuild();
        return id == 0;
    }

signals:
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

private:
    // Sends enabled and visible only when they are false, since the protocol takes both as true
    // when absent.
    QVariantMap properties(int id) const {
        QVariantMap map;
        const QAction* action = exporter_.action(id);
        if (!action) return map;
        if (action->isSeparator()) {
            map.insert(QStringLiteral("type"), QStringLiteral("separator"));
            return map;
        }
        map.insert(QStringLiteral("label"), DBusMenuExporter::dbusMenuLabel(action->text()));
        if (!action->isEnabled()) map.insert(QStringLiteral("enabled"), false);
        if (!action->isVisible()) map.insert(QStringLiteral("visible"), false);
        return map;
    }

    DBusMenuExporter& exporter_;
};

DBusMenuExporter::DBusMenuExporter(QMenu* menu, std::function<void()> refresh)
    : menu_(menu), refresh_(std::move(refresh)) {
    static const bool typesRegistered = [] {
        qDBusRegisterMetaType<DBusMenuNode>();
        qDBusRegisterMetaType<DBusMenuItemProperties>();
        qDBusRegisterMetaType<QList<DBusMenuItemProperties>>();
        return true;
    }();
    (void)typesRegistered;
    rebuild();
}

DBusMenuExporter::~DBusMenuExporter() {
    unexport();
}

// Exporting again first withdraws the earlier object. If registration fails, the new object is
// kept until the next unexport or the destructor.
bool DBusMenuExporter::exportOn(QDBusConnection bus, const QString& path) {
    unexport();
    object_ = new QObject;
    new DBusMenuAdaptor(object_, *this);
    bus_ = bus;
    path_ = path;
    return bus_.registerObject(path_, object_, QDBusConnection::ExportAdaptors);
}

void DBusMenuExporter::unexport() {
    if (!object_) return;
    // Taken off the bus before the object is deleted; the null check above lets a repeated call do
    // nothing.
    bus_.unregisterObject(path_);
    delete object_;
    object_ = nullptr;
}

void DBusMenuExporter::rebuild() {
    // The callback comes first because it may delete the old actions and add new ones; deleted
    // ones still in the old list turn null by themselves.
    if (refresh_) refresh_();
    actions_.clear();
    if (menu_)
        for (QAction* action : menu_->actions()) actions_.push_back(action);
    ++revision_;
}

// With three actions, ids 1 to 3 map to indexes 0 to 2, and 0 or 4 gives null. A valid id also
// gives null once its action has been deleted.
QAction* DBusMenuExporter::action(int id) const {
    if (id < 1 || id > actions_.size()) return nullptr;
    return actions_[id - 1];
}

QString DBusMenuExporter::dbusMenuLabel(const QString& qtText) {
    QString label;
    label.reserve(qtText.size());
    for (qsizetype i = 0; i < qtText.size(); ++i) {
        const QChar c = qtText[i];
        if (c == u'&') {
            // Pairs are taken from the left: "A&&&B" gives "A&" from the first two and then "_B",
            // so "A&_B". A lone & at the end also becomes an underscore.
            if (i + 1 < qtText.size() && qtText[i + 1] == u'&') {
                label += u'&';
                ++i;
            } else {
                label += u'_';
            }
        } else if (c == u'_') {
            label += QLatin1String("__");
        } else {
            label += c;
        }
    }
    return label;
}

}  // namespace fw

#include "dbus_menu_exporter.moc"
