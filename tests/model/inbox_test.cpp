// The devices inbox: the poll loop on virtual time, seeding, announcing, automatic
// downloads, the seen sets and their pruning, and the failures of a poll.
#include "account_support.h"
#include "text/isolated_text.h"

#include "model/unfinished_downloads.h"
#include "transfer/download/downloader.h"
#include "transfer/download/partial_files.h"
#include "transfer/download/place_download.h"
#include "transfer/download/unzip.h"

#include "text/byte_count.h"
#include "service/site_links.h"
#include "support/hostile_archive.h"
#include "support/killed_write.h"
#include "support/raw_zip.h"
#include "support/wait_without_events.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <thread>

namespace fw::test {
namespace {

namespace fs = std::filesystem;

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
    EXPECT_EQ(posted()[0].body, isolated("d.bin") + " (" + formatByteCount(static_cast<int64_t>(std::string("bytes of d.bin").size())) + ")");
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
    EXPECT_EQ(posted()[0].title, "New file from " + isolated("Web"));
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

// What a quit or a kill leaves behind must not end an automatic download for good, nor
// fetch one twice whose file was placed.
class UnfinishedAutoDownloadTest : public InboxTest {
protected:
    std::string addBigInboxItem(const std::string& token, const std::string& name, const std::string& bytes) {
        fw::local::SeedSpec spec;
        spec.name = name;
        spec.bytes = bytes;
        spec.ownerBearer = token;
        spec.toSelf = true;
        spec.device = "Phone";
        return service().seedTransfer(spec).id;
    }
    QSet<QString> remembered() { return UnfinishedAutoDownloads(settings()).ids(); }
    fs::path partialOf(const std::string& id) {
        return partialDownloadPath(settings().tempRoot(), QString::fromStdString(id));
    }
    int64_t partialSize(const std::string& id) {
        std::error_code error;
        const auto size = fs::file_size(partialOf(id), error);
        return error ? -1 : static_cast<int64_t>(size);
    }
    std::vector<fs::path> received() {
        std::vector<fs::path> found;
        std::error_code error;
        for (fs::directory_iterator it(settings().downloadFolder(), error), end; !error && it != end; ++it)
            found.push_back(it->path());
        return found;
    }
    std::vector<fw::local::LoggedRequest> downloadRequests() { return service().requestsMatching("GET", "/dl/*"); }
    // The notifications that end downloads (not the inbox's announcements).
    std::vector<PostedNotification> endNotices() {
        std::vector<PostedNotification> ends;
        for (const PostedNotification& n : fakes().notifications->posted)
            if (!n.inbox) ends.push_back(n);
        return ends;
    }
    // Signed in with automatic downloads on, a new inbox item that the poll starts to
    // download by itself; returns its id.
    std::string autoDownloadedItem(AppModel& m, const std::string& token, const std::string& name) {
        m.pollInbox(true);
        settle();  // the first poll seeds an empty inbox
        const std::string id = addInboxItem(token, name);
        advance(5s);
        m.pollInbox(true);
        EXPECT_TRUE(waitUntil([&] { return !m.downloads().empty(); }));
        return id;
    }
    // A restart of the application with this token in the keychain and the inbox polled once.
    AppModel& restartAndPoll(const std::string& token) {
        AppModel& m = signedIn(token);
        m.pollInbox(true);
        EXPECT_TRUE(waitUntil([&] { return m.pendingBackgroundTasks() == 0 || !m.downloads().empty(); }));
        return m;
    }
};

// What became of the partial file of a download cut by a kill, before the next start.
enum class PartialFate { kept, deleted, otherTemporaryFolder };
struct CutDownloadCase {
    const char* name;
    PartialFate fate;
    std::optional<std::string> range;  // of the one request at the next start
};
void PrintTo(const CutDownloadCase& c, std::ostream* os) { *os << c.name; }

class CutAutoDownloadTest : public UnfinishedAutoDownloadTest,
                            public ::testing::WithParamInterface<CutDownloadCase> {};

TEST_P(CutAutoDownloadTest, IsTakenUpAtTheNextStartAndPlacedOnce) {
    const std::string token = service().addAccount();
    settings().setValue(keys::autoDownload, true);
    AppModel& first = signedIn(token);
    first.pollInbox(true);  // seeds an empty inbox
    settle();

    const std::string bytes = randomBytes(300'000);
    const std::string id = addBigInboxItem(token, "big.bin", bytes);
    // The body ends after 100,000 bytes, and every retry is refused: the download is
    // still running when the application quits.
    service().addFault({"GET", "/dl/*", 0, 1, fw::local::fault::CutBodyAfter{100'000}});
    service().addFault({"GET", "/dl/*", 0, -1, fw::local::fault::Status{503}});
    advance(5s);
    first.pollInbox(true);
    ASSERT_TRUE(waitUntil([&] { return partialSize(id) == 100'000; }));
    ASSERT_TRUE(first.download(QString::fromStdString(id)));
    const size_t announced = posted().size();
    dropModel();  // what a kill leaves on disk: the settings are written as they change
    EXPECT_TRUE(settings().stringList(keys::notifiedInbox)->contains(QString::fromStdString(id)));
    EXPECT_EQ(remembered(), QSet<QString>{QString::fromStdString(id)});
    EXPECT_EQ(partialSize(id), 100'000);
    EXPECT_TRUE(received().empty());

    switch (GetParam().fate) {
    case PartialFate::kept:
        break;
    case PartialFate::deleted:  // the cache folder cleaned, or a kill while the downloader started it over
        fs::remove(partialOf(id));
        break;
    case PartialFate::otherTemporaryFolder:
        settings().setValue(keys::tempFolder, QString::fromStdString((root() / "elsewhere").string()));
        ASSERT_EQ(partialSize(id), -1);
        break;
    }

    service().clearFaults();
    service().clearLog();
    AppModel& second = restartAndPoll(token);
    const DownloadJobPtr job = second.download(QString::fromStdString(id));
    ASSERT_TRUE(job) << "taken up again at the next start";
    ASSERT_TRUE(waitForEnd(job));
    ASSERT_EQ(job->state().kind, DownloadJob::State::Kind::done) << job->state().message.toStdString();
    const std::vector<fw::local::LoggedRequest> requests = downloadRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("Range"), GetParam().range);
    ASSERT_EQ(received().size(), 1u);
    EXPECT_EQ(readWholeFile(received()[0]), bytes);
    EXPECT_TRUE(remembered().isEmpty());
    EXPECT_FALSE(settings().contains(keys::placedAutoDownloads)) << "nothing of it is kept once it ended";
    EXPECT_EQ(posted().size(), announced) << "not announced a second time";

    // Placed: the next start fetches nothing.
    service().clearLog();
    AppModel& third = restartAndPoll(token);
    settle();
    EXPECT_TRUE(third.downloads().empty());
    EXPECT_TRUE(downloadRequests().empty());
    EXPECT_EQ(received().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    PartialFiles, CutAutoDownloadTest,
    ::testing::Values(CutDownloadCase{"Kept", PartialFate::kept, "bytes=100000-"},
                      CutDownloadCase{"Deleted", PartialFate::deleted, std::nullopt},
                      CutDownloadCase{"InAnotherTemporaryFolder", PartialFate::otherTemporaryFolder, std::nullopt}),
    [](const ::testing::TestParamInfo<CutDownloadCase>& info) { return std::string(info.param.name); });

TEST_F(UnfinishedAutoDownloadTest, WhatTheStoredRecordSaysDecides) {
    // The record as a kill, or an older version without the placed marks, leaves it: a
    // download with part of its bytes on disk; one remembered without a partial file and
    // without a mark; one whose file was placed before the kill; an item that left the
    // inbox since. Automatic downloads are off at first.
    const std::string token = service().addAccount();
    const std::string resumed = addInboxItem(token, "resumed.txt");
    const std::string unmarked = addInboxItem(token, "unmarked.txt");
    const std::string placed = addInboxItem(token, "placed.txt");
    const QString gone = "gone-id";
    const QStringList all = {QString::fromStdString(resumed), QString::fromStdString(unmarked),
                             QString::fromStdString(placed), gone};
    settings().setValue(keys::inboxSeeded, true);
    settings().setStringList(keys::notifiedInbox, all);
    settings().setStringList(keys::unfinishedAutoDownloads, all);
    settings().setStringList(keys::placedAutoDownloads, {QString::fromStdString(placed)});
    createPartialFileIfMissing(partialOf(gone.toStdString()));
    writeWholeFile(partialOf(resumed), "bytes");  // the first five bytes of "bytes of resumed.txt"
    fs::create_directories(settings().downloadFolder());
    writeWholeFile(settings().downloadFolder() / "placed.txt", "bytes of placed.txt");
    writeWholeFile(partialOf(placed), "bytes of placed.txt");  // a kill came before the copy's partial file went

    AppModel& m = restartAndPoll(token);
    settle();
    EXPECT_TRUE(m.downloads().empty()) << "automatic downloads are off";
    EXPECT_EQ(remembered(), (QSet<QString>{QString::fromStdString(resumed), QString::fromStdString(unmarked)}))
        << "what left the inbox, and what was placed, are forgotten";
    EXPECT_FALSE(settings().contains(keys::placedAutoDownloads));
    EXPECT_TRUE(fs::exists(partialOf(gone.toStdString()))) << "its partial file is left to the sweep at start";
    EXPECT_FALSE(fs::exists(partialOf(placed))) << "the partial file of a placed download goes";

    // Taken up at the next start once automatic downloads are on.
    settings().setValue(keys::autoDownload, true);
    AppModel& again = restartAndPoll(token);
    ASSERT_TRUE(waitUntil([&] { return !again.downloads().empty(); }));
    EXPECT_FALSE(again.download(QString::fromStdString(placed))) << "placed already: not fetched twice";
    struct Expected {
        const std::string& id;
        std::optional<std::string> range;
    };
    for (const Expected& expected : {Expected{resumed, "bytes=5-"}, Expected{unmarked, std::nullopt}}) {
        SCOPED_TRACE(expected.id);
        const DownloadJobPtr job = again.download(QString::fromStdString(expected.id));
        ASSERT_TRUE(job && waitForEnd(job));
        EXPECT_EQ(job->state().kind, DownloadJob::State::Kind::done) << job->state().message.toStdString();
        const std::vector<fw::local::LoggedRequest> requests = service().requestsMatching("GET", "/dl/" + expected.id);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].header("Range"), expected.range);
    }
    EXPECT_EQ(downloadRequests().size(), 2u);
    for (const char* name : {"resumed.txt", "unmarked.txt", "placed.txt"})
        EXPECT_EQ(readWholeFile(settings().downloadFolder() / name), std::string("bytes of ") + name);
    EXPECT_EQ(received().size(), 3u) << "each file placed once";
    EXPECT_TRUE(remembered().isEmpty());
}

// Fetched by the poll loop itself, with unzipping on: an archive whose entries climb out
// only once their names are cut to fit ("..a" with 150 accents becomes "..") is refused
// and kept as it came, nothing beside the download folder or above it is written, and the
// failure is announced.
TEST_F(UnfinishedAutoDownloadTest, AHostileArchiveFetchedByThePollWritesNothingOutside) {
    const std::string archive = climbingArchive();
    const fs::path downloads = root() / "home" / "Received";
    plantFileBeside(downloads);
    settings().setValue(keys::downloadFolder, QString::fromStdString(downloads.string()));
    settings().setValue(keys::autoDownload, true);
    settings().setValue(keys::unzipAfterDownload, true);

    const std::string token = service().addAccount();
    AppModel& m = signedIn(token);
    m.startPolling();
    settle();  // the first poll seeds an empty inbox
    const std::string id = addBigInboxItem(token, "evil.zip", archive);
    advance(15s);  // the loop's next poll finds it and starts the download by itself
    ASSERT_TRUE(waitUntil([&] { return m.download(QString::fromStdString(id)) != nullptr; }));
    const DownloadJobPtr job = m.download(QString::fromStdString(id));
    ASSERT_TRUE(waitForEnd(job));

    expectNothingWrittenOutside(downloads);
    EXPECT_EQ(received(), std::vector<fs::path>{downloads / "evil.zip"});
    EXPECT_EQ(readWholeFile(downloads / "evil.zip"), archive) << "the archive is kept as it came";

    EXPECT_EQ(job->state().kind, DownloadJob::State::Kind::failed);
    EXPECT_EQ(job->state().message, "Couldn't unzip " + isolated("evil.zip") + ". An entry would land outside its folder.");
    std::vector<PostedNotification> ends;
    for (const PostedNotification& n : fakes().notifications->posted)
        if (!n.inbox) ends.push_back(n);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].title, "Couldn't unzip " + isolated("evil.zip"));
    EXPECT_EQ(ends[0].body, "An entry would land outside its folder.");
}

// A quit (or SIGTERM at logout) right after a file was placed: the event loop has ended,
// and whatever the worker handed to the main thread is never run. The record on disk
// still says that the file is placed, so the next start fetches nothing.
TEST_F(UnfinishedAutoDownloadTest, AQuitRightAfterPlacingFetchesNothingAtTheNextStart) {
    const std::string token = service().addAccount();
    settings().setValue(keys::autoDownload, true);
    AppModel& m = signedIn(token);
    const std::string id = autoDownloadedItem(m, token, "photo.jpg");

    const fs::path placed = settings().downloadFolder() / "photo.jpg";
    const auto markOnDisk = [&] {
        return readWholeFile(root() / "settings.ini").find(keys::placedAutoDownloads) != std::string::npos;
    };
    ASSERT_TRUE(waitWithoutEvents([&] { return fs::exists(placed); }));
    EXPECT_TRUE(waitWithoutEvents(markOnDisk)) << "the placing is on disk while the main thread waits";
    dropModel();  // the quit: what was posted to the main thread is dropped
    EXPECT_EQ(remembered(), QSet<QString>{QString::fromStdString(id)}) << "the job's end never ran";
    EXPECT_TRUE(UnfinishedAutoDownloads(settings()).isPlaced(QString::fromStdString(id)));

    service().clearLog();
    AppModel& again = restartAndPoll(token);
    settle();
    EXPECT_TRUE(again.downloads().empty());
    EXPECT_TRUE(downloadRequests().empty());
    EXPECT_EQ(received(), std::vector<fs::path>{placed});
    EXPECT_FALSE(settings().contains(keys::unfinishedAutoDownloads));
    EXPECT_FALSE(settings().contains(keys::placedAutoDownloads));
}

// A download that arrived whole but could not be saved (the download folder cannot be
// made): the end says what failed, and the next start saves it without fetching it again.
TEST_F(UnfinishedAutoDownloadTest, AWholeDownloadThatCouldNotBeSavedIsSavedAtTheNextStart) {
    const std::string token = service().addAccount();
    settings().setValue(keys::autoDownload, true);
    const fs::path folder = settings().downloadFolder();
    fs::create_directories(folder.parent_path());
    writeWholeFile(folder, "a file where the folder goes");
    AppModel& m = signedIn(token);
    const std::string id = autoDownloadedItem(m, token, "photo.jpg");
    const DownloadJobPtr job = m.download(QString::fromStdString(id));
    ASSERT_TRUE(job && waitForEnd(job));
    ASSERT_EQ(job->state().kind, DownloadJob::State::Kind::failed);
    std::vector<PostedNotification> ends;
    for (const PostedNotification& n : fakes().notifications->posted)
        if (!n.inbox) ends.push_back(n);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].title, "Couldn't save " + isolated("photo.jpg") + " to " + isolated(QString::fromStdString(folder.filename().string())));
    EXPECT_EQ(ends[0].body, job->state().message);
    EXPECT_EQ(remembered(), QSet<QString>{QString::fromStdString(id)}) << "still to be saved";
    EXPECT_EQ(downloadRequests().size(), 1u);
    dropModel();

    fs::remove(folder);
    service().clearLog();
    AppModel& again = restartAndPoll(token);
    ASSERT_TRUE(waitUntil([&] { return !again.downloads().empty(); }));
    const DownloadJobPtr retried = again.download(QString::fromStdString(id));
    ASSERT_TRUE(retried && waitForEnd(retried));
    EXPECT_EQ(retried->state().kind, DownloadJob::State::Kind::done) << retried->state().message.toStdString();
    EXPECT_TRUE(downloadRequests().empty()) << "the whole partial file is saved, not fetched again";
    EXPECT_EQ(received(), std::vector<fs::path>{folder / "photo.jpg"});
    EXPECT_TRUE(remembered().isEmpty());
}

// A whole download that the download folder cannot take (a plain file where the folder
// goes): the polls do not try it again, each try copying the file towards a full disk
// and saying the same again, but a new download folder does, and saves it.
TEST_F(UnfinishedAutoDownloadTest, ASaveThatFailedIsTriedWhenTheFolderChangesAndSaidOnce) {
    const std::string token = service().addAccount();
    settings().setValue(keys::autoDownload, true);
    const fs::path folder = settings().downloadFolder();
    fs::create_directories(folder.parent_path());
    writeWholeFile(folder, "a file where the folder goes");
    AppModel& m = signedIn(token);
    m.startPolling();
    settle();  // the first poll seeds an empty inbox
    const std::string id = addInboxItem(token, "item0.bin");
    advance(15s);
    const DownloadJobPtr job = m.download(QString::fromStdString(id));
    ASSERT_TRUE(job && waitForEnd(job));
    ASSERT_EQ(job->state().kind, DownloadJob::State::Kind::failed);
    const size_t polls = inboxRequests();
    for (int i = 0; i < 6; ++i) advance(15s);
    EXPECT_EQ(inboxRequests(), polls + 6) << "the loop kept polling";
    EXPECT_EQ(m.download(QString::fromStdString(id)), job) << "no poll tried it again";
    ASSERT_EQ(endNotices().size(), 1u) << "said once";
    EXPECT_EQ(endNotices()[0].title, "Couldn't save " + isolated("item0.bin") + " to " +
                                         isolated(QString::fromStdString(folder.filename().string())));
    EXPECT_EQ(remembered(), QSet<QString>{QString::fromStdString(id)}) << "still to be saved";

    // The same folder chosen again: tried again, and failing the same way, not said again.
    settings().setValue(keys::downloadFolder, QString::fromStdString(folder.string()));
    const DownloadJobPtr again = m.download(QString::fromStdString(id));
    ASSERT_NE(again, job);
    ASSERT_TRUE(waitForEnd(again));
    EXPECT_EQ(again->state().kind, DownloadJob::State::Kind::failed);
    EXPECT_EQ(endNotices().size(), 1u);

    const fs::path elsewhere = root() / "home" / "Elsewhere";
    settings().setValue(keys::downloadFolder, QString::fromStdString(elsewhere.string()));
    ASSERT_TRUE(waitUntil([&] { return m.download(QString::fromStdString(id)) != again; }));
    const DownloadJobPtr retried = m.download(QString::fromStdString(id));
    ASSERT_TRUE(waitForEnd(retried));
    EXPECT_EQ(retried->state().kind, DownloadJob::State::Kind::done) << retried->state().message.toStdString();
    EXPECT_EQ(readWholeFile(elsewhere / "item0.bin"), "bytes of item0.bin");
    EXPECT_EQ(downloadRequests().size(), 1u) << "saved from the whole partial file, not fetched again";
    EXPECT_TRUE(remembered().isEmpty());
    ASSERT_EQ(endNotices().size(), 2u);
    EXPECT_EQ(endNotices()[1].title, "Downloaded " + isolated("item0.bin"));
}

// Two logins of one user run two instances on one home, each with settings of its own
// and both with automatic downloads on, sharing the download folder and the partial
// files. The item is fetched by one of them, written by one writer, and placed once.
TEST_F(UnfinishedAutoDownloadTest, TwoInstancesOnOneHomeFetchAnItemOnceAndPlaceItOnce) {
    const std::string token = service().addAccount();
    settings().setValue(keys::autoDownload, true);
    AppModel& first = signedIn(token);
    FakePlatform otherLogin(QString::fromStdString((root() / "other-login.ini").string()), true);
    otherLogin.tokens->stored = QString::fromStdString(token);
    otherLogin.settings->setValue(keys::autoDownload, true);
    ASSERT_EQ(otherLogin.settings->downloadFolder(), settings().downloadFolder());
    ASSERT_EQ(otherLogin.settings->tempRoot(), settings().tempRoot());
    auto second = std::make_unique<AppModel>(otherLogin.platform());
    const auto pollSecond = [&] {
        second->pollInbox(true);
        return waitUntil([&] { return second->pendingBackgroundTasks() == 0; });
    };
    first.pollInbox(true);
    settle();  // both seed an empty inbox
    ASSERT_TRUE(pollSecond());

    const std::string bytes = randomBytes(4 * 1024 * 1024 + 3);
    const QString id = QString::fromStdString(addBigInboxItem(token, "shared.bin", bytes));
    service().holdRequests("GET", "/dl/*");
    clock().advance(5s);
    first.pollInbox(true);
    ASSERT_TRUE(waitUntil([&] { return service().heldCount() == 1; }));
    ASSERT_TRUE(first.download(id));
    second->pollInbox(true);
    ASSERT_TRUE(waitUntil([&] { return second->inbox().size() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(second->download(id)) << "the other instance's download is left alone";
    EXPECT_FALSE(second->notice());
    service().releaseRequests();
    ASSERT_TRUE(waitForEnd(first.download(id)));
    EXPECT_EQ(first.download(id)->state().kind, DownloadJob::State::Kind::done);
    ASSERT_TRUE(waitUntil([&] { return second->pendingBackgroundTasks() == 0; }));

    // Later polls of the second, and its next start, take up the item it remembers:
    // placed already, it is not fetched again.
    ASSERT_TRUE(pollSecond());
    EXPECT_FALSE(second->download(id));
    second.reset();
    second = std::make_unique<AppModel>(otherLogin.platform());
    ASSERT_TRUE(pollSecond());
    EXPECT_FALSE(second->download(id));
    EXPECT_TRUE(UnfinishedAutoDownloads(*otherLogin.settings).ids().isEmpty()) << "nothing left to take up";

    EXPECT_EQ(downloadRequests().size(), 1u) << "fetched once";
    EXPECT_EQ(received(), std::vector<fs::path>{settings().downloadFolder() / "shared.bin"}) << "no (2) copy";
    EXPECT_TRUE(readWholeFile(settings().downloadFolder() / "shared.bin") == bytes) << "the whole file, byte-exact";
    second.reset();
}

// The record of a download whose bytes are all in, as a kill while placing it leaves it.
void rememberFetched(Settings& settings, const std::string& id) {
    settings.setValue(keys::inboxSeeded, true);
    settings.setStringList(keys::notifiedInbox, {QString::fromStdString(id)});
    settings.setValue(keys::autoDownload, true);
    UnfinishedAutoDownloads(settings).add(QString::fromStdString(id));
}

// The download folder on another volume (a tmpfs here), and the process killed in the
// middle of copying the file there: nothing under the file's name, and the next start
// places exactly one whole file and leaves no temporary.
TEST_F(UnfinishedAutoDownloadTest, AKillWhileCopyingToAnotherVolumeLeavesOneWholeFileAfterTheNextStart) {
    QTemporaryDir memoryDir(QStringLiteral("/dev/shm/fw-downloads-XXXXXX"));
    if (!memoryDir.isValid() || !memoryIsAnotherFileSystemThan(settings().tempRoot()))
        GTEST_SKIP() << "no second file system for the download folder";
    const fs::path downloads = fs::path(memoryDir.path().toStdString());
    settings().setValue(keys::downloadFolder, memoryDir.path());
    const std::string token = service().addAccount();
    const std::string bytes = randomBytes(3 * 1024 * 1024 + 17);
    const std::string id = addBigInboxItem(token, "movie.mp4", bytes);
    rememberFetched(settings(), id);
    fs::create_directories(partialOf(id).parent_path());
    writeWholeFile(partialOf(id), bytes);

    EXPECT_EXIT(runUntilKilledWritingPast(1024 * 1024, [&] { placeDownloadedFile(partialOf(id), "movie.mp4", downloads); }),
                testing::KilledBySignal(SIGXFSZ), "");
    EXPECT_FALSE(fs::exists(downloads / "movie.mp4")) << "nothing half-written under the name";
    EXPECT_EQ(received().size(), 1u) << "a hidden temporary";

    AppModel& m = signedIn(token);
    m.start();
    ASSERT_TRUE(waitUntil([&] { return m.download(QString::fromStdString(id)) != nullptr; }));
    const DownloadJobPtr job = m.download(QString::fromStdString(id));
    ASSERT_TRUE(waitForEnd(job));
    ASSERT_EQ(job->state().kind, DownloadJob::State::Kind::done) << job->state().message.toStdString();
    settle();
    EXPECT_EQ(received(), std::vector<fs::path>{downloads / "movie.mp4"});
    EXPECT_TRUE(readWholeFile(downloads / "movie.mp4") == bytes) << "the whole file";
    EXPECT_TRUE(downloadRequests().empty()) << "the partial file was whole";
    EXPECT_TRUE(remembered().isEmpty());
}

// Killed in the middle of the automatic unzip, after the placing was recorded: the next
// start fetches nothing, leaves no hidden half-unzipped folder, and keeps the archive as
// it is.
TEST_F(UnfinishedAutoDownloadTest, AKillWhileUnzippingLeavesNoHiddenFolderAfterTheNextStart) {
    const std::string token = service().addAccount();
    const std::string archive = rawZip({{"photos/first.txt", "first"}, {"photos/big.raw", std::string(3 << 20, 'b')}});
    const std::string id = addBigInboxItem(token, "photos.zip", archive);
    rememberFetched(settings(), id);
    settings().setValue(keys::unzipAfterDownload, true);
    UnfinishedAutoDownloads(settings()).markPlaced(QString::fromStdString(id));
    const fs::path zip = settings().downloadFolder() / "photos.zip";
    fs::create_directories(zip.parent_path());
    writeWholeFile(zip, archive);

    EXPECT_EXIT(runUntilKilledWritingPast(1024 * 1024, [&] { unzip(zip); }), testing::KilledBySignal(SIGXFSZ), "");
    ASSERT_EQ(received().size(), 2u) << "the archive and the hidden folder";

    AppModel& m = signedIn(token);
    m.start();
    settle();
    EXPECT_TRUE(m.downloads().empty());
    EXPECT_TRUE(downloadRequests().empty());
    EXPECT_EQ(received(), std::vector<fs::path>{zip}) << "no hidden folder";
    EXPECT_TRUE(readWholeFile(zip) == archive) << "the archive as it was";
    EXPECT_TRUE(remembered().isEmpty());
}

TEST_F(UnfinishedAutoDownloadTest, ADownloadThatEndsInThisRunIsNotTakenUpAgain) {
    // Failed for good, or cancelled by the user: the next start leaves it alone.
    const std::string token = service().addAccount();
    settings().setValue(keys::autoDownload, true);
    AppModel& m = signedIn(token);
    m.pollInbox(true);
    settle();
    const std::string failing = addInboxItem(token, "failing.txt");
    const std::string cancelled = addInboxItem(token, "cancelled.txt");
    service().addFault({"GET", "/dl/" + failing, 0, -1, fw::local::fault::Status{404}});
    service().holdRequests("GET", "/dl/" + cancelled);
    advance(5s);
    m.pollInbox(true);
    ASSERT_TRUE(waitUntil([&] { return service().heldCount() == 1; }));
    const DownloadJobPtr held = m.download(QString::fromStdString(cancelled));
    ASSERT_TRUE(held);
    held->cancel();
    // Released only once the job has seen the cancel, so that the answer cannot win.
    ASSERT_TRUE(waitUntil([&] { return !held->state().isRunning(); }));
    service().releaseRequests();
    settle();
    EXPECT_EQ(m.download(QString::fromStdString(failing))->state().kind, DownloadJob::State::Kind::failed);
    EXPECT_EQ(held->state().kind, DownloadJob::State::Kind::cancelled);
    EXPECT_TRUE(remembered().isEmpty());

    service().clearFaults();
    service().clearLog();
    AppModel& again = restartAndPoll(token);
    settle();
    EXPECT_TRUE(again.downloads().empty());
    EXPECT_TRUE(downloadRequests().empty());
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
