#include "shell/window_activation.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace fw {

namespace {

class KeyboardActivation : public QObject {
public:
    explicit KeyboardActivation(QWidget* window) : QObject(window), window_(window) {
        connect(qApp, &QGuiApplication::focusWindowChanged, this, &KeyboardActivation::follow);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == popup_ && event->type() == QEvent::Hide) followSoon();
        return false;
    }

private:
    void follow() {
        if (popup_) popup_->removeEventFilter(this);
        popup_ = nullptr;
        const QWindow* own = window_->windowHandle();
        if (!own || QGuiApplication::focusWindow() != own || QApplication::activeWindow() == window_) return;
        // The popup that made Qt drop the change is still there: once it has gone.
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup_ = popup;
            popup->installEventFilter(this);
            connect(popup, &QObject::destroyed, this, &KeyboardActivation::followSoon, Qt::UniqueConnection);
            return;
        }
        QApplication::setActiveWindow(window_);
    }
    // After the popup's own closing has run (it leaves the popups' list after its hide).
    void followSoon() { QMetaObject::invokeMethod(this, &KeyboardActivation::follow, Qt::QueuedConnection); }

    QWidget* window_;
    QPointer<QWidget> popup_;
};

}  // namespace

void keepActiveWithTheKeyboard(QWidget* window) { new KeyboardActivation(window); }

}  // namespace fw
