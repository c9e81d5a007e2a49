// The application's scenes: the main window made once and kept, its menu commands, the
// reopen rule, the tray icon following its setting, and the About text.

#include "service/base_url.h"
#include "shell/about_panel.h"
#include "shell/app_delegate.h"
#include "shell/content_view.h"
#include "shell/main_window.h"
#include "shell/tray/tray_icon.h"
#include "qt_printers.h"
#include "shell_fixture.h"

#include <QAction>
#include <QKeySequence>

#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

namespace fw::test {
namespace {

using ScenesTest = ShellTest;

// The pointer taken after the first show is compared again after close() and a second show, so
// closing may hide the window but must not delete or replace it.
TEST_F(ScenesTest, MainWindowIsMadeOnceWithItsSizesAndClosingKeepsIt) {
    EXPECT_EQ(app().mainWindow(), nullptr) << "made lazily";
    model().showMainWindow(AppTab::receive);
    MainWindow* window = app().mainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // The default size where the screen's work area holds it, frame included (the
    // offscreen screen is 800 wide).
    const QSize room = window->screen()->availableGeometry().size().shrunkBy(window->windowHandle()->frameMargins());
    // boundedTo takes the smaller value of each dimension separately. On a screen 800 wide the
    // expected width is 800 less the left and right frame margins, not 860, while the height stays
    // 620 only if the work area has room for it. The frame margins come from the window handle, so
    // the window has to be shown before this is computed.
    EXPECT_EQ(window->size(), QSize(860, 620).boundedTo(room));
    EXPECT_EQ(window->minimumSize(), QSize(680, 520));
    EXPECT_EQ(window->windowTitle(), "Receive — Ferrywell");

    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(AppDelegate::applicationShouldTerminateAfterLastWindowClosed());
    model().showMainWindow(std::nullopt);
    EXPECT_EQ(app().mainWindow(), window) << "at most one main window";
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(model().tab(), AppTab::receive) << "no tab given: the tab stays";
}

TEST_F(ScenesTest, ReopenOpensTheMainWindowOnlyWhenNoneShows) {
    AppDelegate& delegate = app().delegate();
    ASSERT_TRUE(model().hasOpenWindowAction()) << "the window scene hands its action over at start";
    // The argument tells whether a window is visible. With false the delegate opens the main
    // window itself and returns false, so the default handling is not wanted as well; with true it
    // returns true and leaves the rest to the default.
    EXPECT_FALSE(delegate.applicationShouldHandleReopen(false));
    ASSERT_NE(app().mainWindow(), nullptr);
    EXPECT_TRUE(app().mainWindow()->isVisible());
    EXPECT_TRUE(delegate.applicationShouldHandleReopen(true)) << "a visible window: the default reopening";

    app().mainWindow()->close();
    // reopen() takes no such flag. It is called here with the window made but hidden, a different
    // start from the first call above, where no window existed yet.
    delegate.reopen();
    EXPECT_TRUE(app().mainWindow()->isVisible());
}

TEST_F(ScenesTest, MenuCommandsHaveTheirKeysAndActions) {
    // The commands are looked up on the main window, so it has to be open before any of them can
    // be found.
    app().openMainWindow();
    MainWindow* window = app().mainWindow();
    // An empty key sequence is an expectation too: those commands must have no shortcut at all.
    const std::pair<const char*, QKeySequence> commands[] = {
        {"Send Files…", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {"Receive…", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R)},
        {"Paste Files to Send", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V)},
        {"Settings…", QKeySequence(Qt::CTRL | Qt::Key_Comma)},
        {"Quit Ferrywell", QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {"Ferrywell Website", QKeySequence()},
        {"Terms of Service", QKeySequence()},
        {"Privacy Policy", QKeySequence()},
        {"About Ferrywell", QKeySequence()},
    };
    for (const auto& [title, key] : commands) {
        QAction* action = window->command(QString::fromUtf8(title));
        ASSERT_NE(action, nullptr) << title;
        EXPECT_EQ(action->shortcut(), key) << title;
    }

    // Receive goes first so that the tab is not already Send when the paste command runs; the
    // switch to Send is then a real change.
    window->command("Receive…")->trigger();
    EXPECT_EQ(model().tab(), AppTab::receive);

    // Nothing on the clipboard: the Send tab and the model's notice, nothing staged.
    window->command("Paste Files to Send")->trigger();
    EXPECT_EQ(model().tab(), AppTab::send);
    EXPECT_EQ(model().notice(), QStringLiteral("Copy files in the file manager (Ctrl+C), then paste them here."));
    EXPECT_TRUE(model().staged().isEmpty());

    window->command("Terms of Service")->trigger();
    window->command("Privacy Policy")->trigger();
    // The exact count guards the two indexes below and also shows that none of the commands
    // triggered so far opened another address. Only the path endings are compared, which leaves
    // the host open.
    ASSERT_EQ(fakes().urlOpener->opened.size(), 2);
    EXPECT_TRUE(fakes().urlOpener->opened[0].endsWith("/legal/terms"));
    EXPECT_TRUE(fakes().urlOpener->opened[1].endsWith("/legal/privacy"));

    window->command("Settings…")->trigger();
    ASSERT_NE(app().settingsWindow(), nullptr);
    EXPECT_TRUE(app().settingsWindow()->isVisible());

    window->command("About Ferrywell")->trigger();
    ASSERT_NE(app().aboutPanel(), nullptr);
    EXPECT_TRUE(app().aboutPanel()->isVisible());
}

TEST_F(ScenesTest, TrayIconFollowsItsSettingLive) {
    TrayIcon* label = app().trayIcon();
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->wanted()) << "shown by default";
    EXPECT_TRUE(label->isPutUp());
    // The test turns no event loop between writing the setting and checking the icon, so the icon
    // has to react within setValue. The same pointer is used throughout: the icon is taken down
    // and put up again, not made anew.
    settings().setValue(QLatin1String(keys::showMenuBarExtra), false);
    EXPECT_FALSE(label->isPutUp());
    settings().setValue(QLatin1String(keys::showMenuBarExtra), true);
    EXPECT_TRUE(label->isPutUp());
    EXPECT_EQ(label->symbolName(), "paperplane.fill") << "no send is running";
}

TEST_F(ScenesTest, TrayClickOpensAndClosesThePanel) {
    app().togglePanel(QRect());
    ASSERT_NE(app().panel(), nullptr);
    EXPECT_TRUE(app().panel()->isVisible());
    EXPECT_FALSE(app().hasVisibleWindows()) << "the panel is no window of the reopen rule";
    // The second toggle hides the panel but must keep the object, since panel() is dereferenced
    // again right after it.
    app().togglePanel(QRect());
    EXPECT_FALSE(app().panel()->isVisible());
}

TEST_F(ScenesTest, TrayIconIsBusyWhileASendRuns) {
    TrayIcon* label = app().trayIcon();
    SendPlan plan;
    plan.name = QStringLiteral("a.bin");
    plan.size = 100;
    auto job = std::make_shared<SendJob>(plan, SendOptions{3600, 0, {}, {}, {}, false}, SendJob::Origin::window);
    // The job goes straight into the model's list, without staging any file. It counts as running
    // in the state it is constructed with.
    ViewTestAccess::setJobs(model(), {job});
    EXPECT_EQ(label->symbolName(), "arrow.up.circle.fill");
    // The failed job stays in the list and setJobs is not called again, so the icon must depend on
    // the job's state, not on the list being empty.
    job->setState(SendJob::State::failed(QStringLiteral("x")));
    EXPECT_EQ(label->symbolName(), "paperplane.fill") << "follows the job's own change";
}

TEST_F(ScenesTest, AboutTextFollowsTheServiceHost) {
    // The order of the lines matters: the host comes fourth, which is why the panel's own lines
    // are read at index 3 below, after their count is checked.
    EXPECT_EQ(AboutPanel::lines("2.1.0", "files.example.org"),
              (QStringList{"Ferrywell", "Version 2.1.0", "Ferrywell is made by Quorvex LLC.", "files.example.org"}));
    AboutPanel panel;
    ASSERT_EQ(panel.shownLines().size(), 4);
    EXPECT_EQ(panel.shownLines()[3], serviceHost()) << "the configured base URL's host";
    EXPECT_EQ(panel.windowTitle(), "About Ferrywell");
}

}  // namespace
}  // namespace fw::test
