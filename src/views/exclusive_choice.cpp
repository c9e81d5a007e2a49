/*
 * Gives ordinary buttons the keyboard and screen reader behaviour of a radio group. The container
 * is set up first, which attaches a key handler to it through a property; each button is then
 * marked and joins the handler found on its direct parent. A button whose parent was not set up
 * still reads as a radio button but gets no arrow keys. Unchecking the other buttons is left to
 * the owner's click handler, and the toggled signals that follow move the Tab stop.
 */
#include "views/exclusive_choice.h"
#include "views/accessible_role.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QVariant>

#include <algorithm>
#include <vector>

namespace fw {

namespace {

// The first property marks a button for the accessibility factory; the second holds the group's
// key handler as a plain QObject pointer.
constexpr const char* kChoiceProperty = "fwExclusiveChoice";
constexpr const char* kKeysProperty = "fwChoiceKeys";

class ChoiceAccessible : public QAccessibleWidget {
public:
    explicit ChoiceAccessible(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::RadioButton) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            // An accessible name set by the owner wins over the button's own text.
            return name.isEmpty() ? button()->text() : name;
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = button()->isChecked();
        s.focusable = true;  // the arrows reach every choice, the Tab stop or not
        return s;
    }
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString& name) override {
        // Both actions go through click(), so the owner's handler runs as it does for the mouse.
        // Setting the checked state directly would not emit clicked.
        if (name == pressAction() || name == toggleAction())
            button()->click();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

// Qt offers widgets of every kind to an installed factory. Returning null for an unmarked one
// leaves it to the other factories and to Qt's own.
QAccessibleInterface* choiceFactory(const QString&, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    if (object->property(kChoiceProperty).toBool())
        if (auto* button = qobject_cast<QAbstractButton*>(object)) return new ChoiceAccessible(button);
    return nullptr;
}

void installFactory() {
    // The static initialiser runs once, so marking many buttons installs a single factory.
    static const bool installed = [] {
        QAccessible::installFactory(choiceFactory);
        return true;
    }();
    (void)installed;
}

// The keyboard of one group: its Tab stop follows the choice, its arrows choose.
class ChoiceKeys : public QObject {
public:
    // The group is the parent, so the handler is deleted with it.
    explicit ChoiceKeys(QWidget* group) : QObject(group), group_(group) {}

    void add(QAbstractButton* choice) {
        choices_.push_back(choice);
        choice->installEventFilter(this);
        connect(choice, &QAbstractButton::toggled, this, &ChoiceKeys::followChoice);
        // The button is already being torn down when this runs, so its pointer is only compared,
        // not used.
        connect(choice, &QObject::destroyed, this, [this, choice] {
            choices_.erase(std::remove(choices_.begin(), choices_.end(), choice), choices_.end());
        });
        // Run for each added button, so the group has one Tab stop even before the first choice is
        // made.
        followChoice();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        // Arrow keys from the numeric keypad carry the keypad modifier and still count. With
        // Shift, Ctrl or another modifier the key goes on to the button.
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        // In a right-to-left layout the next choice lies to the left, so Left and Right swap while
        // Up and Down keep their meaning.
        const bool reversed = group_->layoutDirection() == Qt::RightToLeft;
        int step = 0;
        switch (key->key()) {
        case Qt::Key_Down: step = 1; break;
        case Qt::Key_Up: step = -1; break;
        case Qt::Key_Right: step = reversed ? -1 : 1; break;
        case Qt::Key_Left: step = reversed ? 1 : -1; break;
        default: return false;
        }
        // At either end the focus stays in the group, as in Qt's own radio groups.
        if (QAbstractButton* next = neighbour(static_cast<QAbstractButton*>(watched), step)) {
            if (!next->isChecked()) next->click();  // the owner's handler makes it the only one
            next->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        }
        // Swallowed even when there is no neighbour, because QAbstractButton has its own handling
        // of arrows, which could move the focus elsewhere.
        return true;
    }

private:
    static bool available(const QAbstractButton* choice) { return choice->isEnabled() && !choice->isHidden(); }

    // Walks in the order the buttons were added, skips unavailable ones and does not wrap round.
    // With the second of three disabled, a step of 1 from index 0 gives index 2, and from index 2
    // it gives null. The step must not be 0, or the loop would not advance.
    QAbstractButton* neighbour(QAbstractButton* from, int step) const {
        auto at = std::find(choices_.begin(), choices_.end(), from);
        if (at == choices_.end()) return nullptr;
        for (auto i = at - choices_.begin() + step; i >= 0 && i < static_cast<std::ptrdiff_t>(choices_.size());
             i += step)
            if (available(choices_[static_cast<size_t>(i)])) return choices_[static_cast<size_t>(i)];
        return nullptr;
    }

    // The chosen button is the only Tab stop (the first one while none is chosen); a
    // focus inside the group goes with the choice.
    void followChoice() {
        // While the owner switches the choice, two buttons or none may be checked for a moment.
        // Each toggled signal runs this again, so the last one settles the Tab stop.
        auto stop = std::find_if(choices_.begin(), choices_.end(), [](QAbstractButton* c) { return c->isChecked(); });
        if (stop == choices_.end()) stop = choices_.begin();
        if (stop == choices_.end()) return;
        bool focusInGroup = false;
        for (QAbstractButton* choice : choices_) {
            focusInGroup = focusInGroup || choice->hasFocus();
            // No click focus: a click chooses without taking the focus.
            choice->setFocusPolicy(choice == *stop ? Qt::TabFocus : Qt::NoFocus);
        }
        // Keeps the focus off a button that has just stopped being the Tab stop.
        if (focusInGroup && !(*stop)->hasFocus()) (*stop)->setFocus(Qt::OtherFocusReason);
    }

    QWidget* group_;
    std::vector<QAbstractButton*> choices_;
};

}  // namespace

void makeChoiceGroup(QWidget* group, const QString& name) {
    setAccessibleRole(group, QAccessible::Grouping, name);
    group->setProperty(kKeysProperty, QVariant::fromValue<QObject*>(new ChoiceKeys(group)));
}

void makeExclusiveChoice(QAbstractButton* button) {
    installFactory();
    // The mark has to be there before an interface is next requested, since the factory checks it
    // then. Qt keeps the interface it made for an object, so one made earlier would not be a radio
    // button.
    button->setProperty(kChoiceProperty, true);
    forgetEarlierInterface(button, QAccessible::RadioButton);
    // ChoiceKeys has no Q_OBJECT, so qobject_cast cannot be used; the static cast relies on
    // makeChoiceGroup having set the property. Without it the pointer is null and the button is
    // not added.
    if (QWidget* group = button->parentWidget())
        if (auto* keys = static_cast<ChoiceKeys*>(group->property(kKeysProperty).value<QObject*>())) keys->add(button);
}

}  // namespace fw
