/*
 * Publishes a flat list of QActions as a menu that a panel reads and clicks over D-Bus. The
 * exporter keeps a snapshot of the menu in items_, and the adaptor answers the panel's queries
 * from it. refreshLayout reads the actions again, compares them with the snapshot and emits
 * signals, which the adaptor passes on to the bus. Clicks travel the other way, through handle to
 * activateLater. Actions need their ids from setItemId before they are read, since readMenu skips
 * those without one.
 */
#include "platform/tray/dbus_menu_exporter.h"

#include "platform/after_the_answer.h"
#include "platform/tray/tray_dbus_types.h"

#include <QAction>
#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDBusError>
#include <QGuiApplication>

#include <algorithm>
#include <memory>
#include <optional>

namespace fw {

namespace {

// Dynamic property on the QAction. An action that lacks it reads back as id 0, which readMenu
// skips.
constexpr const char* itemIdProperty = "fw-dbusmenu-id";

// The protocol's properties with their defaults: what an item has when it does not say.
const QVariantMap& defaultProperties() {
    // Must agree with readMenu, which leaves out values equal to these. GetProperty falls back on
    // this table, while GetLayout and GetGroupProperties send just what the item holds.
    static const QVariantMap defaults{
        {QStringLiteral("type"), QStringLiteral("standard")},
        {QStringLiteral("label"), QString()},
        {QStringLiteral("enabled"), true},
        {QStringLiteral("visible"), true},
        {QStringLiteral("children-display"), QString()},
    };
    return defaults;
}

QVariantMap rootProperties() { return {{QStringLiteral("children-display"), QStringLiteral("submenu")}}; }

// An empty name list selects everything. Names the item lacks are left out, not filled with
// defaults: asking an enabled item for "label" and "enabled" yields "label" alone.
QVariantMap only(const QVariantMap& properties, const QStringList& names) {
    if (names.isEmpty()) return properties;
    QVariantMap chosen;
    for (const QString& name : names)
        if (properties.contains(name)) chosen.insert(name, properties.value(name));
    return chosen;
}

}  // namespace

// The QDBusMessage parameter of a slot is supplied by Qt and is no part of the D-Bus signature; a
// non-const reference after it is a further return value.
class DBusMenuAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    // The adaptor is a child of the exported object and the receiver of both connections, so
    // deleting that object in unexport also ends the forwarding.
    DBusMenuAdaptor(QObject* object, DBusMenuExporter& exporter, QDBusConnection bus)
        : QDBusAbstractAdaptor(object), exporter_(exporter), bus_(std::move(bus)) {
        connect(&exporter_, &DBusMenuExporter::layoutUpdated, this, &DBusMenuAdaptor::LayoutUpdated);
        connect(&exporter_, &DBusMenuExporter::itemsPropertiesUpdated, this,
                [this](const std::vector<DBusMenuExporter::Item>& updated,
                       const std::vector<std::pair<int, QStringList>>& removed) {
                    QList<DBusMenuItemProperties> changed;
                    for (const DBusMenuExporter::Item& item : updated) changed.push_back({item.id, item.properties});
                    QList<DBusMenuItemPropertyNames> lost;
                    for (const auto& [id, names] : removed) lost.push_back({id, names});
                    emit ItemsPropertiesUpdated(changed, lost);
                });
    }

