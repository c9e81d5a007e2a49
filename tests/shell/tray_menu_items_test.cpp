// The tray icon's context menu (the launcher menu): its items signed in and out, the
// recent links it offers for copying, how their titles show names from outside, and the
// ids its items keep while the menu changes.

#include "platform/tray/dbus_menu_exporter.h"
#include "shell/tray/tray_menu.h"
#include "qt_printers.h"
#include "shell_fixture.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace fw::test {
namespace {

using Kind = TrayMenuItem::Kind;

class TrayMenuItemsTest : public ShellTest {
protected:
    std::vector<TrayMenuItem> items() { return trayMenuItems(model(), ids_); }
    void fill(QMenu& menu, TrayMenuActions actions = {}) { fillTrayMenu(menu, model(), ids_, actions); }
    TrayMenuIds ids_;
};

// A name as a title shows it: in its own direction inside a left-to-right line.
QString isolated(const QString& name) { return QChar(0x200E) + (QChar(0x2068) + name + QChar(0x2069)); }

std::vector<Kind> kinds(const std::vector<TrayMenuItem>& items) {
    std::vector<Kind> result;
    for (const TrayMenuItem& item : items) result.push_back(item.kind);
    return result;
}

TEST_F(TrayMenuItemsTest, SignedOutWithoutRecentLinks) {
    ViewTestAccess::setHistory(model(), {entry("old", "111222", -1)});
    const std::vector<TrayMenuItem> items = this->items();
    EXPECT_EQ(kinds(items), (std::vector<Kind>{Kind::sendFiles, Kind::receive, Kind::separator, Kind::quit}))
        << "no heading without an unexpired entry, and no My Devices signed out";
    EXPECT_EQ(items[0].title, "Send Files…");
    EXPECT_EQ(items[1].title, "Receive…");
    EXPECT_EQ(items[3].title, "Quit Ferrywell");
}

TEST_F(TrayMenuItemsTest, SignedInOffersTheFiveNewestUnexpiredLinks) {
    ViewTestAccess::setToken(model(), QStringLiteral("token"));
    std::vector<HistoryEntry> history;
    // Newest first: seven unexpired among expired ones; the fourth expires exactly now.
    const double expiries[] = {60, -1, 3600, 0, -5, 86400, 10, 20, 30};
    for (int i = 0; i < 9; ++i) history.push_back(entry(QStringLiteral("t%1").arg(i), "123456", expiries[i]));
    history[2].code = QStringLiteral("ABCD");
    ViewTestAccess::setHistory(model(), history);

    const std::vector<TrayMenuItem> items = this->items();
    EXPECT_EQ(kinds(items), (std::vector<Kind>{Kind::sendFiles, Kind::receive, Kind::devices, Kind::separator,
                                               Kind::heading, Kind::copyLink, Kind::copyLink, Kind::copyLink,
                                               Kind::copyLink, Kind::copyLink, Kind::separator, Kind::quit}));
    EXPECT_EQ(items[2].title, "My Devices");
    EXPECT_EQ(items[4].title, "Copy Link");
    EXPECT_FALSE(items[4].enabled);
    QStringList titles;
    for (size_t i = 5; i < 10; ++i) titles.push_back(items[i].title);
    EXPECT_EQ(titles, (QStringList{isolated("t0.txt") + " · 123 456", isolated("t2.txt") + " · ABCD",
                                   isolated("t3.txt") + " · 123 456", isolated("t5.txt") + " · 123 456",
                                   isolated("t6.txt") + " · 123 456"}));
    EXPECT_EQ(items[5].url, "https://ferrywell.example/d/t0");
}

TEST_F(TrayMenuItemsTest, ChoosingARecentLinkCopiesItsURL) {
    ViewTestAccess::setHistory(model(), {entry("abc", "654321", 100)});
    QMenu menu;
    bool quit = false;
    fill(menu, TrayMenuActions{[&] { quit = true; }});
    QAction* link = nullptr;
    QAction* quitAction = nullptr;
    for (QAction* action : menu.actions()) {
        if (action->text() == isolated("abc.txt") + " · 654 321") link = action;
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

TEST_F(TrayMenuItemsTest, ReceiveAndDevicesOpenTheirTabs) {
    ViewTestAccess::setToken(model(), QStringLiteral("token"));
    app();  // the scenes hand the model its window hooks
    QMenu menu;
    fill(menu);
    for (QAction* action : menu.actions())
        if (action->text() == "My Devices") action->trigger();
    EXPECT_EQ(model().tab(), AppTab::devices);
    ASSERT_NE(app().mainWindow(), nullptr);
    EXPECT_TRUE(app().mainWindow()->isVisible());
    for (QAction* action : menu.actions())
        if (action->text() == "Receive…") action->trigger();
    EXPECT_EQ(model().tab(), AppTab::receive);
}

TEST_F(TrayMenuItemsTest, RecentLinkTitlesShowNamesAsWritten) {
    const QString longName = QString("a").repeated(150) + QString("b").repeated(46) + ".pdf";
    const struct {
        const char* what;
        QString name;
        QString code;
        QString title;  // as the menu shows it
    } cases[] = {
        {"an ampersand is no mnemonic", "R&D.pdf", "123456", isolated("R&D.pdf") + " · 123 456"},
        {"an underscore stays", "a_b.txt", "123456", isolated("a_b.txt") + " · 123 456"},
        {"right to left, the code after it", "דוח.pdf", "123456", isolated("דוח.pdf") + " · 123 456"},
        {"a direction override from outside is a plain mark", QString("x") + QChar(0x202E) + "gpj.exe", "123456",
         isolated("x_gpj.exe") + " · 123 456"},
        {"a tab would start a shortcut", "a\tb", "123456", isolated("a_b") + " · 123 456"},
        {"cut in the middle, start and extension kept", longName, "12345",
         isolated(QString("a").repeated(20) + QChar(0x2026) + QString("b").repeated(15) + ".pdf") + " · 12345"},
        {"exactly the longest name is whole", QString("c").repeated(kRecentLinkNameLength), "123456",
         isolated(QString("c").repeated(kRecentLinkNameLength)) + " · 123 456"},
        // One character of several code points counts as one and is never split.
        {"a cut never splits a character", QString("é").repeated(60), "123456",
         isolated(QString("é").repeated(20) + QChar(0x2026) + QString("é").repeated(19)) + " · 123 456"},
    };
    std::vector<HistoryEntry> history;
    for (const auto& c : cases) {
        history.push_back(entry(QString::number(history.size()), c.code, 60));
        history.back().name = c.name;
    }
    for (size_t first = 0; first < history.size(); first += kRecentLinkCount) {
        ViewTestAccess::setHistory(model(), std::vector<HistoryEntry>(history.begin() + first,
                                                                      history.begin() + std::min(history.size(), first + kRecentLinkCount)));
        QMenu menu;
        fill(menu);
        QStringList shown;
        // What a Qt menu shows: the text without its mnemonic marks.
        for (QAction* action : menu.actions()) shown << action->iconText();
        for (size_t i = first; i < std::min(history.size(), first + kRecentLinkCount); ++i) {
            SCOPED_TRACE(cases[i].what);
            EXPECT_EQ(recentLinkTitle(history[i]), cases[i].title);
            EXPECT_TRUE(shown.contains(cases[i].title)) << shown.join(" | ").toStdString();
        }
    }
}

TEST_F(TrayMenuItemsTest, ItemsKeepTheirIdsWhileTheMenuChanges) {
    const HistoryEntry a = entry("a", "111111", 60);
    const HistoryEntry b = entry("b", "222222", 120);
    const HistoryEntry c = entry("c", "333333", 180);
    const auto idsOf = [&] {
        std::map<QString, int> byTitle;
        for (const TrayMenuItem& item : items())
            if (item.kind != Kind::separator) byTitle[item.title] = item.id;
        return byTitle;
    };
    ViewTestAccess::setHistory(model(), {a, b});
    const std::map<QString, int> before = idsOf();
    const int idA = before.at(recentLinkTitle(a));
    const int idB = before.at(recentLinkTitle(b));
    EXPECT_NE(idA, idB);

    // A newer link first, a sign-in adding "My Devices": the others keep theirs.
    ViewTestAccess::setToken(model(), QStringLiteral("token"));
    ViewTestAccess::setHistory(model(), {c, a, b});
    std::map<QString, int> after = idsOf();
    for (const auto& [title, id] : before) EXPECT_EQ(after.at(title), id) << title.toStdString();
    const int idC = after.at(recentLinkTitle(c));
    EXPECT_NE(after.at("My Devices"), after.at("Send Files…"));

    // A link that leaves (expired) and the one that comes: no id is given to another.
    clock().advance(std::chrono::seconds(61));
    ViewTestAccess::setHistory(model(), {entry("d", "444444", 600), c, a, b});
    after = idsOf();
    EXPECT_FALSE(after.count(recentLinkTitle(a)));
    std::set<int> ids;
    for (const auto& [title, id] : after) ids.insert(id);
    EXPECT_EQ(ids.size(), after.size()) << "two items share an id";
    EXPECT_FALSE(ids.count(idA)) << "the expired link's id went to another item";
    EXPECT_EQ(after.at(recentLinkTitle(c)), idC);

    // The menu's actions carry the ids for the exported menu.
    QMenu menu;
    fill(menu);
    for (QAction* action : menu.actions()) {
        if (action->isSeparator()) continue;
        EXPECT_EQ(DBusMenuExporter::itemId(action), after.at(action->iconText())) << action->text().toStdString();
    }
}

TEST_F(TrayMenuItemsTest, TheMenuChangesNextWhenTheEarliestShownLinkExpires) {
    const QDateTime now = clock().now();
    EXPECT_FALSE(nextRecentLinkExpiry({}, now).has_value());
    EXPECT_FALSE(nextRecentLinkExpiry({entry("gone", "1", -5)}, now).has_value());
    // Of those offered, the earliest; one that expires exactly now goes a moment later.
    const std::vector<HistoryEntry> history{entry("later", "1", 300), entry("gone", "1", -5), entry("sooner", "1", 90)};
    EXPECT_EQ(nextRecentLinkExpiry(history, now), now.addSecs(90).addMSecs(1));
    EXPECT_EQ(nextRecentLinkExpiry({entry("now", "1", 0)}, now), now.addMSecs(1));
    // A link offered with an expiry that names no date (the history file may hold any
    // number) starts no wait; the others' still count.
    HistoryEntry far = entry("far", "1", 0);
    far.expiresAt = 1e300;
    EXPECT_FALSE(nextRecentLinkExpiry({far}, now).has_value());
    EXPECT_EQ(nextRecentLinkExpiry({far, entry("sooner", "1", 90)}, now), now.addSecs(90).addMSecs(1));
}

}  // namespace
}  // namespace fw::test
