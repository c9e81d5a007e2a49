// The tray panel: signed out versus signed in, the three newest jobs, the recent links,
// the new-items row, the footer, how it closes and where it opens; a drop on "Drop to get
// a link" ending with the link on the clipboard (against the local test service); the
// "Show in system tray" setting taking the tray icon away and back. PanelGallery renders the
// panel's states when FERRYWELL_SCREENSHOT_DIR is set.

#include "screens/settings/general_settings.h"
#include "shell/tray/tray_icon.h"
#include "shell/tray/tray_menu.h"
#include "shell/tray/tray_panel.h"
#include "shell/tray/tray_panel_dismissal.h"
#include "shell_fixture.h"
#include "views/drop_zone.h"
#include "views/send_job_view.h"
#include "views/style/theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace fw::test {
namespace {

using Kind = SendJobState::Kind;
using Origin = SendJob::Origin;

SendJobPtr job(const QString& name, Origin origin, SendJobState state) {
    SendPlan plan;
    plan.name = name;
    plan.size = 3 << 20;
    auto made = std::make_shared<SendJob>(plan, SendOptions{}, origin);
    made->setState(std::move(state));
    return made;
}

TransferMeta inboxItem(const QString& id) {
    TransferMeta meta;
    meta.id = id;
    meta.name = id + ".jpg";
    meta.size = 1;
    return meta;
}

class TrayPanelTest : public ShellTest {
protected:
    static void drop(QWidget* target, const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropped);
    }
};

TEST_F(TrayPanelTest, SignedOutVersusSignedIn) {
    TrayPanel panel(model());
    EXPECT_EQ(panel.planText(), "Not signed in");
    EXPECT_FALSE(panel.linkDropZone()->isHidden());
    EXPECT_EQ(panel.linkDropZone()->title(), "Drop to get a link");
    EXPECT_EQ(panel.linkDropZone()->subtitle(), "The link is copied when it's ready");
    EXPECT_TRUE(panel.devicesDropZone()->isHidden());
    ViewTestAccess::setInbox(model(), {inboxItem("a")});
    EXPECT_TRUE(panel.unseenButton()->isHidden());  // signed out: never
    // No job and no unexpired history: no jobs and no "Recent".
    EXPECT_TRUE(panel.jobViews().empty());
    EXPECT_FALSE(panel.showsRecent());
    EXPECT_EQ(panel.width(), TrayPanel::kWidth);

    ViewTestAccess::setToken(model(), "token");
    EXPECT_EQ(panel.planText(), "Free");
    EXPECT_FALSE(panel.devicesDropZone()->isHidden());
    EXPECT_EQ(panel.devicesDropZone()->title(), "Drop to send to my devices");
    EXPECT_EQ(panel.devicesDropZone()->subtitle(), "");
    MeResponse me;
    me.plans = std::map<QString, QString>{{"transfer", "pro"}};
    ViewTestAccess::setMe(model(), me);
    EXPECT_EQ(panel.planText(), "Pro");
}

TEST_F(TrayPanelTest, CornersAreSquareWhenNothingComposites) {
    TrayPanel panel(model());
    // Offscreen, windows keep their transparency, as a composited desktop shows it.
    panel.showNear(QRect());
    EXPECT_TRUE(panel.roundedCorners());
    EXPECT_LT(panel.grab().toImage().pixelColor(0, 0).alpha(), 255);
    // Without a compositor the pixels outside rounded corners would show black: every
    // pixel is painted then.
    panel.setRoundedCorners(false);
    const QImage square = panel.grab().toImage();
    for (const QPoint corner : {QPoint(0, 0), QPoint(square.width() - 1, 0), QPoint(0, square.height() - 1),
                                QPoint(square.width() - 1, square.height() - 1), QPoint(2, 2)})
        EXPECT_EQ(square.pixelColor(corner).alpha(), 255) << corner.x() << "," << corner.y();
}