    uint version() const { return 3; }
    QString textDirection() const {
        return QGuiApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("rtl") : QStringLiteral("ltr");
    }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public slots:
    // Answers from the snapshot without reading the menu again, so the layout belongs to the
    // revision returned with it.
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames, const QDBusMessage& call,
                   fw::DBusMenuNode& layout) {
        const std::optional<QVariantMap> properties = propertiesOf(parentId);
        if (!properties) {
            // The 0 returned below does not reach the panel: refuse has already answered the call.
            refuse(call, QStringLiteral("no menu item has the id %1").arg(parentId));
            return 0;
        }
        layout.id = parentId;
        layout.properties = only(*properties, propertyNames);
        layout.children.clear();
        // Only the root has children; a depth of 0 asks for none.
        if (parentId == 0 && recursionDepth != 0)
            for (const DBusMenuExporter::Item& item : exporter_.items())
                layout.children.push_back(DBusMenuNode{item.id, only(item.properties, propertyNames), {}});
        return exporter_.revision();
    }

    QList<fw::DBusMenuItemProperties> GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames,
                                                         const QDBusMessage& call) {
        QList<DBusMenuItemProperties> found;
        if (ids.isEmpty()) {
            // No ids: every item.
            for (const DBusMenuExporter::Item& item : exporter_.items())
                found.push_back({item.id, only(item.properties, propertyNames)});
            return found;
        }
        // Unknown ids are passed over, and the call fails when none is known. Id 0 yields the
        // root's properties here, whereas the branch for no ids lists the items without the root.
        for (int id : ids)
            if (const std::optional<QVariantMap> properties = propertiesOf(id))
                found.push_back({id, only(*properties, propertyNames)});
        if (found.isEmpty()) refuse(call, QStringLiteral("no menu item has any of the ids asked for"));
        return found;
    }

    QDBusVariant GetProperty(int id, const QString& name, const QDBusMessage& call) {
        const std::optional<QVariantMap> properties = propertiesOf(id);
        if (!properties) {
            refuse(call, QStringLiteral("no menu item has the id %1").arg(id));
            return QDBusVariant(QString());
        }
        // The default covers what readMenu left out: "enabled" of an enabled item is not stored,
        // so true comes from the table. A name found in neither place gives an invalid value.
        QVariant value = properties->value(name, defaultProperties().value(name));
        // An invalid value cannot be sent at all: the caller would get no answer.
        if (!value.isValid()) {
            refuse(call, QStringLiteral("menu items have no property \"%1\"").arg(name));
            return QDBusVariant(QString());
        }
        return QDBusVariant(value);
    }

    void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp, const QDBusMessage& call) {
        Q_UNUSED(data);
        Q_UNUSED(timestamp);
        // Events other than "clicked" on a known id are accepted without effect.
        if (!handle(id, eventId)) refuse(call, QStringLiteral("no menu item has the id %1").arg(id));
    }

    // Panels built on libdbusmenu send every click this way and never fall back to Event.
    QList<int> EventGroup(const QList<fw::DBusMenuEvent>& events, const QDBusMessage& call) {
        // One bad id does not stop the rest: of three events with one unknown id, two are handled
        // and one id is returned. The call becomes an error when all of them fail.
        QList<int> idErrors;
        for (const DBusMenuEvent& event : events)
            if (!handle(event.id, event.eventId)) idErrors.push_back(event.id);
        if (!events.isEmpty() && idErrors.size() == events.size())
            refuse(call, QStringLiteral("no menu item has any of the ids of the events"));
        return idErrors;
    }

    bool AboutToShow(int id, const QDBusMessage& call) {
        if (!propertiesOf(id)) {
            refuse(call, QStringLiteral("no menu item has the id %1").arg(id));
            return false;
        }
        // Only the root opens a menu; it shows the model as it is now.
        return id == 0 && exporter_.refreshLayout();
    }

    QList<int> AboutToShowGroup(const QList<int>& ids, const QDBusMessage& call, QList<int>& idErrors) {
        QList<int> updatesNeeded;
        // Ids are checked before the refresh, thus against the menu the panel has read so far. For
        // ids 0 and 99, with 99 unknown and a changed menu, the answer is 0 as needing an update
        // and 99 as an error.
        idErrors.clear();
        for (int id : ids)
            if (!propertiesOf(id)) idErrors.push_back(id);
        if (ids.contains(0) && exporter_.refreshLayout()) updatesNeeded.push_back(0);
        if (!ids.isEmpty() && idErrors.size() == ids.size())
            refuse(call, QStringLiteral("no menu item has any of the ids asked for"));
        return updatesNeeded;
    }

signals:
    void ItemsPropertiesUpdated(const QList<fw::DBusMenuItemProperties>& updatedProps,
                                const QList<fw::DBusMenuItemPropertyNames>& removedProps);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

private:
    std::optional<QVariantMap> propertiesOf(int id) const {
        // The root is not in items_, and no item can take its id, because readMenu drops ids below
        // 1.
        if (id == 0) return rootProperties();
        if (const DBusMenuExporter::Item* item = exporter_.item(id)) return item->properties;
        return std::nullopt;
    }

    // False when no item has the id. "clicked" on an item runs its action later.
    bool handle(int id, const QString& eventId) {
        if (!propertiesOf(id)) return false;
        if (id != 0 && eventId == QLatin1String("clicked")) exporter_.activateLater(id);
        return true;
    }

    // Answers the call with an error instead of its reply.
    void refuse(const QDBusMessage& call, const QString& message) {
        // Keeps Qt from sending the slot's return value as well; otherwise the call would be
        // answered twice.
        call.setDelayedReply(true);
        bus_.send(call.createErrorReply(QDBusError::InvalidArgs, message));
    }

    DBusMenuExporter& exporter_;
    QDBusConnection bus_;
};

DBusMenuExporter::DBusMenuExporter(std::function<QList<QAction*>()> menuActions, QObject* parent)
    : QObject(parent), menuActions_(std::move(menuActions)) {
    // Qt can marshal the adaptor's own structures only once their types are registered, so this
    // comes before any export. The first reading follows at once, so menuActions must be callable
    // during construction.
    registerTrayDBusTypes();
    items_ = readMenu();
}

// The exported object has no parent, and its adaptor refers to this exporter, so it has to go
// first.
DBusMenuExporter::~DBusMenuExporter() { unexport(); }

