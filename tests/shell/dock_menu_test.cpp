// The tray icon's context menu (the launcher menu): its items signed in and out, and the
// recent links it offers for copying.

#include "shell/dock_menu.h"
#include "qt_printers.h"
#include "shell_fixture.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

namespace fw::test {
namespace {

using Kind = DockMenuItem::Kind;
using DockMenuTest = ShellTest;

// Reduces a menu to its sequence of kinds, so that one comparison catches a missing, extra or
// misplaced item; titles are then checked by index.
std::vector<Kind> kinds(const std::vector<DockMenuItem>& items) {
    std::vector<Kind> result;
    for (const DockMenuItem& item : items) result.push_back(item.kind);
    return result;
}

TEST_F(DockMenuTest, SignedOutWithoutRecentLinks) {
    // The history holds one entry that is already a second past its expiry, so this exercises the
    // filter on expired links and not just an empty history.
    ViewTestAccess::setHistory(model(), {entry("old", "111222", -1)});
    const std::vector<DockMenuItem> items = dockMenuItems(model());
    EXPECT_EQ(kinds(items), (std::vector<Kind>{Kind::sendFiles, Kind::receive, Kind::separator, Kind::quit}))
        << "no heading without an unexpired entry, and no My Devices signed out";
    EXPECT_EQ(items[0].title, "Send Files…");
    EXPECT_EQ(items[1].title, "Receive…");
    EXPECT_EQ(items[3].title, "Quit Ferrywell");
}

TEST_F(DockMenuTest, SignedInOffersTheFiveNewestUnexpiredLinks) {
    // The token alone is what adds the devices item here: the signed-out menu goes straight from
    // receive to the separator.
    ViewTestAccess::setToken(model(), QStringLiteral("token"));
    std::vector<HistoryEntry> history;
    // Newest first: seven unexpired among expired ones; the fourth expires exactly now.
    const double expiries[] = {60, -1, 3600, 0, -5, 86400, 10, 20, 30};
    // The ids carry the index, so the titles below tell which entries were picked. Indexes 1, 4
    // are expired; 0, 2, 3, 5, 6, 7, 8 remain, and the limit of five drops t7 and t8. An expiry of
    // 0 still counts as unexpired.
    for (int i = 0; i < 9; ++i) history.push_back(entry(QStringLiteral("t%1").arg(i), "123456", expiries[i]));
    // A code that is not six digits is shown as it stands, while 123456 is split into 123 456.
    history[2].code = QStringLiteral("ABCD");
    ViewTestAccess::setHistory(model(), history);

    const std::vector<DockMenuItem> items = dockMenuItems(model());
    EXPECT_EQ(kinds(items), (std::vector<Kind>{Kind::sendFiles, Kind::receive, Kind::devices, Kind::separator,
                                               Kind::heading, Kind::copyLink, Kind::copyLink, Kind::copyLink,
                                               Kind::copyLink, Kind::copyLink, Kind::separator, Kind::quit}));
    EXPECT_EQ(items[2].title, "My Devices");
    EXPECT_EQ(items[4].title, "Copy Link");
    // The heading is a caption for the links under it, so it can't be chosen.
    EXPECT_FALSE(items[4].enabled);
    QStringList titles;
    // Indexes 5 to 9 are the links, between the heading at 4 and the last separator at 10.
    for (size_t i = 5; i < 10; ++i) titles.push_back(items[i].title);
    EXPECT_EQ(titles, (QStringList{"t0.txt · 123 456", "t2.txt · ABCD", "t3.txt · 123 456", "t5.txt · 123 456",
                                   "t6.txt · 123 456"}));
    EXPECT_EQ(items[5].url, "https://ferrywell.example/d/t0");
}

TEST_F(DockMenuTest, ChoosingARecentLinkCopiesItsURL) {
    ViewTestAccess::setHistory(model(), {entry("abc", "654321", 100)});
    QMenu menu;
    bool quit = false;
    fillDockMenu(menu, model(), DockMenuActions{[&] { quit = true; }});
    QAction* link = nullptr;
    QAction* quitAction = nullptr;
    // Actions are found by their visible text, so a changed title leaves the pointer null and the
    // assertion stops the test before it is dereferenced.
    for (QAction* action : menu.actions()) {
        if (action->text() == "abc.txt · 654 321") link = action;
        if (action->text() == "Quit Ferrywell") quitAction = action;
    }
    ASSERT_NE(link, nullptr);
    link->trigger();
    EXPECT_EQ(fakes().clipboard->text, "https://ferrywell.example/d/abc") << "the link, not the title";
    EXPECT_EQ(fakes().clipboard->copies, 1);
    ASSERT_NE(quitAction, nullptr);
    quitAction->trigger();
    EXPECT_TRUE(quit);
}

TEST_F(DockMenuTest, ReceiveAndDevicesOpenTheirTabs) {
    ViewTestAccess::setToken(model(), QStringLiteral("token"));
    // This has to come before any action is triggered, since opening a tab also has to bring up
    // the main window.
    app();  // the scenes hand the model its window hooks
    QMenu menu;
    fillDockMenu(menu, model(), {});
    for (QAction* action : menu.actions())
        if (action->text() == "My Devices") action->trigger();
    EXPECT_EQ(model().tab(), AppTab::devices);
    ASSERT_NE(app().mainWindow(), nullptr);
    EXPECT_TRUE(app().mainWindow()->isVisible());
    // Triggered from the same menu after the tab has changed, which shows that a filled menu keeps
    // working.
    for (QAction* action : menu.actions())
        if (action->text() == "Receive…") action->trigger();
    EXPECT_EQ(model().tab(), AppTab::receive);
}

}  // namespace
}  // namespace fw::test
