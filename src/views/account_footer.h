#pragma once
// The account corner at the bottom of the sidebar: signed in, a menu with the account,
// its plan, "Upgrade…" and "Sign Out"; signed out, "Up to 500 MB without an account" and
// "Sign In". Switches face as soon as the token changes.

#include <QWidget>

class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace fw {

class AppModel;

class AccountFooter : public QWidget {
    Q_OBJECT
public:
    explicit AccountFooter(AppModel& model, QWidget* parent = nullptr);

    bool showsSignedIn() const;
    // Signed-in face.
    QToolButton* accountButton() const { return account_; }
    QMenu* menu() const { return menu_; }
    QString nameText() const;
    QString planText() const;
    // Signed-out face.
    QPushButton* signInButton() const { return signIn_; }

private:
    void refresh();
    void rebuildMenu();

    AppModel& model_;
    QWidget* signedOut_;
    QToolButton* account_;
    QMenu* menu_;
    class ElidedLabel* name_;
    QLabel* plan_;
    QPushButton* signIn_;
};

}  // namespace fw
