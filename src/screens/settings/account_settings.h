#pragma once
// The Account tab of Settings: who is signed in with which plans and how this computer
// shows, the limits that apply now, Sign In / Sign Out and "Upgrade…". It refreshes the
// account each time it is shown and presents the sign-in sheet while a sign-in runs.

#include <QWidget>

#include <memory>

class QGroupBox;
class QLabel;
class QPushButton;
class QFormLayout;

namespace fw {

class AppModel;
class SignInSheetPresenter;

class AccountSettings : public QWidget {
    Q_OBJECT
public:
    explicit AccountSettings(AppModel& model, QWidget* parent = nullptr);
    ~AccountSettings() override;

    // In each word the first character upper case, the others lower case ("free" → "Free").
    static QString capitalizedWords(const QString& text);
    // The plan name under a key of the account's plans, else "free", capitalised.
    static QString planOf(const std::optional<std::map<QString, QString>>& plans, const QString& key);

    // The shown rows as label → value, in order (for tests and screenshots).
    QList<std::pair<QString, QString>> rows() const;
    bool showsSignedIn() const;
    QString notSignedInText() const;
    QPushButton* signInButton() const { return signIn_; }
    QPushButton* signOutButton() const { return signOut_; }
    QPushButton* upgradeButton() const { return upgrade_; }
    SignInSheetPresenter* sheetPresenter() const { return presenter_.get(); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();

    AppModel& model_;
    QGroupBox* signedIn_;
    QFormLayout* signedInRows_;
    QGroupBox* notSignedIn_;
    QLabel* notSignedInText_;
    QFormLayout* limitRows_;
    QPushButton* signIn_;
    QPushButton* signOut_;
    QPushButton* upgrade_;
    std::unique_ptr<SignInSheetPresenter> presenter_;
};

}  // namespace fw
