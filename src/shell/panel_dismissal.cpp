#include "shell/panel_dismissal.h"

#include "platform/tray/pointer_buttons_watch.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWidget>

namespace fw {

PanelDismissal::PanelDismissal(QWidget& panel, std::function<void()> close) : panel_(panel), close_(std::move(close)) {
    qApp->installEventFilter(this);
}

PanelDismissal::~PanelDismissal() = default;

void PanelDismissal::watch() {
    if (pointer_) return;
    pointer_ = PointerButtonsWatch::create();
    if (!pointer_) return;
    connect(pointer_.get(), &PointerButtonsWatch::pressed, this, [this] { pressed(isOnPanel(QCursor::pos())); });
    connect(pointer_.get(), &PointerButtonsWatch::released, this, [this] { released(isOnPanel(QCursor::pos())); });
}

bool PanelDismissal::takeClosingClick() {
    const bool closing = closedAtRelease_;
    closedAtRelease_ = false;
    return closing;
}

bool PanelDismissal::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    switch (event->type()) {
    case QEvent::Drop:
        if (isOfPanel(widget->window())) droppedOnPanel_ = true;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // With the whole screen heard, our own windows' presses come that way too, in the
        // same order as everyone else's.
        if (!pointer_) pressed(isOfPanel(widget->window()));
        break;
    case QEvent::MouseButtonRelease:
        if (!pointer_) released(isOfPanel(widget->window()));
        break;
    default:
        break;
    }
    return false;
}

void PanelDismissal::pressed(bool onPanel) {
    closedAtRelease_ = false;
    // A menu of ours that is open takes this press to close itself.
    if (!panel_.isVisible() || onPanel || QApplication::activePopupWidget()) return;
    pressedElsewhere_ = true;
    droppedOnPanel_ = false;
}

void PanelDismissal::released(bool onPanel) {
    if (!pressedElsewhere_) return;
    pressedElsewhere_ = false;
    // The press may have started a drag that ended here.
    if (!panel_.isVisible() || onPanel || droppedOnPanel_) return;
    // Only a watch of the whole screen hears the click on the icon, and the presses after
    // it that tell a later toggle from this one.
    closedAtRelease_ = pointer_ != nullptr;
    close_();
}

bool PanelDismissal::isOfPanel(const QWidget* window) const {
    for (const QWidget* owner = window; owner; owner = owner->parentWidget())
        if (owner == &panel_) return true;
    return false;
}

bool PanelDismissal::isOnPanel(QPoint at) const {
    // The panel stays above other windows: a point inside it, or inside a window it opened,
    // is on it.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->frameGeometry().contains(at) && isOfPanel(window)) return true;
    return false;
}

}  // namespace fw
