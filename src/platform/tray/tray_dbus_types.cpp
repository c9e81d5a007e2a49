/*
 * Marshals each tray structure to and from D-Bus as a pair of mirrored operators that open a
 * structure, stream the fields in one fixed order and close it. That order is the wire signature,
 * so a field moved or added in one operator must change in its partner too. registerTrayDBusTypes
 * hands the pairs to Qt, which from then on calls them for arguments and properties of these
 * types.
 */
#include "platform/tray/tray_dbus_types.h"

#include <QDBusMetaType>

namespace fw {

// A node goes out as (ia{sv}av). D-Bus signatures cannot be recursive, so each child is wrapped in
// a variant, and streaming that variant comes back to this operator for the next level.
QDBusArgument& operator<<(QDBusArgument& out, const DBusMenuNode& node) {
    out.beginStructure();
    out << node.id << node.properties;
    // The element type is given explicitly, so a leaf with no children still writes an empty array
    // of variants and keeps the same signature.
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
    // The node passed in may already hold children; without this the ones read would be appended
    // to them.
    node.children.clear();
    while (!in.atEnd()) {
        QDBusVariant child;
        in >> child;
        // The variant holds a child still in marshalled form; the cast runs this operator on it,
        // one level deeper, until a node's array is empty.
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
QDBusArgument& operator<<(QDBusArgument& out, const DBusMenuItemPropertyNames& item) {
    out.beginStructure();
    out << item.id << item.names;
    out.endStructure();
    return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, DBusMenuItemPropertyNames& item) {
    in.beginStructure();
    in >> item.id >> item.names;
    in.endStructure();
    return in;
}
// The wire form is (isvu): data stays a variant, since its type depends on the event.
QDBusArgument& operator<<(QDBusArgument& out, const DBusMenuEvent& event) {
    out.beginStructure();
    out << event.id << event.eventId << event.data << event.timestamp;
    out.endStructure();
    return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, DBusMenuEvent& event) {
    in.beginStructure();
    in >> event.id >> event.eventId >> event.data >> event.timestamp;
    in.endStructure();
    return in;
}
// The wire form is (iiay): the pixels travel as plain bytes, so D-Bus does not swap them and their
// byte order must be right beforehand.
QDBusArgument& operator<<(QDBusArgument& out, const SNIPixmap& pixmap) {
    out.beginStructure();
    out << pixmap.width << pixmap.height << pixmap.argb;
    out.endStructure();
    return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, SNIPixmap& pixmap) {
    in.beginStructure();
    in >> pixmap.width >> pixmap.height >> pixmap.argb;
    in.endStructure();
    return in;
}
QDBusArgument& operator<<(QDBusArgument& out, const SNIToolTip& tip) {
    out.beginStructure();
    out << tip.iconName << tip.pixmaps << tip.title << tip.text;
    out.endStructure();
    return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, SNIToolTip& tip) {
    in.beginStructure();
    in >> tip.iconName >> tip.pixmaps >> tip.title >> tip.text;
    in.endStructure();
    return in;
}

void registerTrayDBusTypes() {
    // A function-local static is initialised once, even when threads arrive together, so repeated
    // calls skip the lambda.
    static const bool registered = [] {
        qDBusRegisterMetaType<DBusMenuNode>();
        qDBusRegisterMetaType<DBusMenuItemProperties>();
        qDBusRegisterMetaType<QList<DBusMenuItemProperties>>();
        qDBusRegisterMetaType<DBusMenuItemPropertyNames>();
        qDBusRegisterMetaType<QList<DBusMenuItemPropertyNames>>();
        qDBusRegisterMetaType<DBusMenuEvent>();
        qDBusRegisterMetaType<QList<DBusMenuEvent>>();
        qDBusRegisterMetaType<SNIPixmap>();
        qDBusRegisterMetaType<SNIPixmaps>();
        qDBusRegisterMetaType<SNIToolTip>();
        return true;
    }();
    (void)registered;
}

}  // namespace fw
