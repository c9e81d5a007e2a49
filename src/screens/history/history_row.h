#pragma once
// One sent transfer in either list of the History screen: type icon, name, size and
// expiry, the code while the transfer lives, copy-link and QR buttons, and the actions
// menu. A transfer that expired or was deleted is "dead": its subtitle turns red, its
// code and buttons go, and the menu items that need a live transfer are disabled.

#include "model/link_expiry.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QAction;
class QLabel;
class QMenu;
class QToolButton;

namespace fw {

class AppModel;
class ElidedLabel;
class TypeIcon;

// What the screen hands a row; the actions are the screen's (extend, delete, forget).
struct HistoryRowValues {
    QString name;
    int64_t size = 0;
    QString code;  // empty when there is none
    QString url;
    std::optional<LinkExpiry> expires;  // none: it never expires
    std::optional<QString> status;  // none for the local history
    bool toSelf = false;
    bool canExtend = true;
    std::function<void()> onExtend;
    std::function<void()> onDelete;
    std::function<void()> onForget;  // empty: no "Remove from This List"
};

class HistoryRow : public QWidget {
    Q_OBJECT
public:
    HistoryRow(AppModel& model, HistoryRowValues values, QWidget* parent = nullptr);
    ~HistoryRow() override;

    void setValues(HistoryRowValues values);
    const HistoryRowValues& values() const { return values_; }

    // Expired (an absent expiry never expires) or marked "expired" / "deleted".
    static bool isDead(const std::optional<LinkExpiry>& expires, const std::optional<QString>& status,
                       const QDateTime& now);
    // Size, the status unless "active" or "ready", then "expired" or "expires in …" (nothing
    // for an expiry that names no date and has not passed).
    static QString subtitle(const HistoryRowValues& values, bool dead, const QDateTime& now);

    bool isDead() const;
    QString subtitleText() const;
    QString shownCode() const;  // empty while hidden
    bool showsButtons() const;  // the link and QR buttons
    bool showsQR() const { return showQR_; }
    // The actions menu as it reads when opened now (items in order, separators included);
    // its items are made each time it opens.
    QMenu* actionsMenu();
    QAction* menuAction(const QString& title);
    QToolButton* linkButton() const { return linkButton_; }
    QToolButton* qrButton() const { return qrButton_; }
    QToolButton* menuButton() const { return menuButton_; }
    QWidget* qrPopover() const { return popover_; }

    // Redraws against the current time (the dead test is made when the row is drawn).
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // What depends on the values alone: icon, name, devices mark, code.
    void applyValues();
    // What depends on the time too: the dead test, the subtitle, what a dead row hides.
    void nameButtons();
    void applyTime();
    void refreshDevicesSymbol();
    void ensureMenu();
    void openMenu();
    void rebuildMenu(bool dead);
    void copy(const QString& text);
    void openInBrowser();
    void toggleQR();
    QDateTime now() const;

    AppModel& model_;
    HistoryRowValues values_;
    bool showQR_ = false;
    std::optional<bool> shownDead_;  // what the subtitle's colour was last set for
    TypeIcon* icon_;
    ElidedLabel* name_;
    QLabel* devicesSymbol_;
    QLabel* subtitle_;
    QLabel* code_;
    QToolButton* linkButton_;
    QToolButton* qrButton_;
    QToolButton* menuButton_;
    QMenu* menu_ = nullptr;  // made when first opened
    bool menuJustClosed_ = false;
    QPointer<QWidget> popover_;
};

}  // namespace fw
