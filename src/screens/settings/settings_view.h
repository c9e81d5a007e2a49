#pragma once
// The Settings window's content: the General, Account and About tabs, 520 px wide, with
// 20 of padding around them. The window takes this view's size, inside the work area of
// its screen: on a smaller one it is smaller, and the tabs' contents scroll. Shown as a window of its
// own, it is one to assistive tools too (Qt would tell them of a plain widget as a filler),
// and Escape or Ctrl+W closes it.

#include <QWidget>

class QTabWidget;

namespace fw {

class AppModel;
class AboutSettings;
class AccountSettings;
class GeneralSettings;

class SettingsView : public QWidget {
    Q_OBJECT
public:
    explicit SettingsView(AppModel& model, QWidget* parent = nullptr);
    ~SettingsView() override;

    static constexpr int kWidth = 520;  // of the tabs
    static constexpr int kPageMargin = 16;  // between a tab's frame and its sections

    QTabWidget* tabs() const { return tabs_; }
    GeneralSettings* general() const { return general_; }
    AccountSettings* account() const { return account_; }
    AboutSettings* about() const { return about_; }

    // The designed size: the tabs at their width, as tall as their tallest page.
    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void scrollWhenSmall();

    AppModel& model_;
    QTabWidget* tabs_;
    GeneralSettings* general_;
    AccountSettings* account_;
    AboutSettings* about_;
};

}  // namespace fw
