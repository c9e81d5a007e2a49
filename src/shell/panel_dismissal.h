#pragma once
// When the tray's panel closes by itself, as the desktop's own panels do: on a click
// anywhere else (another of our windows, another program's window, the desktop).
//
// It does not take the pointer for that, as a popup would: files dragged from the file
// manager must be able to reach its drop zones, and a drag starts with a press
// elsewhere. So a press elsewhere only marks the panel; it closes at that button's
// release, unless the drag ended on the panel (the pointer is over it, or it took a
// drop). On X11 it hears every press on the screen (PointerButtonsWatch); without that
// (Wayland, offscreen) it hears the presses in our own windows only.

#include <QObject>
#include <QPoint>

#include <functional>
#include <memory>

class QWidget;

namespace fw {

class PointerButtonsWatch;

class PanelDismissal : public QObject {
    Q_OBJECT
public:
    // close: hides the panel (called at most once per click).
    PanelDismissal(QWidget& panel, std::function<void()> close);
    ~PanelDismissal() override;

    // Starts hearing presses; called whenever the panel shows.
    void watch();

    // A click on the tray icon closes the panel at its release as any click elsewhere,
    // then toggles it: true once for that click (no press since the panel closed at a
    // release), so that the toggle does not open the panel again. Without a watch of the
    // whole screen the icon's click is never heard here, and this is always false.
    bool takeClosingClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pressed(bool onPanel);
    void released(bool onPanel);
    // The panel, or a window it opened (a menu of one of its buttons).
    bool isOfPanel(const QWidget* window) const;
    bool isOnPanel(QPoint at) const;

    QWidget& panel_;
    std::function<void()> close_;
    std::unique_ptr<PointerButtonsWatch> pointer_;
    bool pressedElsewhere_ = false;
    bool droppedOnPanel_ = false;
    bool closedAtRelease_ = false;
};

}  // namespace fw
