#pragma once
// A tray menu as a panel holds it: tests/shell/dbusmenu_panel_client.py, which reads the
// menu with libdbusmenu-glib's own client (the library XFCE's and MATE's panels draw tray
// menus with), run as a process of its own on the session bus. Waiting for its lines
// keeps this process's event loop running, so that an application in this process
// answers the library's calls meanwhile.

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>

#include <functional>
#include <vector>

namespace fw::test {

class PanelMenuClient {
public:
    PanelMenuClient(const QString& service, const QString& path);
    ~PanelMenuClient();
    PanelMenuClient(const PanelMenuClient&) = delete;
    PanelMenuClient& operator=(const PanelMenuClient&) = delete;

    bool started() const { return started_; }
    QString errorOutput();

    // The first line from now on (or already read and not yet taken) that satisfies the
    // test; an empty object when none came within a generous bound.
    QJsonObject waitFor(const std::function<bool(const QJsonObject&)>& wanted);
    // The first layout the client reads that satisfies the test.
    QJsonArray waitForLayout(const std::function<bool(const QJsonArray&)>& wanted);

    // Clicks the item with that id as a panel does; true once the library has the menu's
    // answer without an error.
    bool click(int id);
    void send(const QByteArray& command);

    // The item of a layout with that label, or an empty object.
    static QJsonObject itemLabelled(const QJsonArray& layout, const QString& label);
    static QStringList labels(const QJsonArray& layout);

private:
    bool readLines(int limitMs);

    QProcess process_;
    std::vector<QJsonObject> unread_;
    QByteArray partial_;
    bool started_ = false;
};

// The Python the library's bindings are installed for (Debian's python3-gi).
QString dbusmenuPython();

}  // namespace fw::test
