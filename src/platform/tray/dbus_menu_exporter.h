#pragma once
// A menu of plain items and separators, given as its actions, exported as
// com.canonical.dbusmenu: the menu a StatusNotifierItem's panel draws itself (libdbusmenu
// and its kin).
//
// Each item keeps one id for what it stands for, set by the menu's owner with setItemId:
// a panel may hold the menu open while its content changes, and a click on an id must act
// on the item that id named when the panel drew it, or on nothing. Ids are never given to
// another item. The owner calls refreshLayout after the menu may have changed; panels
// are then told (LayoutUpdated, or ItemsPropertiesUpdated when only labels or states
// changed). A click comes back as the item's action, triggered from the event loop after
// the panel has had its answer (an action may open a modal dialog).

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <vector>

class QAction;

namespace fw {

class DBusMenuExporter : public QObject {
    Q_OBJECT
public:
    // menuActions: the menu's actions in their order, as they are now; called before each
    // reading, so the owner may make the menu anew from what it shows there.
    explicit DBusMenuExporter(std::function<QList<QAction*>()> menuActions, QObject* parent = nullptr);
    ~DBusMenuExporter() override;

    // False when the path is taken (by another object of this connection): nothing is
    // exported then, and unexport leaves that path alone.
    bool exportOn(QDBusConnection bus, const QString& path);
    bool isExported() const { return object_ != nullptr; }
    void unexport();

    // Refills the menu and tells the panels when what they show changed. True when it did.
    bool refreshLayout();

    // The id an action keeps in the exported menu (1 and above; 0 is the root).
    static void setItemId(QAction* action, int id);
    static int itemId(const QAction* action);

    // A Qt menu text as a dbusmenu label: "&Open" becomes "_Open", "a_b" becomes "a__b",
    // "&&" becomes "&".
    static QString dbusMenuLabel(const QString& qtText);

    // What panels read, for the adaptor.
    struct Item {
        int id = 0;
        QPointer<QAction> action;
        QVariantMap properties;  // only the values that differ from the protocol's defaults
    };
    const std::vector<Item>& items() const { return items_; }
    const Item* item(int id) const;
    uint revision() const { return revision_; }
    // Triggers the item's action from the event loop, when it is enabled.
    void activateLater(int id);

signals:
    void layoutUpdated(uint revision, int parent);
    // Ids with their properties as they are now, and ids with the properties they lost.
    void itemsPropertiesUpdated(const std::vector<fw::DBusMenuExporter::Item>& updated,
                                const std::vector<std::pair<int, QStringList>>& removed);

private:
    std::vector<Item> readMenu() const;

    std::function<QList<QAction*>()> menuActions_;
    std::vector<Item> items_;
    uint revision_ = 1;
    QObject* object_ = nullptr;  // the exported object, which holds the adaptor; null while not registered
    QDBusConnection bus_{QString()};
    QString path_;
};

}  // namespace fw
