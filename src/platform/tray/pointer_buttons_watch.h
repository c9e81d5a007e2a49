#pragma once
// The pointer's buttons over the whole screen, also over other programs' windows and the
// desktop: what a panel needs to close on a click elsewhere without taking the pointer
// (a panel that grabs it would swallow the press that starts a drag from the file
// manager, and no file could be dropped on it).
//
// On X11 it listens to XInput 2 raw button events on a connection of its own: they reach
// every client that asks, also while another program holds the pointer during a drag.
// Elsewhere (Wayland, offscreen) there is nothing to listen to and `create` gives none.
// The connection goes to the display Qt shows on (x11DisplayName).

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace fw {

class PointerButtonsWatch : public QObject {
    Q_OBJECT
public:
    // None when the display offers no such events. It listens from the start.
    static std::unique_ptr<PointerButtonsWatch> create();
    ~PointerButtonsWatch() override;

    // While not listening the server sends nothing, and this process is not woken by a
    // press anywhere on the screen.
    void setListening(bool listening);
    bool isListening() const { return listening_; }

signals:
    // A button went down or up somewhere on the screen. Raw events carry no place: the
    // pointer's (QCursor::pos) right away is where it happened.
    void pressed();
    void released();

private:
    struct Connection;
    explicit PointerButtonsWatch(std::unique_ptr<Connection> connection);
    void readEvents();

    std::unique_ptr<Connection> connection_;
    QSocketNotifier* notifier_ = nullptr;
    bool listening_ = true;
};

}  // namespace fw
