#include "shell/tray/tray_panel_dismissal.h"

#include "platform/tray/pointer_buttons_watch.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWidget>

#include <chrono>

namespace fw {

namespace {

// The icon's toggle of the click that closed the panel comes from the panel's process
// over the bus (or from Qt's tray icon, at the same release): soon, also on a busy
// desktop.
constexpr std::chrono::milliseconds kToggleAfterRelease(2000);
// The place a tray host gives with the icon's click is where the pointer was at that
// click (the XEmbed tray gives the icon's own rectangle): the click that closed the panel
// was there, give or take the pointer's drift while the release is heard and the rounding
// to Qt's pixels at a scale. A click beside the icon is farther; so is the icon itself
// after such a click, when the host activates it by keyboard or the press went unheard.
constexpr int kPointerDrift = 6;

}  // namespace

TrayPanelDismissal::TrayPanelDismissal(QWidget& panel, std::function<void()> close,
                                       std::function<QPoint()> pointerPosition)
    : panel_(panel), close_(std::move(close)), pointerPosition_(std::move(pointerPosition)) {
    if (!pointerPosition_) pointerPosition_ = [] { return QCursor::pos(); };
    toggleWait_.setSingleShot(true);
    // At least the whole time: a coarse timer may end early.
    toggleWait_.setTimerType(Qt::PreciseTimer);
    toggleWait_.setInterval(kToggleAfterRelease);
    connect(&toggleWait_, &QTimer::timeout, this, &TrayPanelDismissal::forgetClosingRelease);
    // Only the panel's own showing and hiding, until it shows.
    panel_.installEventFilter(this);
    if (panel_.isVisible()) startListening();
}

TrayPanelDismissal::~TrayPanelDismissal() = default;

void TrayPanelDismissal::startListening() {
    pressedElsewhere_ = false;
    droppedOnPanel_ = false;
    closingRelease_.reset();
    if (!filtering_) qApp->installEventFilter(this);
    filtering_ = true;
    if (!pointer_) {
        pointer_ = PointerButtonsWatch::create();
        if (!pointer_) return;
        connect(pointer_.get(), &PointerButtonsWatch::pressed, this, [this] {
            // Hidden, the watch still hears a press after the closing click: the icon's
            // toggle that follows it is that press's own, not the closing click's. Where
            // it was matters not, and the pointer is left unasked.
            if (panel_.isVisible())
                pressed(isOverPanel(pointerPosition_()));
            else
                forgetClosingRelease();
        });
        connect(pointer_.get(), &PointerButtonsWatch::released, this, [this] {
            if (!pressedElsewhere_) return;
            const QPoint at = pointerPosition_();
            released(isOverPanel(at), at);
        });
    }
    toggleWait_.stop();
    pointer_->setListening(true);
}

void TrayPanelDismissal::stopListening() {
    if (filtering_) qApp->removeEventFilter(this);
    filtering_ = false;
    pressedElsewhere_ = false;
    // After the click that closed the panel, until its toggle comes (or cannot come any
    // more), the watch keeps hearing the screen: a click on the icon after a click beside
    // it starts with a press of its own.
    if (closingRelease_)
        toggleWait_.start();
    else if (pointer_)
        pointer_->setListening(false);
}

void TrayPanelDismissal::forgetClosingRelease() {
    closingRelease_.reset();
    toggleWait_.stop();
    if (!panel_.isVisible()) stopListening();
}

bool TrayPanelDismissal::takeClosingClick(const QRect& activation) {
    const std::optional<ClosingRelease> release = closingRelease_;
    forgetClosingRelease();
    if (!release || release->since.elapsed() > kToggleAfterRelease.count()) return false;
    // A panel that gives no place: the pointer is still where the icon's click was.
    const QRect where = activation.isEmpty() ? QRect(pointerPosition_(), QSize(1, 1)) : activation;
    return where.adjusted(-kPointerDrift, -kPointerDrift, kPointerDrift, kPointerDrift).contains(release->at);
}

bool TrayPanelDismissal::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &panel_) {
        if (event->type() == QEvent::Show) startListening();
        if (event->type() == QEvent::Hide) stopListening();
    }
    if (!filtering_) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    switch (event->type()) {
    case QEvent::Drop:
        if (isPanelWindow(widget->window())) droppedOnPanel_ = true;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // With the whole screen heard, our own windows' presses come that way too, in the
        // same order as everyone else's.
        if (!pointer_) pressed(isPanelWindow(widget->window()));
        break;
    case QEvent::MouseButtonRelease:
        if (!pointer_)
            released(isPanelWindow(widget->window()), static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        break;
    default:
        break;
    }
    return false;
}

void TrayPanelDismissal::pressed(bool onPanel) {
    closingRelease_.reset();
    // A menu of ours that is open takes this press to close itself.
    if (!panel_.isVisible() || onPanel || QApplication::activePopupWidget()) return;
    pressedElsewhere_ = true;
    droppedOnPanel_ = false;
}

void TrayPanelDismissal::released(bool onPanel, QPoint at) {
    if (!pressedElsewhere_) return;
    pressedElsewhere_ = false;
    // The press may have started a drag that ended here.
    if (!panel_.isVisible() || onPanel || droppedOnPanel_) return;
    // Only a watch of the whole screen hears the click on the icon.
    if (pointer_) {
        closingRelease_ = ClosingRelease{at, {}};
        closingRelease_->since.start();
    }
    close_();
}

bool TrayPanelDismissal::isPanelWindow(const QWidget* window) const {
    for (const QWidget* owner = window; owner; owner = owner->parentWidget())
        if (owner == &panel_) return true;
    return false;
}

bool TrayPanelDismissal::isOverPanel(QPoint at) const {
    // The panel stays above other windows: a point inside it, or inside a window it opened,
    // is on it.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->frameGeometry().contains(at) && isPanelWindow(window)) return true;
    return false;
}

}  // namespace fw
