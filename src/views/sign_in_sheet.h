#pragma once
// The device-code sign-in: SignInSheet is the window-modal sheet shown while the model's
// sign-in runs (spinner, the code to check with "Open Browser Again", or the failure with
// "Try Again"; "Cancel" and Escape abandon it). SignInPrompt invites a sign-in where a
// screen needs one. SignInSheetPresenter shows and hides the sheet over a window as the
// model's sign-in state comes and goes.

#include <QDialog>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace fw {

class AppModel;
class WorkAreaPlacement;

class SignInSheet : public QDialog {
    Q_OBJECT
public:
    explicit SignInSheet(AppModel& model, QWidget* parent = nullptr);

    static constexpr int kWidth = 420;
    static constexpr int kPadding = 28;
    static constexpr int kSpacing = 16;

    QStringList texts() const;
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* button(const QString& title) const;
    bool showsSpinner() const;
    // The rows of the current state, top to bottom.
    QList<QWidget*> stateRows() const;

    // Closes without cancelling (the sign-in ended by itself).
    void closeQuietly();

protected:
    // Any dismissal but closeQuietly (Cancel, Escape, the window's close) cancels.
    void done(int result) override;

private:
    void refresh();
    // Its fixed width, and the height of every row at it.
    QSize designedSize() const;

    AppModel& model_;
    WorkAreaPlacement* placement_;
    QWidget* body_;
    QVBoxLayout* stateRows_;
    QWidget* rows_ = nullptr;
    QPushButton* cancel_;
    bool quiet_ = false;
    bool finishing_ = false;
};

// Shows the sheet window-modal while the model's sign-in has a value. Every window that
// can present it (the main window, the Account tab of Settings) has a presenter, and the
// presenters of one model share one sheet: it goes over the window the user acted in
// (the active one), else over the first presenter's window that is on screen. When the
// window that holds it goes away while the sign-in runs, another presenter takes it up.
class SignInSheetPresenter : public QObject {
    Q_OBJECT
public:
    SignInSheetPresenter(AppModel& model, QWidget* window);
    ~SignInSheetPresenter() override;
    // The sheet while it is shown over this presenter's window, else null.
    SignInSheet* sheet() const { return sheet_; }

private:
    void follow();
    // The presenter of this model that should hold a new sheet.
    SignInSheetPresenter* chooseHolder() const;
    bool anySheetShown() const;

    AppModel& model_;
    QWidget* window_;
    QPointer<SignInSheet> sheet_;
};

class SignInPrompt : public QWidget {
    Q_OBJECT
public:
    SignInPrompt(AppModel& model, const QString& text, QWidget* parent = nullptr);
    QPushButton* signInButton() const { return signIn_; }

private:
    AppModel& model_;
    QPushButton* signIn_;
};

}  // namespace fw
