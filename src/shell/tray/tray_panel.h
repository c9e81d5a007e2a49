#pragma once
// The panel a click on the tray icon opens beside it: drop zones, jobs, recent links.
//
// The tray icon's panel: a frameless tool window with compact drop zones, the latest jobs,
// recent links and shortcuts, which taskbars and pagers leave out. It closes on Escape, on
// a click anywhere else (TrayPanelDismissal: at the release, unless that press started a drag
// that ended on the panel, so that files dragged from the file manager reach its drop
// zones), on a second click of the icon (the shell calls toggleAt), or after an action
// that goes elsewhere (opening the window or Settings, quitting). After a drop it stays
// open, so the new job shows in it. It opens inside the work area of the tray's screen and
// is never taller than it: the jobs and recent links scroll, the footer stays in view.

#include "model/history_entry.h"
#include "model/jobs.h"

#include <QAbstractButton>
#include <QRect>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace fw {

class AppModel;
class DropZone;
class TrayPanelDismissal;
class ElidedLabel;
class SendJobView;
class TypeIcon;
template <class Row>
class KeyedRowList;

// One recent link of the panel: type icon, name, grouped code and the link symbol; a click
// copies the link.
class RecentLinkRow : public QAbstractButton {
    Q_OBJECT
public:
    RecentLinkRow(const HistoryEntry& entry, QWidget* parent = nullptr);
    void setEntry(const HistoryEntry& entry);
    const HistoryEntry& entry() const { return entry_; }
    QString shownCode() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HistoryEntry entry_;
    TypeIcon* icon_;
    ElidedLabel* name_;
    QLabel* code_;
    QLabel* link_;
};

class TrayPanel : public QWidget {
    Q_OBJECT
public:
    explicit TrayPanel(AppModel& model, QWidget* parent = nullptr);
    ~TrayPanel() override;

    static constexpr int kWidth = 320;

    // Shows the panel next to the tray icon's geometry (near the cursor when the geometry
    // is empty, as under StatusNotifierItem hosts), raised and active.
    void showNear(const QRect& trayGeometry);
    // The tray icon's click: hides the panel when it is shown, shows it near the icon
    // otherwise.
    void toggleAt(const QRect& trayGeometry);
    // Where the panel goes for a tray geometry (or the cursor) on the screen's free area.
    static QPoint placement(const QRect& trayGeometry, const QPoint& cursor, const QRect& available,
                            const QSize& panel);

    // For tests and screenshots.
    QString planText() const;
    DropZone* linkDropZone() const { return linkZone_; }
    DropZone* devicesDropZone() const { return devicesZone_; }  // hidden while signed out
    std::vector<SendJobView*> jobViews() const;
    std::vector<RecentLinkRow*> recentRows() const;
    bool showsRecent() const;
    // The view the jobs, recent links and new items scroll in.
    QWidget* listsView() const { return listsScroll_; }
    QPushButton* unseenButton() const { return unseen_; }  // hidden unless signed in with unseen items
    QAbstractButton* footerButton(const QString& titleOrTooltip) const;
    // Rounded corners need a compositing manager; the panel asks for one each time it
    // shows and draws square corners without it.
    void setRoundedCorners(bool rounded);
    bool roundedCorners() const { return rounded_; }

signals:
    // The panel closed itself (Escape, or an action that goes elsewhere).
    void closeRequested();
    // The footer's settings button: the shell raises the application and opens Settings.
    void settingsRequested();
    // The footer's quit button: the shell quits (the panel quits the application itself
    // when nothing listens).
    void quitRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void reconcileJobs();

private:
    void closePanel();
    void goElsewhere(const std::function<void()>& action);
    void refreshAccount();
    void reconcileRecent();
    void fitHeight();
    void showListsWhenAny();

    AppModel& model_;
    QVBoxLayout* root_;
    QLabel* plan_;
    DropZone* linkZone_;
    DropZone* devicesZone_;
    QWidget* listsScroll_;
    QWidget* jobsBox_;
    QWidget* recentDivider_;
    QLabel* recentTitle_;
    QPushButton* unseen_;
    std::unique_ptr<KeyedRowList<SendJobView>> jobs_;
    std::unique_ptr<KeyedRowList<RecentLinkRow>> recent_;
    std::unique_ptr<TrayPanelDismissal> dismissal_;
    bool rounded_ = true;
    bool askFocusOnceExposed_ = false;
    QRect workArea_;  // of the screen where it last opened; empty before
};

}  // namespace fw
