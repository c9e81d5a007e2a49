// An expiry from outside (the service's answer, the history file) may be any double. The
// tray (its menu and its panel) and the History screen read it the same way: offered as a
// recent link exactly while History shows the row live, with Extend and its code.

#include "screens/history/history_row.h"
#include "screens/history/history_view.h"
#include "shell/tray/tray_menu.h"
#include "shell/tray/tray_panel.h"
#include "shell_fixture.h"

#include <QAction>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace fw::test {
namespace {

using OneReadingOfExpiryTest = ShellTest;

TEST_F(OneReadingOfExpiryTest, TheTrayOffersALinkExactlyWhileHistoryShowsItLive) {
    const double now = static_cast<double>(clock().now().toMSecsSinceEpoch());
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct Case {
        const char* what;
        double expiresAt;
        bool live;
        const char* expiryText;  // what History's subtitle ends with
    } cases[] = {
        {"a second ahead", now + 1000, true, "expires in 1 second"},
        {"exactly now", now, true, "expires now"},
        {"a second ago", now - 1000, false, "expired"},
        {"the last date", 8.64e15, true, "years"},
        {"just past the last date", 8.64e15 + 1, true, "10 bytes"},
        {"1e300", 1e300, true, "10 bytes"},
        {"infinity", inf, true, "10 bytes"},
        {"the first date", -8.64e15, false, "expired"},
        {"just before the first date", -8.64e15 - 1, false, "expired"},
        {"-1e300", -1e300, false, "expired"},
        {"minus infinity", -inf, false, "expired"},
        // Names no moment: as an absent expiry, it never expires.
        {"not a number", std::nan(""), true, "10 bytes"},
    };
    HistoryView history(model());
    history.resize(700, 500);
    history.show();
    TrayPanel panel(model());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HistoryEntry link = entry(QStringLiteral("link"), QStringLiteral("123456"), 0);
        link.expiresAt = c.expiresAt;
        ViewTestAccess::setHistory(model(), {link});
        settle();

        EXPECT_EQ(!recentLinkEntries(model().history(), clock().now()).empty(), c.live) << "the tray's menu";
        panel.showNear(QRect());
        settle();
        EXPECT_EQ(panel.recentRows().size(), c.live ? 1u : 0u) << "the tray's panel";
        panel.hide();

        ASSERT_EQ(history.localRows().size(), 1u);
        HistoryRow* row = history.localRows().front();
        EXPECT_EQ(row->isDead(), !c.live) << "History";
        EXPECT_EQ(row->menuAction(QStringLiteral("Extend by 3 Days"))->isEnabled(), c.live);
        EXPECT_EQ(row->shownCode().isEmpty(), !c.live);
        EXPECT_TRUE(row->subtitleText().endsWith(QString::fromUtf8(c.expiryText))) << row->subtitleText().toStdString();
    }
}

}  // namespace
}  // namespace fw::test
