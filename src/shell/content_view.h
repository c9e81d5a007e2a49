#pragma once
// The main window's content: the sidebar of the four tabs (with the devices badge and the
// account corner under it) and the detail column (the update offer, the notice, then the
// selected tab's screen, built afresh each time its tab is selected). The whole detail
// column takes dropped files; the sign-in sheet and the file preview come and go with the
// model's state.

#include "model/app_state.h"
#include "views/preview_dialog.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

class QListWidget;
class QMimeData;
class QVBoxLayout;

namespace fw {

class AccountFooter;
class AppModel;
class NoticeBanner;
class SignInSheet;
class SignInSheetPresenter;
class UpdateBanner;

QString tabTitle(AppTab tab);
// The symbol drawn in front of the title, in the brand colour.
QString tabSymbol(AppTab tab);

class ContentView : public QWidget {
    Q_OBJECT
public:
    // openWindow: the action that opens the main window; handed to the model each time
    // this view is shown.
    ContentView(AppModel& model, std::function<void()> openWindow, QWidget* parent = nullptr);
    ~ContentView() override;

    // The selected tab's title; "Send" with no tab selected.
    QString navigationTitle() const;
    // The count on a tab's row; 0 shows no badge.
    int badgeCount(AppTab tab) const;

    // What a drop on the detail column does with the dropped data, decided now.
    void handleDrop(const QMimeData* data);

    // Where the keyboard goes when no control the user can see has it (a dialog over the
    // window closed, the focused control went away): the shown screen's own choice (a
    // screen that is a FocusHome, screens/focus_home.h, which lists where the focus rules
    // live), else its first control, else the current tab.
    QWidget* focusHome() const;

    QListWidget* sidebar() const { return sidebar_; }
    QWidget* detail() const { return detail_; }
    QWidget* screen() const { return screen_; }
    AccountFooter* accountFooter() const { return footer_; }
    UpdateBanner* updateBanner() const { return updateBanner_; }
    NoticeBanner* noticeBanner() const { return noticeBanner_; }
    SignInSheet* signInSheet() const;
    PreviewDialog* preview() const { return preview_; }

    static constexpr int kSidebarMinimum = 170;
    static constexpr int kSidebarIdeal = 190;
    static constexpr int kSidebarMaximum = 240;

signals:
    void navigationTitleChanged(const QString& title);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void followTab();
    void rebuildScreen();
    void followBanners();
    void followPreview();
    void refreshBadges();

    AppModel& model_;
    std::function<void()> openWindow_;
    QListWidget* sidebar_;
    AccountFooter* footer_;
    QWidget* detail_;
    QVBoxLayout* detailLayout_;
    UpdateBanner* updateBanner_ = nullptr;
    NoticeBanner* noticeBanner_ = nullptr;
    QWidget* screen_ = nullptr;
    SignInSheetPresenter* sheets_;
    QPointer<PreviewDialog> preview_;
};

}  // namespace fw
