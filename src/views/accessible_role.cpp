#include "views/accessible_role.h"

#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace fw {

namespace {

constexpr const char* kRoleProperty = "fwAccessibleRole";

QAccessibleInterface* roleFactory(const QString&, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    const QVariant role = object->property(kRoleProperty);
    if (!role.isValid()) return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), static_cast<QAccessible::Role>(role.toInt()));
}

}  // namespace

void setAccessibleRole(QWidget* widget, QAccessible::Role role, const QString& name) {
    static const bool installed = [] {
        QAccessible::installFactory(roleFactory);
        return true;
    }();
    (void)installed;
    widget->setProperty(kRoleProperty, static_cast<int>(role));
    if (!name.isEmpty()) widget->setAccessibleName(name);
    // Qt keeps the first interface it made for an object: one made before the role was
    // set (a listener asked already) is dropped, so the next is made with it.
    QAccessibleInterface* earlier = QAccessible::queryAccessibleInterface(widget);
    if (earlier && earlier->role() != role) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(earlier));
}

}  // namespace fw
