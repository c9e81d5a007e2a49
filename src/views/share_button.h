#pragma once
// "Share…": a push button with the share symbol before its title whose menu offers
// "Copy Link", "Email Link…" (a mailto: link) and "Show QR Code" for its items, the
// latest items at each click. With no items the menu's entries are disabled.

#include <QList>
#include <QPushButton>
#include <QUrl>

class QMenu;

namespace fw {

class AppModel;

class ShareButton : public QPushButton {
    Q_OBJECT
public:
    ShareButton(AppModel& model, QList<QUrl> items, const QString& title, QWidget* parent = nullptr);

    void setItems(QList<QUrl> items);
    const QList<QUrl>& items() const { return items_; }
    QMenu* shareMenu() const { return menu_; }

    // The mailto: link that "Email Link…" opens for these items.
    static QUrl emailURL(const QList<QUrl>& items);

private:
    void rebuildMenu();
    void showQRCode();

    AppModel& model_;
    QList<QUrl> items_;
    QMenu* menu_;
};

}  // namespace fw