TEST_F(TrayPanelTest, TheThreeNewestJobsWhateverTheirStateOrOrigin) {
    const SendJobPtr a = job("a.bin", Origin::window, SendJobState::failed("Nope"));
    const SendJobPtr b = job("b.bin", Origin::service, SendJobState::of(Kind::cancelled));
    const SendJobPtr c = job("c.bin", Origin::devices, SendJobState::of(Kind::uploading));
    const SendJobPtr d = job("d.bin", Origin::menuBar, SendJobState::of(Kind::uploading));
    ViewTestAccess::setJobs(model(), {a, b, c, d});
    TrayPanel panel(model());
    std::vector<SendJobView*> views = panel.jobViews();
    ASSERT_EQ(views.size(), 3u);
    EXPECT_EQ(views[0]->job(), a);
    EXPECT_EQ(views[1]->job(), b);
    EXPECT_EQ(views[2]->job(), c);
    EXPECT_TRUE(views[0]->isCompact());

    // A newer job pushes the third one out; the others keep their views.
    const SendJobPtr e = job("e.bin", Origin::menuBar, SendJobState::of(Kind::preparing));
    ViewTestAccess::setJobs(model(), {e, a, b, c, d});
    settle();
    const std::vector<SendJobView*> after = panel.jobViews();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0]->job(), e);
    EXPECT_EQ(after[1], views[0]);
    EXPECT_EQ(after[2], views[1]);
}

