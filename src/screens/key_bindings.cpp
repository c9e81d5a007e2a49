#include "screens/key_bindings.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QShortcut>
#include <QWidget>

namespace fw {

namespace {

bool isReturn(const QKeyEvent* key) {
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

void bind(QWidget* scope, QAbstractButton* button, const QList<QKeySequence>& keys) {
    QPointer<QAbstractButton> target(button);
    for (const QKeySequence& sequence : keys) {
        // A window-wide shortcut, active only while the scope is shown: hidden screens of the
        // same window keep their keys to themselves.
        auto* shortcut = new QShortcut(sequence, scope);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, scope, [target] {
            if (target && target->isVisible() && target->isEnabled()) target->click();
        });
    }
}

// Claims Return and Enter for a field before the window's shortcuts see them, and runs the
// field's own action, if any, on the key press itself.
class ReturnKeeper : public QObject {
public:
    ReturnKeeper(QWidget* field, std::function<void()> action) : QObject(field), action_(std::move(action)) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride) {
            if (isReturn(static_cast<QKeyEvent*>(event))) event->accept();
            return false;
        }
        if (event->type() == QEvent::KeyPress && action_ && isReturn(static_cast<QKeyEvent*>(event))) {
            action_();
            return true;
        }
        return false;
    }

private:
    std::function<void()> action_;
};

}  // namespace

void bindDefaultKey(QWidget* scope, QAbstractButton* button) {
    bind(scope, button, {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter),
                         QKeySequence(Qt::KeypadModifier | Qt::Key_Enter)});
}

void bindCancelKey(QWidget* scope, QAbstractButton* button) { bind(scope, button, {QKeySequence(Qt::Key_Escape)}); }

void keepReturnKey(QWidget* field) { field->installEventFilter(new ReturnKeeper(field, {})); }

void onReturnKey(QWidget* field, std::function<void()> action) {
    field->installEventFilter(new ReturnKeeper(field, std::move(action)));
}

}  // namespace fw
