// The update offer, the version comparison, the launch wiring and the URLs the
// application is asked to open.
#include "account_support.h"

#include "model/unfinished_downloads.h"
#include "model/version_compare.h"

namespace fw::test {
namespace {

// Checks how versions are compared, when an update is offered, what start() sets going and how
// opened URLs are routed. The update tests put a manifest into the test service, run one check and
// read the offer from the model. The launch tests prepare tokens, files or settings first, because
// start() acts on what it finds, and then let the requests settle before they count them. Time
// moves through advance(), except for file times, which follow the real clock.
TEST(VersionCompare, NinePairs) {
    struct Case {
        const char* a;
        const char* b;
        bool newer;
    };
    // Missing pieces count as 0, so 1.2 equals 1.2.0. Pieces are compared as numbers, not as text:
    // 10 is more than 9. A suffix such as -beta does not make a version newer than the plain one.
    const Case cases[] = {
        {"1.10", "1.9", true},       {"1.2", "1.2.0", false},   {"1.2.1", "1.2", true},
        {"2.0-beta", "1.9", true},   {"1.2.3-beta", "1.2.3", false}, {"V2", "1.0", false},
        {"", "1.0", false},          {"1.0", "", true},         {"3.4.5", "3.4.5", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isNewerVersion(c.a, c.b), c.newer) << c.a << " against " << c.b;
    // Empty pieces are dropped, signs are read, too large a piece is 0.
    EXPECT_FALSE(isNewerVersion("1..2", "1.2"));
    // The piece +3 is read as 3, so this compares 1.3 with 1.2.
    EXPECT_TRUE(isNewerVersion("1.+3", "1.2"));
    EXPECT_FALSE(isNewerVersion("1.-3", "1.2"));
    // The oversized piece becomes 0, and 0 is not newer than 1.
    EXPECT_FALSE(isNewerVersion("99999999999999999999", "1"));
}

class UpdateTest : public AccountModelTest {
protected:
    // One whole check: ask, let the answer arrive, read the offer. An empty result means that
    // nothing is offered.
    std::optional<UpdateInfo> checked() {
        model().checkForUpdate();
        settle();
        return model().update();
    }
};

TEST_F(UpdateTest, OnlyAnExactly200NewerUndismissedManifestIsOffered) {
    // The running version is 1.0.0 and the service's own manifest names it.
    EXPECT_FALSE(checked());
    const auto manifest = service().requestsMatching("GET", "/downloads/desktop.json");
    // One check makes one request, and it carries no account token.
    ASSERT_EQ(manifest.size(), 1u);
    EXPECT_FALSE(manifest[0].hasHeader("Authorization"));
    EXPECT_EQ(manifest[0].header("User-Agent"), "Ferrywell-Desktop/1.0 (macOS)");

    // A 304 carries no body (one would be left on the connection for the next answer).
    answerNext("GET", "/downloads/desktop.json", 203, R"({"version":"9.0"})");
    // The body names a far newer version, so the status 203 alone is what rules it out.
    EXPECT_FALSE(checked());
    answerNext("GET", "/downloads/desktop.json", 304, "");
    EXPECT_FALSE(checked());
    answerNext("GET", "/downloads/desktop.json", 200, R"({"notes":"no version"})");
    EXPECT_FALSE(checked());

    // Dismissal goes by the exact text. 2.1 is hidden, yet 2.1.0 is offered although the
    // comparison treats the two as equal.
    settings().setValue(keys::dismissedUpdate, "2.1");
    service().setUpdateManifest(R"({"version":"2.1"})");
    EXPECT_FALSE(checked());
    service().setUpdateManifest(R"({"version":"2.1.0"})");
    ASSERT_TRUE(checked());
    EXPECT_EQ(model().update()->version, "2.1.0");
    // The manifest had no link, and the offer stands without one.
    EXPECT_FALSE(model().update()->mac);
    service().setUpdateManifest(R"({"version":"2.2","mac":"https://x.test/f.zip","notes":"New."})");
    // A newer manifest replaces the offer that was still standing.
    EXPECT_EQ(checked(), (UpdateInfo{"2.2", QString("https://x.test/f.zip"), QString("New.")}));
}

TEST_F(UpdateTest, ALinkThatIsNotAWebPageIsNotOffered) {
    service().setUpdateManifest(R"({"version":"5.0","mac":"file:///usr/bin/env"})");
    ASSERT_TRUE(checked());
    // The bad link is dropped but the version is still offered, as the check above shows.
    EXPECT_FALSE(model().update()->mac);
}

TEST_F(UpdateTest, DismissingRemembersTheVersion) {
    // With no offer there is no version to remember, so nothing may be written.
    model().dismissUpdate();
    EXPECT_FALSE(settings().contains(keys::dismissedUpdate));
    service().setUpdateManifest(R"({"version":"3.0"})");
    ASSERT_TRUE(checked());
    model().dismissUpdate();
    EXPECT_FALSE(model().update());
    EXPECT_EQ(settings().stringValue(keys::dismissedUpdate), "3.0");
    // The manifest still names 3.0. The new model knows of the dismissal from the settings, so it
    // stays silent.
    restartModel();
    EXPECT_FALSE(checked());
}

class LaunchTest : public AccountModelTest {
protected:
    // File times are the real clock's, not the model's virtual one.
    static QDateTime clockNow() { return QDateTime::currentDateTimeUtc(); }
};

namespace fs = std::filesystem;

TEST_F(LaunchTest, StartSignedOutRefreshesAndChecksButDoesNotPoll) {
    model().start();
    settle();
    const auto me = service().requestsMatching("GET", "/api/me");
    ASSERT_EQ(me.size(), 1u);
    EXPECT_FALSE(me[0].hasHeader("Authorization"));
    EXPECT_EQ(requestCount("GET", "/downloads/desktop.json"), 1u);
    // The service answers /api/me without an account too, and the model keeps that answer.
    EXPECT_TRUE(model().me());
    // Four times the 15 s between inbox polls, and then a wake: neither may start polling without
    // an account.
    advance(60s);
    fakes().wake->wake();
    settle();
    EXPECT_EQ(inboxRequests(), 0u);
}

TEST_F(LaunchTest, StartSignedInPollsAndWakePollsAtOnce) {
    // The account must be there before start(), which decides whether polling begins.
    addSignedInAccount();
    model().start();
    settle();
    EXPECT_EQ(inboxRequests(), 1u);
    fakes().wake->wake();
    settle();
    EXPECT_EQ(inboxRequests(), 2u) << "no time passed: the wake poll is forced";
    // The regular poll follows 15 s after the forced one.
    advance(15s);
    EXPECT_EQ(inboxRequests(), 3u);
}

TEST_F(LaunchTest, StartRemovesPartialDownloadsUntouchedForTwoWeeks) {
    const fs::path downloads = settings().tempRoot() / "downloads";
    fs::create_directories(downloads);
    struct Case {
        const char* id;
        int age;  // days since the last write
        bool kept;
    };
    // "resume" is an automatic download still to be taken up: it stays however old.
    const std::vector<Case> cases{{"stale", 15, false}, {"recent", 13, true}, {"resume", 40, true}};
    for (const Case& c : cases) {
        writeWholeFile(downloads / (std::string(c.id) + ".part"), "partial bytes");
        // Set after the write, which would otherwise leave the file with the present time.
        setModificationTime(downloads / (std::string(c.id) + ".part"), clockNow().addDays(-c.age));
    }
    // Noted before start(), because the clean-up runs from there and must already find the entry.
    UnfinishedAutoDownloads(settings()).add("resume");
    model().start();
    settle();
    for (const Case& c : cases) EXPECT_EQ(fs::exists(downloads / (std::string(c.id) + ".part")), c.kept) << c.id;
}

TEST_F(LaunchTest, OpenedURLs) {
    const QUrl a = fileURL("a.txt", "a"), b = fileURL("b.txt", "b");
    AppModel& m = model();
    // A file URL, a plain path and an application link in one call. The two files are staged
    // together, and the link after them decides the tab, although staging alone would show the
    // send tab.
    m.handleOpenURLs({a.toString(), b.toLocalFile(), "ferrywell://devices"});
    settle();
    EXPECT_EQ(m.staged(), (QList<QUrl>{a, b}));
    EXPECT_EQ(m.tab(), AppTab::devices);

    m.setStaged({});
    m.handleOpenURLs({"ferrywell://send"});
    EXPECT_EQ(m.tab(), AppTab::send);
    EXPECT_TRUE(m.staged().isEmpty());

    // The scheme is matched with its exact case, and a web link is not taken even when it points
    // to a transfer page.
    for (const QString& ignored : {QString("FERRYWELL://x"), QString("https://ferrywell.example/r/123456"),
                                   QString("Ferrywell://devices")}) {
        SCOPED_TRACE(ignored.toStdString());
        // Set again for each URL, so that a change of tab can't carry over from the one before.
        m.setTab(AppTab::history);
        m.handleOpenURLs({ignored});
        EXPECT_EQ(m.tab(), AppTab::history);
        EXPECT_TRUE(m.receiveInput().isEmpty());
    }

    // Any other host is a lookup of the whole text, as it came; the last URL decides.
    m.handleOpenURLs({"ferrywell://devices", "ferrywell://r/123456"});
    EXPECT_EQ(m.tab(), AppTab::receive);
    EXPECT_EQ(m.receiveInput(), "ferrywell://r/123456");
    // Lets the lookup that the link started finish before the test ends.
    settle();
}

}  // namespace
}  // namespace fw::test
