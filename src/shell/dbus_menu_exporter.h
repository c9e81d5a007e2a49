#pragma once
// A QMenu of plain items and separators exported as com.canonical.dbusmenu, the menu a
// StatusNotifierItem's panel draws itself. The menu is refilled each time a panel is about
// to show it (or asks for its layout), so it shows the model as it is; a click comes back
// as the item's action, triggered after the panel has had its answer.

#include <QDBusConnection>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QMenu;

namespace fw {

class DBusMenuAdaptor;

class DBusMenuExporter {
public:
    DBusMenuExporter(QMenu* menu, std::function<void()> refresh);
    ~DBusMenuExporter();

    bool exportOn(QDBusConnection bus, const QString& path);
    void unexport();

    // The menu's items as the protocol numbers them (1, 2, …; 0 is the root). Refills the
    // menu first.
    void rebuild();
    QAction* action(int id) const;
    uint revision() const { return revision_; }
    const QList<QPointer<QAction>>& actions() const { return actions_; }

    // "&Open" becomes "_Open", "a_b" becomes "a__b", "&&" becomes "&".
    static QString dbusMenuLabel(const QString& qtText);

private:
    QPointer<QMenu> menu_;
    std::function<void()> refresh_;
    QList<QPointer<QAction>> actions_;
    uint revision_ = 0;
    QObject* object_ = nullptr;  // the exported object, which holds the adaptor
    QDBusConnection bus_{QString()};
    QString path_;
};

}  // namespace fw