TEST_F(TrayPanelTest, RecentLinks) {
    std::vector<HistoryEntry> history;
    history.push_back(entry("expired1", "111111", -1));
    for (int i = 0; i < 7; ++i) {
        history.push_back(entry(QString("live%1").arg(i), "123456", 3600 + i));
        history.push_back(entry(QString("expired%1").arg(i + 2), "111111", -3600));
    }
    history[1].code = "12345";  // not six characters: unchanged
    ViewTestAccess::setHistory(model(), history);
    TrayPanel panel(model());
    ASSERT_TRUE(panel.showsRecent());
    const std::vector<RecentLinkRow*> rows = panel.recentRows();
    ASSERT_EQ(rows.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(rows[i]->entry().id, QString("live%1").arg(i));
    EXPECT_EQ(rows[0]->shownCode(), "12345");
    EXPECT_EQ(rows[1]->shownCode(), "123 456");
    EXPECT_EQ(rows[1]->toolTip(), "Copy link");

    // A click replaces the clipboard's contents with the link; the panel stays open.
    panel.show();
    QSignalSpy closed(&panel, &TrayPanel::closeRequested);
    rows[1]->click();
    EXPECT_EQ(fakes().clipboard->text, "https://ferrywell.example/d/live1");
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(closed.count(), 0);

    // An entry that expires exactly now is still listed.
    ViewTestAccess::setHistory(model(), {entry("now", "654321", 0), entry("gone", "654321", -0.001)});
    settle();
    ASSERT_EQ(panel.recentRows().size(), 1u);
    EXPECT_EQ(panel.recentRows()[0]->entry().id, "now");
    EXPECT_EQ(recentLinkEntries({entry("x", "1", 0)}, clock().now()).size(), 1u);
}

TEST_F(TrayPanelTest, NewItemsRowOpensTheDevicesTabAndCloses) {
    ViewTestAccess::setToken(model(), "token");
    ViewTestAccess::setInbox(model(), {inboxItem("a")});
    TrayPanel panel(model());
    ASSERT_FALSE(panel.unseenButton()->isHidden());
    EXPECT_EQ(panel.unseenButton()->text(), "1 new from your devices");
    ViewTestAccess::setInbox(model(), {inboxItem("a"), inboxItem("b")});
    EXPECT_EQ(panel.unseenButton()->text(), "2 new from your devices");

    panel.show();
    QSignalSpy closed(&panel, &TrayPanel::closeRequested);
    int opened = 0;
    model().setOpenWindowAction([&] { ++opened; });
    panel.unseenButton()->click();
    EXPECT_EQ(model().tab(), AppTab::devices);
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(closed.count(), 1);

    ViewTestAccess::setSeenInbox(model(), {"a", "b"});
    EXPECT_TRUE(panel.unseenButton()->isHidden());
}

TEST_F(TrayPanelTest, FooterActionsGoElsewhereAndClose) {
    TrayPanel panel(model());
    QSignalSpy closed(&panel, &TrayPanel::closeRequested);
    QSignalSpy settings(&panel, &TrayPanel::settingsRequested);
    QSignalSpy quit(&panel, &TrayPanel::quitRequested);
    int opened = 0;
    model().setOpenWindowAction([&] { ++opened; });
    ViewTestAccess::setTab(model(), AppTab::history);

    panel.show();
    panel.footerButton("Open Ferrywell")->click();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(model().tab(), AppTab::history);  // no tab given: the tab stays
    EXPECT_FALSE(panel.isVisible());

    panel.show();
    panel.footerButton("Receive…")->click();
    EXPECT_EQ(model().tab(), AppTab::receive);
    EXPECT_FALSE(panel.isVisible());

    panel.show();
    panel.footerButton("Settings")->click();
    EXPECT_EQ(settings.count(), 1);
    EXPECT_FALSE(panel.isVisible());

    panel.show();
    panel.footerButton("Quit Ferrywell")->click();
    EXPECT_EQ(quit.count(), 1);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(closed.count(), 4);
}

TEST_F(TrayPanelTest, ClosesOnEscapeAndOnASecondClickNotOnFocusLoss) {
    TrayPanel panel(model());
    // A tool window, not a popup: a popup closes when a drag from another program takes
    // the focus, before the drop could arrive.
    EXPECT_EQ(panel.windowType(), Qt::Tool);
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::FramelessWindowHint));

    panel.toggleAt(QRect(100, 0, 24, 24));
    EXPECT_TRUE(panel.isVisible());
    panel.toggleAt(QRect(100, 0, 24, 24));
    EXPECT_FALSE(panel.isVisible());

    panel.showNear(QRect());
    ASSERT_TRUE(panel.isVisible());
    QSignalSpy closed(&panel, &TrayPanel::closeRequested);
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QCoreApplication::sendEvent(&panel, &other);
    EXPECT_TRUE(panel.isVisible());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&panel, &escape);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(TrayPanelTest, AClickElsewhereClosesItUnlessThatPressDragsFilesOntoIt) {
    app().openMainWindow();
    QWidget* window = app().mainWindow();
    const QRect icon(100, 0, 24, 24);
    app().togglePanel(icon);
    TrayPanel* panel = app().panel();
    ASSERT_TRUE(panel->isVisible());
    QSignalSpy closed(panel, &TrayPanel::closeRequested);

    // A press elsewhere may start a drag toward the panel: while it is held the panel
    // stays, and a drag that ends with a drop on it leaves it open.
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_TRUE(panel->isVisible()) << "closed while the button was held";
    drop(panel->linkDropZone(), {fileURL("dragged.txt", "dragged over")});
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_TRUE(panel->isVisible()) << "closed under the drop";
    ASSERT_TRUE(waitUntil([&] { return !model().jobs().empty(); })) << "the drop sent nothing";
    EXPECT_EQ(model().jobs().front()->origin, Origin::menuBar);

    // A click inside it leaves it open.
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_TRUE(panel->isVisible());

    // A click in the main window closes it, at the release.
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_TRUE(panel->isVisible());
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_FALSE(panel->isVisible()) << "a click elsewhere left the panel open";
    EXPECT_EQ(closed.count(), 1);

    // The icon is another program's (the panel's): its click opens the panel again.
    app().togglePanel(icon);
    EXPECT_TRUE(panel->isVisible()) << "the icon's click after a click elsewhere did not open it";
    ASSERT_TRUE(waitForEnd(model().jobs().front()));
    waitForIdle();
}

// The filter that hears our own windows' events, as the class itself gets them.
class HeardDismissal : public TrayPanelDismissal {
public:
    using TrayPanelDismissal::TrayPanelDismissal;
    QObject* other = nullptr;
    int heard = 0;  // events of `other` that reached the filter

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == other) ++heard;
        return TrayPanelDismissal::eventFilter(watched, event);
    }
};

