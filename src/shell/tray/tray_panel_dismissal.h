#pragma once
// Closes the tray panel on a click outside it, without taking the pointer.
//
// When the tray's panel closes by itself, as the desktop's own panels do: on a click
// anywhere else (another of our windows, another program's window, the desktop).
//
// It does not take the pointer for that, as a popup would: files dragged from the file
// manager must be able to reach its drop zones, and a drag starts with a press
// elsewhere. So a press elsewhere only marks the panel; it closes at that button's
// release, unless the drag ended on the panel (the pointer is over it, or it took a
// drop). On X11 it hears every press on the screen (PointerButtonsWatch); without that
// (Wayland, offscreen) it hears the presses in our own windows only.
//
// It listens only while the panel shows, and for the moment after a click that closed it
// until that click's toggle comes: a hidden panel wakes nothing on a press anywhere after
// that (no X server events, no application-wide event filter).

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace fw {

class PointerButtonsWatch;

class TrayPanelDismissal : public QObject {
    Q_OBJECT
public:
    // close: hides the panel (called at most once per click). pointerPosition: where the
    // pointer is on the screen (QCursor::pos when not given), asked at a press and a
    // release heard on the whole screen.
    TrayPanelDismissal(QWidget& panel, std::function<void()> close, std::function<QPoint()> pointerPosition = {});
    ~TrayPanelDismissal() override;

    // A click on the tray icon closes the panel at its release as any click elsewhere,
    // then the icon toggles it. True once for the activation of the icon (at
    // `activation`, the point the tray host gives or the icon's rectangle; empty when
    // none) that is that click's toggle: it comes within 2 s of the closing release, with
    // no press since, where that release happened (the pointer's place when the host gives
    // none). An activation after a press of its own, or away from the click that closed
    // the panel (the icon's own place after a click beside it, activated by the keyboard
    // or by a press the watch did not hear), or later, is no toggle of that click. Without
    // a watch of the whole screen the icon's click is never heard here, and this is always
    // false.
    bool takeClosingClick(const QRect& activation);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startListening();
    void stopListening();
    // The closing release has no toggle to come any more (it came, another press came, or
    // its time is up).
    void forgetClosingRelease();
    void pressed(bool onPanel);
    void released(bool onPanel, QPoint at);
    // The panel, or a window it opened (a menu of one of its buttons).
    bool isPanelWindow(const QWidget* window) const;
    bool isOverPanel(QPoint at) const;

    struct ClosingRelease {
        QPoint at;
        QElapsedTimer since;
    };

    QWidget& panel_;
    std::function<void()> close_;
    std::function<QPoint()> pointerPosition_;
    std::unique_ptr<PointerButtonsWatch> pointer_;
    bool filtering_ = false;
    bool pressedElsewhere_ = false;
    bool droppedOnPanel_ = false;
    std::optional<ClosingRelease> closingRelease_;
    QTimer toggleWait_;  // runs while the panel is hidden and its closing release waits
};

}  // namespace fw
