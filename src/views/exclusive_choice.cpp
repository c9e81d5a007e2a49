#include "views/exclusive_choice.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QVariant>

namespace fw {

namespace {

constexpr const char* kChoiceProperty = "fwExclusiveChoice";
constexpr const char* kGroupProperty = "fwChoiceGroup";

class ChoiceAccessible : public QAccessibleWidget {
public:
    explicit ChoiceAccessible(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::RadioButton) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            return name.isEmpty() ? button()->text() : name;
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = button()->isChecked();
        return s;
    }
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString& name) override {
        if (name == pressAction() || name == toggleAction())
            button()->click();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

QAccessibleInterface* choiceFactory(const QString&, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    if (object->property(kChoiceProperty).toBool())
        if (auto* button = qobject_cast<QAbstractButton*>(object)) return new ChoiceAccessible(button);
    if (object->property(kGroupProperty).toBool())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Grouping);
    return nullptr;
}

void installFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(choiceFactory);
        return true;
    }();
    (void)installed;
}

// Qt keeps the first interface it made for an object (a text set while an assistive tool
// listens makes one): one made before the mark was set is dropped, so the next is ours.
void forgetEarlierInterface(QWidget* widget, QAccessible::Role wanted) {
    QAccessibleInterface* earlier = QAccessible::queryAccessibleInterface(widget);
    if (earlier && earlier->role() != wanted) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(earlier));
}

}  // namespace

void makeChoiceGroup(QWidget* group, const QString& name) {
    installFactory();
    group->setProperty(kGroupProperty, true);
    forgetEarlierInterface(group, QAccessible::Grouping);
    group->setAccessibleName(name);
}

void makeExclusiveChoice(QAbstractButton* button) {
    installFactory();
    button->setProperty(kChoiceProperty, true);
    forgetEarlierInterface(button, QAccessible::RadioButton);
}

}  // namespace fw