TEST_F(TrayPanelTest, AHiddenPanelFiltersNothingOfOtherWindows) {
    QWidget panel;
    QWidget window;
    window.resize(200, 200);
    window.show();
    int closes = 0;
    HeardDismissal dismissal(panel, [&] {
        ++closes;
        panel.hide();
    });
    dismissal.other = &window;

    // Shown: a click in another of our windows is heard and closes it.
    panel.show();
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(closes, 1);
    EXPECT_GT(dismissal.heard, 0);

    // Hidden, once shown: nothing of the other window passes through it.
    dismissal.heard = 0;
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(40, 40));
    QTest::mouseMove(&window, QPoint(60, 60));
    window.update();
    QCoreApplication::processEvents();
    EXPECT_EQ(dismissal.heard, 0) << "a hidden panel's filter saw another window's events";
    EXPECT_EQ(closes, 1);
}

// Rows made while the panel is hidden count in the height it opens at: a panel that grew
// once shown would cover the icon of a bottom panel and move under the pointer.
TEST_F(TrayPanelTest, OpensAtItsFullHeightAboveTheIconOfABottomPanel) {
    ViewTestAccess::setHistory(model(), {entry("kept", "123456", 3600), entry("also kept", "654321", 3600)});
    TrayPanel panel(model());
    ASSERT_EQ(panel.recentRows().size(), 2u);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect icon(screen.center().x(), screen.bottom() - 23, 24, 24);
    panel.showNear(icon);
    const int openedAt = panel.height();
    settle();
    EXPECT_EQ(panel.height(), openedAt);
    EXPECT_LT(panel.geometry().bottom(), icon.top());
}

TEST_F(TrayPanelTest, Placement) {
    const QRect screen(0, 0, 1920, 1080);
    const QSize size(320, 400);
    struct Case {
        const char* what;
        QRect tray;
        QPoint cursor;
        QPoint expected;
    };
    const Case cases[] = {
        {"under an icon of a top panel", QRect(1000, 0, 24, 24), {}, QPoint(851, 28)},
        {"above an icon of a bottom panel", QRect(1000, 1056, 24, 24), {}, QPoint(851, 652)},
        {"kept on screen at the right edge", QRect(1900, 0, 20, 24), {}, QPoint(1600, 28)},
        {"near the cursor without a geometry", QRect(), QPoint(500, 10), QPoint(340, 23)},
        {"above a cursor in the lower half", QRect(), QPoint(500, 1000), QPoint(340, 588)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TrayPanel::placement(c.tray, c.cursor, screen, size), c.expected);
    }
}

TEST_F(TrayPanelTest, DropToGetALinkEndsWithTheLinkOnTheClipboard) {
    TrayPanel panel(model());
    panel.show();
    const QUrl file = fileURL("report.txt", "the report");
    drop(panel.linkDropZone(), {file});
    ASSERT_TRUE(waitUntil([&] { return !model().jobs().empty(); }));
    const SendJobPtr sent = model().jobs().front();
    EXPECT_EQ(sent->origin, Origin::menuBar);
    EXPECT_FALSE(sent->options.toSelf);
    // The panel stays open and shows the new job.
    EXPECT_TRUE(panel.isVisible());
    ASSERT_EQ(panel.jobViews().size(), 1u);
    EXPECT_EQ(panel.jobViews()[0]->job(), sent);

    ASSERT_TRUE(waitForEnd(sent));
    ASSERT_EQ(sent->state().kind, Kind::done) << sent->state().message.toStdString();
    ASSERT_TRUE(sent->state().entry.has_value());
    EXPECT_EQ(fakes().clipboard->text, sent->state().entry->url);
    EXPECT_FALSE(fakes().clipboard->text.isEmpty());
    waitForIdle();
}

TEST_F(TrayPanelTest, DropToSendToMyDevicesSendsToOwnDevices) {
    const std::string token = addSignedInAccount();
    ViewTestAccess::setToken(model(), QString::fromStdString(token));
    TrayPanel panel(model());
    panel.show();
    ASSERT_FALSE(panel.devicesDropZone()->isHidden());
    drop(panel.devicesDropZone(), {fileURL("to-phone.txt", "for the phone")});
    ASSERT_TRUE(waitUntil([&] { return !model().jobs().empty(); }));
    const SendJobPtr sent = model().jobs().front();
    EXPECT_EQ(sent->origin, Origin::menuBar);
    EXPECT_TRUE(sent->options.toSelf);
    EXPECT_TRUE(panel.isVisible());
    ASSERT_TRUE(waitForEnd(sent));
    EXPECT_EQ(sent->state().kind, Kind::done) << sent->state().message.toStdString();
    // Sent to own devices: the link is not put on the clipboard.
    EXPECT_EQ(fakes().clipboard->copies, 0);
    waitForIdle();
}

