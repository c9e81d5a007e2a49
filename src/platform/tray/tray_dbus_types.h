#pragma once
// The structures the tray's two D-Bus interfaces send and receive, as Qt marshals them:
// com.canonical.dbusmenu's layout nodes, item properties and events, and
// org.kde.StatusNotifierItem's icon pixmaps and tool tip. The adaptors only say what the
// calls do; what goes over the wire is written here once.

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusVariant>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace fw {

// One node of a menu layout: id, properties, children (each a variant holding a node).
struct DBusMenuNode {
    int id = 0;
    QVariantMap properties;
    QList<DBusMenuNode> children;
};
// The properties of one item (GetGroupProperties, ItemsPropertiesUpdated).
struct DBusMenuItemProperties {
    int id = 0;
    QVariantMap properties;
};
// The names of the properties one item lost (ItemsPropertiesUpdated).
struct DBusMenuItemPropertyNames {
    int id = 0;
    QStringList names;
};
// One event of EventGroup: id, event id, data, timestamp.
struct DBusMenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};

// One image of the item's icon: width, height, ARGB32 pixels in network byte order.
struct SNIPixmap {
    int width = 0;
    int height = 0;
    QByteArray argb;
};
using SNIPixmaps = QList<SNIPixmap>;

struct SNIToolTip {
    QString iconName;
    SNIPixmaps pixmaps;
    QString title;
    QString text;
};

QDBusArgument& operator<<(QDBusArgument& out, const DBusMenuNode& node);
const QDBusArgument& operator>>(const QDBusArgument& in, DBusMenuNode& node);
QDBusArgument& operator<<(QDBusArgument& out, const DBusMenuItemProperties& item);
const QDBusArgument& operator>>(const QDBusArgument& in, DBusMenuItemProperties& item);
QDBusArgument& operator<<(QDBusArgument& out, const DBusMenuItemPropertyNames& item);
const QDBusArgument& operator>>(const QDBusArgument& in, DBusMenuItemPropertyNames& item);
QDBusArgument& operator<<(QDBusArgument& out, const DBusMenuEvent& event);
const QDBusArgument& operator>>(const QDBusArgument& in, DBusMenuEvent& event);
QDBusArgument& operator<<(QDBusArgument& out, const SNIPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& in, SNIPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& out, const SNIToolTip& tip);
const QDBusArgument& operator>>(const QDBusArgument& in, SNIToolTip& tip);

// Makes the types above known to Qt's D-Bus, lists included; once per process, before an
// adaptor that uses them is exported. Later calls do nothing.
void registerTrayDBusTypes();

}  // namespace fw

Q_DECLARE_METATYPE(fw::DBusMenuNode)
Q_DECLARE_METATYPE(fw::DBusMenuItemProperties)
Q_DECLARE_METATYPE(fw::DBusMenuItemPropertyNames)
Q_DECLARE_METATYPE(fw::DBusMenuEvent)
Q_DECLARE_METATYPE(fw::SNIPixmap)
Q_DECLARE_METATYPE(fw::SNIToolTip)
