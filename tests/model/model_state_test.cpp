// What the model restores at start, the limits and the expiry it derives from the
// account, and bringing the main window up.
#include "support/model_fixture.h"

#include "service/json_record.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace fw::test {
namespace {

// Passing nullopt leaves the "limits" key out altogether, which is a different case from limits
// holding zero or an empty list. The expiries keep the order and duplicates they are given, so any
// sorting seen in a test was done by the model.
QByteArray meWithLimits(std::optional<std::pair<int64_t, std::vector<int64_t>>> limits) {
    QJsonObject me{{"signedIn", true}, {"user", QJsonObject{{"id", "u1"}, {"email", "a@b.test"}}}};
    if (limits) {
        QJsonArray expiries;
        // The cast is needed where int64_t is long but qint64 is long long: QJsonValue has no
        // constructor for long, so the conversion would be ambiguous.
        for (int64_t e : limits->second) expiries.append(static_cast<qint64>(e));
        me.insert("limits", QJsonObject{{"maxBytes", static_cast<qint64>(limits->first)}, {"expiries", expiries}});
    }
    return QJsonDocument(me).toJson(QJsonDocument::Compact);
}

class ModelStateTest : public ModelTest {};

TEST_F(ModelStateTest, FirstLaunchStartsEmpty) {
    AppModel& m = model();
    EXPECT_EQ(m.tab(), AppTab::send);
    EXPECT_FALSE(m.token());
    EXPECT_FALSE(m.me());
    EXPECT_TRUE(m.seenInbox().isEmpty());
    EXPECT_TRUE(m.history().empty());
    EXPECT_TRUE(m.jobs().empty());
    // Nothing is saved and nobody is signed in, so this is the three-day default, 3 * 86400
    // seconds.
    EXPECT_EQ(m.options().expiresIn, 259200);
    EXPECT_EQ(m.options().maxDownloads, 0);
    EXPECT_FALSE(m.options().toSelf);
    EXPECT_EQ(m.lookup(), LookupState::idle());
    // The support folder is made for the history file.
    EXPECT_TRUE(std::filesystem::is_directory(settings().appSupportFolder()));
}

TEST_F(ModelStateTest, CachedAccountIsRestoredOnlyWithAToken) {
    // 3600 and a week: the saved three days are not allowed, the largest below is 3600.
    settings().setData(keys::cachedMe, meWithLimits({{1'000'000'000, {604800, 3600}}}));
    // The account is already in the settings but no token is stored, so it is ignored and the
    // expiry stays at the signed-out 259200.
    AppModel& signedOut = model();
    EXPECT_FALSE(signedOut.me());
    EXPECT_EQ(signedOut.options().expiresIn, 259200);

    // The token has to be stored before the restart, because the cached account is restored only
    // at start.
    fakes().tokens->stored = "token-1";
    AppModel& signedIn = restartModel();
    EXPECT_EQ(signedIn.token(), "token-1");
    ASSERT_TRUE(signedIn.me());
    EXPECT_EQ(signedIn.me()->user->email, "a@b.test");
    // The cached list was 604800, 3600; the model hands it out in ascending order.
    EXPECT_EQ(signedIn.limits(), (TransferLimits{1'000'000'000, {3600, 604800}}));
    EXPECT_EQ(signedIn.options().expiresIn, 3600);
    // The setting itself is left alone.
    EXPECT_EQ(settings().data(keys::cachedMe), meWithLimits({{1'000'000'000, {604800, 3600}}}));
}

// Each stored value is broken in its own way: text that is not JSON, a number in place of a list,
// and a history entry with fields missing. A token is stored, so the absent account can only come
// from the damaged cache.
TEST_F(ModelStateTest, DamagedSettingsAndFilesReadAsEmpty) {
    fakes().tokens->stored = "token-1";
    settings().setData(keys::cachedMe, "{not json");
    settings().setValue(keys::seenInbox, 12);
    settings().setStringList(keys::notifiedInbox, {"x"});
    const auto historyFile = settings().appSupportFolder() / "history.json";
    // This is valid JSON, so it is the incomplete entry that is rejected, not the parsing of the
    // file.
    writeWholeFile(historyFile, R"([{"id":"a"}])");
    AppModel& m = model();
    EXPECT_TRUE(m.token());
    EXPECT_FALSE(m.me());
    EXPECT_TRUE(m.seenInbox().isEmpty());
    EXPECT_TRUE(m.history().empty());
}

TEST_F(ModelStateTest, RestoresSeenInboxAndHistory) {
    settings().setStringList(keys::seenInbox, {"t1"});  // one element: must stay a list
    HistoryEntry entry;
    entry.id = "t9";
    entry.code = "111222";
    entry.url = "https://x.test/d/t9";
    entry.name = "n";
    entry.size = 1;
    entry.ownerToken = "o";
    entry.expiresAt = 2;
    entry.createdAt = 1;
    // The copy differs only in its id, so the comparison below also shows that the order in the
    // file is kept.
    HistoryEntry older = entry;
    older.id = "t8";
    writeWholeFile(settings().appSupportFolder() / "history.json", encodeHistory({entry, older}).toStdString());
    AppModel& m = model();
    EXPECT_EQ(m.seenInbox(), QSet<QString>{"t1"});
    EXPECT_EQ(m.history(), (std::vector<HistoryEntry>{entry, older}));
}

// A saved expiry wins if the account allows it. Otherwise the largest one up to 259200 is taken,
// so 3600, 86400, 604800 gives 86400; if all are above that, the smallest is taken, so 1209600,
// 604800 gives 604800.
TEST_F(ModelStateTest, LimitsAndDefaultExpiry) {
    using Expiries = std::vector<int64_t>;
    // Expected whole whenever the account's limits are absent, its maxBytes is not positive or its
    // expiries are empty; the account's own values are never mixed in.
    const TransferLimits anonymous{524288000, {3600, 86400, 259200}};
    struct Case {
        const char* what;
        std::optional<std::pair<int64_t, Expiries>> account;  // none: no limits in the account
        std::optional<int64_t> saved;                         // the "defaultExpiry" setting
        TransferLimits limits;
        int64_t expiry;
    };
    const std::vector<Case> cases{
        {"no limits", std::nullopt, std::nullopt, anonymous, 259200},
        {"maxBytes 0", {{0, {3600}}}, std::nullopt, anonymous, 259200},
        {"negative maxBytes", {{-5, {3600}}}, std::nullopt, anonymous, 259200},
        {"no expiries", {{100, {}}}, std::nullopt, anonymous, 259200},
        {"unsorted", {{100, {259200, 3600, 86400}}}, std::nullopt, {100, {3600, 86400, 259200}}, 259200},
        {"duplicates stay", {{100, {3600, 3600}}}, std::nullopt, {100, {3600, 3600}}, 3600},
        {"saved one allowed", {{100, {3600, 86400, 259200}}}, 86400, {100, {3600, 86400, 259200}}, 86400},
        {"saved one not allowed", {{100, {3600, 86400, 259200}}}, 7, {100, {3600, 86400, 259200}}, 259200},
        {"largest below three days", {{100, {3600, 86400, 604800}}}, std::nullopt, {100, {3600, 86400, 604800}}, 86400},
        {"all above three days", {{100, {1209600, 604800}}}, std::nullopt, {100, {604800, 1209600}}, 604800},
    };
    fakes().tokens->stored = "token-1";
    for (const Case& c : cases) {
        settings().setData(keys::cachedMe, meWithLimits(c.account));
        // The rows share one settings store, so a row without a saved expiry must remove the one
        // an earlier row left.
        if (c.saved)
            settings().setValue(keys::defaultExpiry, QVariant::fromValue<qint64>(*c.saved));
        else
            settings().remove(keys::defaultExpiry);
        AppModel& m = restartModel();
        EXPECT_EQ(m.limits(), c.limits) << c.what;
        EXPECT_EQ(m.defaultExpiry(), c.expiry) << c.what;
        EXPECT_EQ(m.options().expiresIn, c.expiry) << c.what;
    }
}

TEST_F(ModelStateTest, ShowMainWindowRaisesOrOpens) {
    AppModel& m = model();
    int opened = 0;
    bool windowExists = false;
    m.showMainWindow(AppTab::history);  // no hooks yet: only the tab
    EXPECT_EQ(m.tab(), AppTab::history);

    m.setOpenWindowAction([&] { ++opened; });
    // The raiser reports whether there was a window to raise; false makes the model call the open
    // action. It captures windowExists by reference, so setting the variable later changes the
    // answer without installing the hook again.
    m.setMainWindowRaiser([&] { return windowExists; });
    m.showMainWindow();
    EXPECT_EQ(m.tab(), AppTab::history) << "no tab keeps the selection";
    EXPECT_EQ(opened, 1);

    windowExists = true;
    m.showMainWindow(AppTab::receive);
    EXPECT_EQ(m.tab(), AppTab::receive);
    EXPECT_EQ(opened, 1) << "an existing window is raised, not opened again";
}

TEST_F(ModelStateTest, SettersAnnounceOnlyChanges) {
    AppModel& m = model();
    // The spies are attached once the model exists, so signals from its start are not counted.
    QSignalSpy tabs(&m, &AppModel::tabChanged);
    QSignalSpy all(&m, &AppModel::changed);
    // Send is already the selected tab after a first start, so this must emit nothing.
    m.setTab(AppTab::send);
    EXPECT_EQ(tabs.count(), 0);
    m.setTab(AppTab::devices);
    EXPECT_EQ(tabs.count(), 1);
    // Counted over both setTab calls: one real change emits the general signal once, beside
    // tabChanged.
    EXPECT_EQ(all.count(), 1);
}

TEST_F(ModelStateTest, BadgeCountsOnlyWhileSignedIn) {
    model().updateDockBadge();
    // Without a token the badge is still set, to 0, instead of being skipped. Comparing the whole
    // list also proves that this was the only call.
    EXPECT_EQ(fakes().badge->counts, std::vector<int>{0});
}

}  // namespace
}  // namespace fw::test
