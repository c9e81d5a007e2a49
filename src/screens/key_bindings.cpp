#include "screens/key_bindings.h"

#include "views/input_policy.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace fw {

namespace {

bool isReturn(const QKeyEvent* key) {
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool isEscape(const QKeyEvent* key) { return key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier; }

bool canPress(const QAbstractButton* button) { return button && button->isVisible() && button->isEnabled(); }

// The helper objects are found by name: they carry no meta-object of their own.
const QString kScopeKeysName = QStringLiteral("fw-scope-keys");
const QString kWindowKeysName = QStringLiteral("fw-window-keys");

// The default and cancel buttons of one scope, a child object of the scope.
class ScopeKeys : public QObject {
public:
    QPointer<QAbstractButton> defaultButton;
    QPointer<QAbstractButton> cancelButton;

    static ScopeKeys& of(QWidget* scope) {
        if (QObject* keys = scope->findChild<QObject*>(kScopeKeysName, Qt::FindDirectChildrenOnly))
            return *static_cast<ScopeKeys*>(keys);
        return *new ScopeKeys(scope);
    }
    QWidget* scope() const { return static_cast<QWidget*>(parent()); }

    bool eventFilter(QObject*, QEvent* event) override;

private:
    explicit ScopeKeys(QWidget* scope) : QObject(scope) {
        setObjectName(kScopeKeysName);
        scope->installEventFilter(this);
    }
};

// Installed on a window: Return and Escape that reach it, which no widget on their way up
// from the focus used, go to the focused button or to the shown scope's buttons.
class WindowKeys : public QObject {
public:
    static void watch(QWidget* window) {
        if (!window->findChild<QObject*>(kWindowKeysName, Qt::FindDirectChildrenOnly)) new WindowKeys(window);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != parent() || event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (isReturn(key)) return pressFocusedButton(key) || pressScopeButton(&ScopeKeys::defaultButton);
        if (isEscape(key)) return pressScopeButton(&ScopeKeys::cancelButton);
        return false;
    }

private:
    explicit WindowKeys(QWidget* window) : QObject(window) {
        setObjectName(kWindowKeysName);
        window->installEventFilter(this);
    }
    QWidget* window() const { return static_cast<QWidget*>(parent()); }

    // A focused button takes Return as a press of itself, by the application's rule (here
    // too where that rule is not installed).
    bool pressFocusedButton(const QKeyEvent* key) const {
        QWidget* focus = QApplication::focusWidget();
        return focus && focus->window() == window() && pressButtonOnReturn(focus, key);
    }

    // The shown scope that holds the focus, else the first one shown.
    bool pressScopeButton(QPointer<QAbstractButton> ScopeKeys::*role) const {
        QWidget* focus = QApplication::focusWidget();
        ScopeKeys* chosen = nullptr;
        for (QObject* object : window()->findChildren<QObject*>(kScopeKeysName)) {
            auto* keys = static_cast<ScopeKeys*>(object);
            QWidget* scope = keys->scope();
            if (scope->window() != window() || !scope->isVisible() || !(keys->*role)) continue;
            if (focus && scope->isAncestorOf(focus)) {
                chosen = keys;
                break;
            }
            if (!chosen) chosen = keys;
        }
        if (!chosen || !canPress(chosen->*role)) return false;
        (chosen->*role)->click();
        return true;
    }
};

bool ScopeKeys::eventFilter(QObject*, QEvent* event) {
    // The scope learns its window when it is shown (it may be built before it has one).
    if (event->type() == QEvent::Show) WindowKeys::watch(scope()->window());
    return false;
}

// Runs the field's own Return action on the key press, before the field or the window
// sees the key.
class ReturnAction : public QObject {
public:
    ReturnAction(QWidget* field, std::function<void()> action) : QObject(field), action_(std::move(action)) {
        field->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && isReturn(static_cast<QKeyEvent*>(event))) {
            action_();
            return true;
        }
        return false;
    }

private:
    std::function<void()> action_;
};

}  // namespace

void handleWindowKeys(QWidget* window) { WindowKeys::watch(window); }

void bindDefaultKey(QWidget* scope, QAbstractButton* button) {
    ScopeKeys::of(scope).defaultButton = button;
    if (scope->isVisible()) WindowKeys::watch(scope->window());
}

void bindCancelKey(QWidget* scope, QAbstractButton* button) {
    ScopeKeys::of(scope).cancelButton = button;
    if (scope->isVisible()) WindowKeys::watch(scope->window());
}

void onReturnKey(QWidget* field, std::function<void()> action) { new ReturnAction(field, std::move(action)); }

}  // namespace fw
