/*
 * Overrides a widget's accessible role by storing it as a dynamic property, which a factory
 * registered with Qt reads when an interface is requested.
 */
#include "views/accessible_role.h"

#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace fw {

namespace {

constexpr const char* kRoleProperty = "fwAccessibleRole";

QAccessibleInterface* roleFactory(const QString&, QObject* object) {
    // Returning null leaves the object to Qt's other factories, so widgets without the property
    // keep their usual interface.
    if (!object || !object->isWidgetType()) return nullptr;
    const QVariant role = object->property(kRoleProperty);
    if (!role.isValid()) return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), static_cast<QAccessible::Role>(role.toInt()));
}

}  // namespace

void setAccessibleRole(QWidget* widget, QAccessible::Role role, const QString& name) {
    // The static initialiser registers the factory once, on the first call.
    static const bool installed = [] {
        QAccessible::installFactory(roleFactory);
        return true;
    }();
    (void)installed;
    widget->setProperty(kRoleProperty, static_cast<int>(role));
    if (!name.isEmpty()) widget->setAccessibleName(name);
    forgetEarlierInterface(widget, role);
}

void forgetEarlierInterface(QWidget* widget, QAccessible::Role wanted) {
    // This query may itself create the interface through the factory, so the property must already
    // be set.
    QAccessibleInterface* earlier = QAccessible::queryAccessibleInterface(widget);
    if (earlier && earlier->role() != wanted) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(earlier));
}

}  // namespace fw
