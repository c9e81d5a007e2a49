#pragma once
// Starts one of the fake desktop peers of tests/support/desktop_peers (a recording
// notification server, a fake logind) for the length of a test, on the buses that
// scripts/with-session-bus.sh set up. The peer is stopped when the object goes.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace fw::test {

class DesktopPeer {
public:
    // program: the peer's file name, e.g. "ferrywell-fake-notification-server". Waits for
    // its "ready" line; started() tells whether it came.
    explicit DesktopPeer(const QString& program, const QStringList& arguments = {});
    ~DesktopPeer();
    DesktopPeer(const DesktopPeer&) = delete;
    DesktopPeer& operator=(const DesktopPeer&) = delete;

    bool started() const { return started_; }
    QString errorOutput();

    // Where the peers are built: $FERRYWELL_BINARY_DIR/tests/desktop_peers.
    static QString programPath(const QString& program);

private:
    QProcess process_;
    bool started_ = false;
};

// True inside scripts/with-session-bus.sh (never the user's own desktop session).
bool inPrivateSession();

}  // namespace fw::test
