// The devices inbox: the poll loop on virtual time, seeding, announcing, automatic
// downloads, the seen sets and their pruning, and the failures of a poll.
#include "account_support.h"

#include "service/byte_count.h"
#include "service/site_links.h"

namespace fw::test {
namespace {

class InboxTest : public AccountModelTest {
protected:
    // A signed-in model whose account is known (as after the launch refresh).
    AppModel& signedIn(const std::string& token) {
        fakes().tokens->stored = QString::fromStdString(token);
        AppModel& m = restartModel();
        m.refreshMe();
        settle();
        return m;
    }
    QStringList inboxIds() {
        QStringList ids;
        for (const TransferMeta& item : model().inbox()) ids << item.id;
        return ids;
    }
    // The inbox's own announcements (a download started from one posts its own later).
    std::vector<PostedNotification> posted() {
        std::vector<PostedNotification> inbox;
        for (const PostedNotification& n : fakes().notifications->posted)
            if (n.inbox) inbox.push_back(n);
        return inbox;
    }
};

TEST_F(InboxTest, FirstPollSeedsThenNewItemsAreAnnouncedOnce) {
    const std::string token = service().addAccount();
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) addInboxItem(token, name);
    settings().setValue(keys::autoDownload, true);
    AppModel& m = signedIn(token);
    m.startPolling();
    settle();
    EXPECT_EQ(inboxRequests(), 1u) << "the loop polls at once";
    EXPECT_EQ(m.inbox().size(), 3u);
    EXPECT_TRUE(posted().empty());
    EXPECT_TRUE(m.downloads().empty());
    EXPECT_EQ(m.unseenInboxCount(), 0);
    EXPECT_EQ(fakes().badge->counts.back(), 0);
    EXPECT_TRUE(settings().boolValue(keys::inboxSeeded));
    ASSERT_TRUE(m.inboxUpdated());
    EXPECT_EQ(*m.inboxUpdated(), clock().now());

    const std::string fourth = addInboxItem(token, "d.bin", std::nullopt);
    advance(15s - 1ms);
    EXPECT_EQ(inboxRequests(), 1u);
    advance(1ms);
    EXPECT_EQ(inboxRequests(), 2u);
    ASSERT_EQ(posted().size(), 1u);
    EXPECT_EQ(posted()[0].title, "New file from your device");
    EXPECT_EQ(posted()[0].body, "d.bin (" + formatByteCount(static_cast<int64_t>(std::string("bytes of d.bin").size())) + ")");
    EXPECT_EQ(posted()[0].transferID, QString::fromStdString(fourth));
    EXPECT_TRUE(posted()[0].inbox);
    EXPECT_EQ(m.unseenInboxCount(), 1);
    EXPECT_EQ(fakes().badge->counts.back(), 1);
    // Downloaded automatically, with notify on.
    EXPECT_TRUE(m.download(QString::fromStdString(fourth)));