bool DBusMenuExporter::exportOn(QDBusConnection bus, const QString& path) {
    unexport();
    auto object = std::make_unique<QObject>();
    // Attached before registration, since ExportAdaptors publishes the adaptors found on the
    // object. The object owns it, and a failed registration deletes both.
    new DBusMenuAdaptor(object.get(), *this, bus);
    // Another object at the path stays there, and ours is not kept: unexport must not
    // take that one away.
    if (!bus.registerObject(path, object.get(), QDBusConnection::ExportAdaptors)) return false;
    // From here unexport deletes the object. The bus and path are stored on success alone, so they
    // name a registration of ours.
    object_ = object.release();
    bus_ = bus;
    path_ = path;
    return true;
}

void DBusMenuExporter::unexport() {
    if (!object_) return;
    bus_.unregisterObject(path_);
    delete object_;
    object_ = nullptr;
}

void DBusMenuExporter::setItemId(QAction* action, int id) { action->setProperty(itemIdProperty, id); }

int DBusMenuExporter::itemId(const QAction* action) { return action->property(itemIdProperty).toInt(); }

// Builds a fresh snapshot in menu order and leaves items_ alone, so that refreshLayout can compare
// the two.
std::vector<DBusMenuExporter::Item> DBusMenuExporter::readMenu() const {
    std::vector<Item> items;
    if (!menuActions_) return items;
    for (QAction* action : menuActions_()) {
        const int id = itemId(action);
        // Without an id of its own an action could not be told apart from another.
        if (id <= 0) continue;
        // Holds deviations from the defaults, plus the label: an enabled, visible "&Open" gives
        // just the label "_Open", and a visible separator just its type.
        QVariantMap properties;
        if (action->isSeparator()) {
            properties.insert(QStringLiteral("type"), QStringLiteral("separator"));
        } else {
            properties.insert(QStringLiteral("label"), dbusMenuLabel(action->text()));
            if (!action->isEnabled()) properties.insert(QStringLiteral("enabled"), false);
        }
        if (!action->isVisible()) properties.insert(QStringLiteral("visible"), false);
        items.push_back({id, action, properties});
    }
    return items;
}

bool DBusMenuExporter::refreshLayout() {
    std::vector<Item> next = readMenu();
    // Order counts too: ids 1, 2, 3 turning into 1, 3, 2 is a new layout, not a change of
    // properties.
    const auto sameIds = [](const std::vector<Item>& a, const std::vector<Item>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](const Item& x, const Item& y) { return x.id == y.id; });
    };
    if (!sameIds(items_, next)) {
        // Stored before the signal, so a panel that asks for the layout in response gets the new
        // items and revision.
        items_ = std::move(next);
        ++revision_;
        emit layoutUpdated(revision_, 0);
        return true;
    }
    std::vector<Item> updated;
    std::vector<std::pair<int, QStringList>> removed;
    // Both lists have the same ids in the same order here, so one index serves both. An item that
    // becomes enabled again loses its "enabled" entry: it is reported as updated with its
    // remaining properties, and "enabled" is listed as removed.
    for (size_t i = 0; i < next.size(); ++i) {
        if (next[i].properties == items_[i].properties) continue;
        updated.push_back(next[i]);
        QStringList lost;
        for (auto it = items_[i].properties.cbegin(); it != items_[i].properties.cend(); ++it)
            if (!next[i].properties.contains(it.key())) lost.push_back(it.key());
        if (!lost.isEmpty()) removed.emplace_back(next[i].id, lost);
    }
    // Replaced even when no property differs, because the owner may have made new actions and the
    // old pointers would no longer lead to them. The revision stays, as the layout is the same.
    items_ = std::move(next);
    if (updated.empty()) return false;
    emit itemsPropertiesUpdated(updated, removed);
    return true;
}

// The pointer leads into items_ and holds until refreshLayout replaces the list. If two items
// share an id, the first is found.
const DBusMenuExporter::Item* DBusMenuExporter::item(int id) const {
    const auto found = std::find_if(items_.begin(), items_.end(), [id](const Item& item) { return item.id == id; });
    return found == items_.end() ? nullptr : &*found;
}

void DBusMenuExporter::activateLater(int id) {
    // The id is looked up then: a refill in between makes new actions for the same ids.
    runAfterTheAnswer(this, [this, id] {
        const Item* found = item(id);
        // The action pointer turns null when its QAction is deleted, and the action may have been
        // disabled since the click; either way nothing is triggered.
        if (found && found->action && found->action->isEnabled()) found->action->trigger();
    });
}

// Works through the text once, from left to right: "A&&B_c" becomes "A&B__c".
QString DBusMenuExporter::dbusMenuLabel(const QString& qtText) {
    QString label;
    label.reserve(qtText.size());
    for (qsizetype i = 0; i < qtText.size(); ++i) {
        const QChar c = qtText[i];
        if (c == u'&') {
            if (i + 1 < qtText.size() && qtText[i + 1] == u'&') {
                label += u'&';
                // Skips the second half of the pair, so "&&&x" gives "&_x" and not a third sign.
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
