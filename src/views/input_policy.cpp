#include "views/input_policy.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace fw {

namespace {

const QString kPolicyName = QStringLiteral("fw-input-policy");

// One filter on the application sees every widget as it is first polished (before it
// shows), and every wheel event on its way from the pointer's widget up to the window.
class InputPolicy : public QObject {
public:
    explicit InputPolicy(QObject* application) : QObject(application) {
        setObjectName(kPolicyName);
        application->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Polish:
            // Only the toolkit's defaults are changed: a policy a view chose stays.
            if (auto* button = qobject_cast<QPushButton*>(watched); button && button->focusPolicy() == Qt::StrongFocus)
                button->setFocusPolicy(Qt::TabFocus);
            else if (auto* picker = qobject_cast<QComboBox*>(watched); picker && picker->focusPolicy() == Qt::WheelFocus)
                picker->setFocusPolicy(Qt::StrongFocus);  // the wheel gives it no focus either
            return false;
        case QEvent::KeyPress:
            // At the button itself, before it or its dialog can give the key to the
            // dialog's default button.
            return watched->isWidgetType() &&
                   pressButtonOnReturn(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event));
        case QEvent::Wheel:
            if (auto* picker = qobject_cast<QComboBox*>(watched); picker && !picker->hasFocus()) {
                // Ignored and not handled: the toolkit offers it to the picker's parents.
                event->ignore();
                return true;
            }
            return false;
        default:
            return false;
        }
    }
};

}  // namespace

bool pressButtonOnReturn(QWidget* focus, const QKeyEvent* key) {
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
        (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    auto* button = qobject_cast<QAbstractButton*>(focus);
    if (!button || !button->hasFocus() || qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button))
        return false;
    if (!button->isVisible() || !button->isEnabled()) return false;
    auto* tool = qobject_cast<QToolButton*>(button);
    if (tool && tool->menu() && tool->popupMode() == QToolButton::InstantPopup)
        tool->showMenu();
    else if (auto* push = qobject_cast<QPushButton*>(button); push && push->menu())
        push->showMenu();
    else
        button->click();
    return true;
}

void installInputPolicy() {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || application->findChild<QObject*>(kPolicyName, Qt::FindDirectChildrenOnly)) return;
    new InputPolicy(application);
}

}  // namespace fw