    advance(15s);
    EXPECT_EQ(inboxRequests(), 3u);
    EXPECT_EQ(posted().size(), 1u) << "announced once";
    // The sets survive a restart.
    EXPECT_TRUE(settings().stringList(keys::notifiedInbox)->contains(QString::fromStdString(fourth)));
}

TEST_F(InboxTest, AnEmptyFirstPollStillSeeds) {
    const std::string token = service().addAccount();
    AppModel& m = signedIn(token);
    m.startPolling();
    settle();
    EXPECT_TRUE(settings().boolValue(keys::inboxSeeded));
    addInboxItem(token, "a.txt", "Web");
    addInboxItem(token, "b.txt", "Web", true);
    settings().setValue(keys::autoDownload, true);
    advance(15s);
    ASSERT_EQ(posted().size(), 2u);
    EXPECT_EQ(posted()[0].title, "New file from Web");
    // A password-protected item is announced but not fetched.
    EXPECT_EQ(m.downloads().size(), 1u);
}

TEST_F(InboxTest, WithNotificationsOffAnItemIsStillTakenAndFetched) {
    const std::string token = service().addAccount();
    AppModel& m = signedIn(token);
    m.pollInbox(true);
    settle();
    settings().setValue(keys::notifications, false);
    settings().setValue(keys::autoDownload, true);
    const QString id = QString::fromStdString(addInboxItem(token, "quiet.txt"));
    advance(5s);
    m.pollInbox(true);
    settle();
    EXPECT_TRUE(fakes().notifications->posted.empty());
    EXPECT_TRUE(m.download(id)) << "downloaded all the same";
    EXPECT_TRUE(settings().stringList(keys::notifiedInbox)->contains(id));
    // Switching notifications on later does not announce it after all.
    settings().setValue(keys::notifications, true);
    advance(5s);
    m.pollInbox(true);
    settle();
    EXPECT_TRUE(posted().empty());
}

TEST_F(InboxTest, OwnSendsAreNeverListed) {
    const std::string token = service().addAccount();
    addInboxItem(token, "mine.txt", deviceLabel().toStdString());
    const std::string sentHere = addInboxItem(token, "sent-here.txt", "Phone");
    const std::string other = addInboxItem(token, "other.txt", "Phone");
    AppModel& m = signedIn(token);
    HistoryEntry entry;
    entry.id = QString::fromStdString(sentHere);
    entry.name = "sent-here.txt";
    ModelTestAccess::recordHistory(m, entry);
    m.startPolling();
    settle();
    EXPECT_EQ(inboxIds(), QStringList{QString::fromStdString(other)});
    EXPECT_FALSE(m.seenInbox().contains(QString::fromStdString(sentHere)));
}

TEST_F(InboxTest, UnforcedPollsKeepThreeSecondsApart) {
    const std::string token = service().addAccount();
    AppModel& m = signedIn(token);
    m.pollInbox(false);
    settle();
    EXPECT_EQ(inboxRequests(), 1u);
    advance(2900ms);
    m.pollInbox(false);
    settle();
    EXPECT_EQ(inboxRequests(), 1u);
    advance(100ms);
    m.pollInbox(false);
    settle();
    EXPECT_EQ(inboxRequests(), 2u);
    // Forced polls ignore the gap.
    m.pollInbox(true);
    settle();
    EXPECT_EQ(inboxRequests(), 3u);
    // Signed out nothing is sent, forced or not.
    m.endSession(std::nullopt);
    advance(10s);
    m.pollInbox(true);
    settle();
    EXPECT_EQ(inboxRequests(), 3u);
}

TEST_F(InboxTest, FailedPolls) {
    const std::string token = service().addAccount();
    addInboxItem(token, "a.txt");
    AppModel& m = signedIn(token);
    m.pollInbox(true);
    settle();
    ASSERT_EQ(m.inbox().size(), 1u);
    const auto updated = m.inboxUpdated();

    answerNext("GET", "/api/me/inbox", 500, R"({"error":"oops","message":"The inbox is down."})");
    advance(1s);
    m.pollInbox(true);
    settle();
    ASSERT_TRUE(m.inboxError());
    EXPECT_FALSE(m.inboxError()->isEmpty());
    EXPECT_EQ(m.inbox().size(), 1u) << "the last inbox stays";
    EXPECT_EQ(m.inboxUpdated(), updated);

    // The next success clears the error line.
    m.pollInbox(true);
    settle();
    EXPECT_FALSE(m.inboxError());

    answerNext("GET", "/api/me/inbox", 500, R"({"error":"oops","message":"The inbox is down."})");
    m.pollInbox(true);
    settle();
    const auto error = m.inboxError();
    service().revokeToken(token);
    m.pollInbox(true);
    settle();
    EXPECT_FALSE(m.token());
    EXPECT_EQ(m.notice(), "Your sign-in expired. Sign in again to use your account.");
    EXPECT_EQ(m.inboxError(), error) << "a 401 is no error line";
}

TEST_F(InboxTest, StoredSetsKeepCurrentIdsAndAtMost300Others) {
    const std::string token = service().addAccount();
    QStringList seen;
    for (int i = 0; i < 20; ++i) seen << QString::fromStdString(addInboxItem(token, "f" + std::to_string(i)));
    const QStringList current = seen;
    for (int i = 0; i < 430; ++i) seen << QString("gone-%1").arg(i);
    settings().setStringList(keys::seenInbox, seen);
    settings().setStringList(keys::notifiedInbox, seen);
    settings().setValue(keys::inboxSeeded, true);
    AppModel& m = signedIn(token);
    EXPECT_EQ(m.seenInbox().size(), 450);
    m.pollInbox(true);
    settle();
    for (const char* key : {keys::seenInbox, keys::notifiedInbox}) {
        SCOPED_TRACE(key);
        const QStringList stored = *settings().stringList(key);
        EXPECT_EQ(stored.size(), 320);
        for (const QString& id : current) EXPECT_TRUE(stored.contains(id));
    }
    EXPECT_EQ(m.seenInbox().size(), 450) << "memory keeps them all";
    EXPECT_TRUE(posted().empty());
}

TEST_F(InboxTest, SeenMarks) {
    const std::string token = service().addAccount();
    AppModel& m = signedIn(token);
    m.pollInbox(true);
    settle();
    addInboxItem(token, "a.txt");
    addInboxItem(token, "b.txt");
    advance(5s);
    m.pollInbox(true);
    settle();
    EXPECT_EQ(m.unseenInboxCount(), 2);
    EXPECT_EQ(fakes().badge->counts.back(), 2);

    // Seen on screen.
    m.markInboxSeen();
    EXPECT_EQ(m.unseenInboxCount(), 0);
    EXPECT_EQ(fakes().badge->counts.back(), 0);
    EXPECT_EQ(settings().stringList(keys::seenInbox)->size(), 2);
    // Nothing new: nothing written, the badge left alone.
    const size_t badgeWrites = fakes().badge->counts.size();
    settings().remove(keys::seenInbox);
    m.markInboxSeen();
    EXPECT_FALSE(settings().stringList(keys::seenInbox));
    EXPECT_EQ(fakes().badge->counts.size(), badgeWrites);

    // A poll that lands while My devices is in front marks what it brought as seen.
    addInboxItem(token, "c.txt");
    m.setTab(AppTab::devices);
    m.pollInbox(true);
    settle();
    EXPECT_EQ(m.inbox().size(), 3u);
    EXPECT_EQ(m.unseenInboxCount(), 0);
    // Not while another application is active.
    addInboxItem(token, "d.txt");
    fakes().activity->active = false;
    m.pollInbox(true);
    settle();
    EXPECT_EQ(m.unseenInboxCount(), 1);
}

TEST_F(InboxTest, AnotherAccountIsSeededAgain) {
    fw::local::AccountSpec first;
    first.userId = "u-a";
    const std::string a = service().addAccount(first);
    addInboxItem(a, "a.txt");
    AppModel& m = signedIn(a);
    m.pollInbox(true);
    settle();
    EXPECT_EQ(settings().stringValue("inboxSeededFor"), "u-a");

    // Another account on this computer: its existing items are taken over silently.
    fw::local::AccountSpec second;
    second.userId = "u-b";
    const std::string b = service().addAccount(second);
    addInboxItem(b, "b1.txt");
    addInboxItem(b, "b2.txt");
    settings().setValue(keys::autoDownload, true);
    AppModel& other = signedIn(b);
    other.pollInbox(true);
    settle();
    EXPECT_EQ(other.inbox().size(), 2u);
    EXPECT_TRUE(posted().empty());
    EXPECT_TRUE(other.downloads().empty());
    EXPECT_EQ(settings().stringValue("inboxSeededFor"), "u-b");
    // What arrives later is announced as usual.
    addInboxItem(b, "b3.txt");
    advance(5s);
    other.pollInbox(true);
    settle();
    EXPECT_EQ(posted().size(), 1u);

    // Sets seeded before the id was kept: the items that came meanwhile are still announced.
    settings().remove("inboxSeededFor");
    addInboxItem(b, "b4.txt");
    advance(5s);
    other.pollInbox(true);
    settle();
    EXPECT_EQ(posted().size(), 2u);
    EXPECT_EQ(settings().stringValue("inboxSeededFor"), "u-b");
}

TEST_F(InboxTest, ACancelledLoopPollIsNoError) {
    const std::string token = service().addAccount();
    AppModel& m = signedIn(token);
    service().holdRequests("GET", "/api/me/inbox");
    m.startPolling();
    ASSERT_TRUE(service().waitForHeld(1, 10s));
    m.startPolling();  // the first loop and its poll are cancelled
    ASSERT_TRUE(service().waitForHeld(2, 10s));
    service().releaseRequests();
    settle();
    EXPECT_FALSE(m.inboxError());
    EXPECT_TRUE(m.inboxUpdated());
    // One loop goes on.
    advance(15s);
    EXPECT_EQ(inboxRequests(), 3u);
}

TEST_F(InboxTest, AWakePollAnsweredAfterSignOutIsDropped) {
    const std::string token = service().addAccount();
    addInboxItem(token, "a.txt");
    AppModel& m = signedIn(token);
    m.start();
    settle();
    service().holdRequests("GET", "/api/me/inbox");
    const size_t before = inboxRequests();
    fakes().wake->wake();
    ASSERT_TRUE(service().waitForHeld(1, 10s)) << "a wake polls at once";
    EXPECT_EQ(inboxRequests(), before + 1);
    m.signOut();
    service().releaseRequests();
    settle();
    EXPECT_TRUE(m.inbox().empty());
    EXPECT_FALSE(m.inboxError());
    EXPECT_EQ(fakes().badge->counts.back(), 0);
}

TEST_F(InboxTest, ActivationPollsAtMostOnceInThreeSeconds) {
    const std::string token = service().addAccount();
    AppModel& m = signedIn(token);
    m.start();
    settle();
    EXPECT_EQ(inboxRequests(), 1u);
    advance(2s);
    fakes().activity->activate();
    settle();
    EXPECT_EQ(inboxRequests(), 1u);
    advance(1s);
    fakes().activity->activate();
    settle();
    EXPECT_EQ(inboxRequests(), 2u);
}

}  // namespace
}  // namespace fw::test