TEST_F(TrayPanelTest, ShowInMenuBarTakesTheTrayIconAwayAndBack) {
    app().showSettingsWindow();
    ASSERT_NE(app().settingsWindow(), nullptr);
    auto* general = app().settingsWindow()->findChild<GeneralSettings*>();
    ASSERT_NE(general, nullptr);
    QCheckBox* toggle = general->toggle("Show in system tray");
    ASSERT_NE(toggle, nullptr);
    ASSERT_TRUE(toggle->isChecked());
    // Offscreen there is no tray to show the icon in; what is checked is that the icon
    // is put up and taken down with the setting.
    const auto iconUp = [this] { return app().trayIcon()->isPutUp(); };
    ASSERT_TRUE(iconUp());

    // The panel open meanwhile goes with the icon.
    app().togglePanel(QRect());
    ASSERT_TRUE(app().panel()->isVisible());
    toggle->click();
    EXPECT_FALSE(settings().boolValue(keys::showMenuBarExtra));
    EXPECT_FALSE(iconUp());
    EXPECT_FALSE(app().panel()->isVisible()) << "the panel outlived its icon";
    toggle->click();
    EXPECT_TRUE(iconUp());
}

class PanelGallery : public TrayPanelTest {
protected:
    void SetUp() override {
        TrayPanelTest::SetUp();
        folder_ = qEnvironmentVariable("FERRYWELL_SCREENSHOT_DIR");
        if (folder_.isEmpty()) GTEST_SKIP() << "FERRYWELL_SCREENSHOT_DIR is not set";
        QDir().mkpath(folder_);
    }
    void TearDown() override {
        applyTheme(std::nullopt);
        TrayPanelTest::TearDown();
    }
    void save(QWidget* widget, const QString& name, const QString& theme) {
        settle();
        const QString path = folder_ + "/shell-panel-" + name + "-" + theme + ".png";
        EXPECT_TRUE(widget->grab().save(path)) << path.toStdString();
    }
    QString folder_;
};

TEST_F(PanelGallery, MenuBarPanel) {
    for (const QString& theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        applyTheme(theme);
        ViewTestAccess::setToken(model(), std::nullopt);
        ViewTestAccess::setJobs(model(), {});
        ViewTestAccess::setHistory(model(), {});
        ViewTestAccess::setInbox(model(), {});
        {
            TrayPanel panel(model());
            save(&panel, "signed-out-empty", theme);
        }

        ViewTestAccess::setToken(model(), "token");
        MeResponse me;
        me.plans = std::map<QString, QString>{{"transfer", "pro"}};
        ViewTestAccess::setMe(model(), me);
        const SendJobPtr running = job("Holiday photos.zip", Origin::menuBar, SendJobState::of(Kind::uploading));
        running->setProgress(1 << 20, 420 * 1024);
        HistoryEntry finished = entry("done", "482913", 86400);
        finished.name = "Quarterly report.pdf";
        ViewTestAccess::setJobs(model(), {running, job("Quarterly report.pdf", Origin::menuBar,
                                                        SendJobState::done(finished)),
                                          job("huge.iso", Origin::window, SendJobState::failed("The link expired."))});
        std::vector<HistoryEntry> history{finished, entry("notes", "105733", 3600), entry("old", "999999", -60)};
        history[1].name = "meeting-notes.txt";
        ViewTestAccess::setHistory(model(), history);
        ViewTestAccess::setInbox(model(), {inboxItem("a"), inboxItem("b")});
        ViewTestAccess::setSeenInbox(model(), {});
        {
            TrayPanel panel(model());
            save(&panel, "signed-in-busy", theme);
        }
    }
}

}  // namespace
}  // namespace fw::test
