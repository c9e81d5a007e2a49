// Download jobs against the local test service: one running job per transfer, unlocking
// a protected transfer (wrong password, resume with the right one, cancel while the
// unlock is out), the unzip choice, placing on the worker, the monitor on virtual time,
// the notifications of each case, and the inbox's Download action.
#include "support/model_fixture.h"
#include "support/hostile_archive.h"

#include "service/api_client.h"
#include "text/isolated_text.h"
#include "transfer/download/downloader.h"
#include "transfer/download/partial_hold.h"

#include <QSignalSpy>

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fw::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Kind = DownloadJob::State::Kind;

// The write callback for libarchive: "out" is the string that was passed when the archive was
// opened. Returning the full size reports that every byte was taken; a smaller number would count
// as a partial write.
la_ssize_t appendTo(archive*, void* out, const void* bytes, size_t size) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), size);
    return static_cast<la_ssize_t>(size);
}

// A small ZIP archive of regular files (path → contents).
std::string zipOf(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string out;
    archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    // Keeps libarchive from padding the last block, so the string ends where the archive ends.
    archive_write_set_bytes_in_last_block(writer, 1);
    // The writer keeps the address of "out" until it is closed, so the string has to stay in place
    // until then.
    archive_write_open2(writer, &out, nullptr, appendTo, nullptr, nullptr);
    for (const auto& [name, data] : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        // The size belongs in the entry's header, so it has to be set before the header is
        // written.
        archive_entry_set_size(entry, static_cast<la_int64_t>(data.size()));
        archive_write_header(writer, entry);
        archive_write_data(writer, data.data(), data.size());
        archive_entry_free(entry);
    }
    // Closing writes the ZIP directory through appendTo. Without it the string would hold the
    // entries but not be a complete archive.
    archive_write_close(writer);
    archive_write_free(writer);
    return out;
}

// Runs download jobs through the model and then looks at three places: the job's state, the files
// on disk and the service's request log. Tests that need a job at a certain point hold its request
// at the service, and then act while it waits.
class DownloadJobTest : public ModelTest {
protected:
    // The base class sets up first, because root() and settings() are needed right after it. The
    // download folder is only named here; it is not created.
    void SetUp() override {
        ModelTest::SetUp();
        downloads_ = root() / "home" / "Received";
        settings().setValue(keys::downloadFolder, QString::fromStdString(downloads_.string()));
    }

    // A transfer on the service and its description as the Receive screen has it.
    TransferMeta seed(fw::local::SeedSpec spec) {
        const fw::local::SeededTransfer seeded = service().seedTransfer(spec);
        // The description is fetched over the API and not built by hand, so the tests start from
        // exactly what the service reports, such as hasPassword or a missing isZip.
        return APIClient().fetchTransfer(QString::fromStdString(seeded.id));
    }
    TransferMeta seed(const std::string& name, const std::string& bytes) {
        fw::local::SeedSpec spec;
        spec.name = name;
        spec.bytes = bytes;
        return seed(spec);
    }
    // Returns the job the model now has for the transfer. While one is running that is the same
    // job as before, not a new one.
    DownloadJobPtr start(const TransferMeta& meta, std::optional<QString> password = std::nullopt,
                         std::optional<bool> unzip = std::nullopt, bool notify = false) {
        model().startDownload(meta, std::move(password), unzip, notify);
        return model().download(meta.id);
    }
    DownloadJobPtr downloadToEnd(const TransferMeta& meta, std::optional<QString> password = std::nullopt,
                                 std::optional<bool> unzip = std::nullopt, bool notify = false) {
        const DownloadJobPtr job = start(meta, std::move(password), unzip, notify);
        // Fails the test when there is no job or it does not end in time, but still returns it, so
        // the result can be null after a failure.
        EXPECT_TRUE(job && waitForEnd(job));
        return job;
    }
    // The path depends only on the temporary folder and the transfer's id, which lets a test put a
    // partial file in place before the job exists.
    fs::path partialOf(const TransferMeta& meta) { return partialDownloadPath(settings().tempRoot(), meta.id); }
    // Meaningful only for a job that has saved something; for a file it is the file, after
    // unzipping it is the folder.
    static fs::path savedPath(const DownloadJobPtr& job) { return job->state().savedURL.toLocalFile().toStdString(); }
    std::vector<fw::local::LoggedRequest> downloadRequests() { return service().requestsMatching("GET", "/dl/*"); }

    fs::path downloads_;
};

TEST_F(DownloadJobTest, PlainTransferIsPlacedInTheDownloadFolder) {
    const std::string bytes = randomBytes(50'000);
    const TransferMeta meta = seed("report.pdf", bytes);
    const DownloadJobPtr job = start(meta);
    ASSERT_TRUE(job);
    // Read before the event loop has run again, so the job is still in its first state.
    EXPECT_EQ(job->state().kind, Kind::starting);
    EXPECT_EQ(job->id, meta.id);
    EXPECT_EQ(job->name, "report.pdf");
    EXPECT_EQ(job->size, 50'000);
    ASSERT_TRUE(waitForEnd(job));

    ASSERT_EQ(job->state().kind, Kind::done) << job->state().message.toStdString();
    EXPECT_EQ(savedPath(job), downloads_ / "report.pdf");
    EXPECT_EQ(readWholeFile(downloads_ / "report.pdf"), bytes);
    EXPECT_EQ(job->received(), 50'000);
    EXPECT_FALSE(fs::exists(partialOf(meta))) << "placing consumes the partial file";
    EXPECT_FALSE(settings().contains(keys::placedAutoDownloads)) << "only remembered downloads record their placing";
    EXPECT_TRUE(fakes().notifications->posted.empty()) << "the active window shows the result itself";
    // Without a password there is nothing to unlock.
    EXPECT_TRUE(service().requestsMatching("POST", "/api/transfers/*/unlock").empty());
}

TEST_F(DownloadJobTest, SecondPressWhileRunningStartsNothingAndAFinishedJobIsReplaced) {
    const TransferMeta meta = seed("twice.bin", randomBytes(4000));
    // The gate keeps the first job running for as long as the second press is being tested.
    service().holdRequests("GET", "/dl/*");
    const DownloadJobPtr first = start(meta);
    ASSERT_TRUE(service().waitForHeld(1, 10s));
    EXPECT_EQ(first->state().kind, Kind::starting);
    waitUntil([&] { return first->state().kind == Kind::downloading; });
    EXPECT_EQ(first->state().kind, Kind::downloading);

    // Created after the first job has reached downloading, so that the signals of its start are
    // not counted.
    QSignalSpy changes(&model(), &AppModel::downloadsChanged);
    // The second press gets the very same job back, with no signal and no second entry in the
    // list.
    EXPECT_EQ(start(meta), first);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(model().downloads().size(), 1u);
    service().releaseRequests();
    ASSERT_TRUE(waitForEnd(first));
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(first->state().kind, Kind::done);
    EXPECT_EQ(downloadRequests().size(), 1u) << "one job, one download";

    // Once it has ended, Download makes a fresh job under the same id.
    const DownloadJobPtr second = start(meta);
    EXPECT_NE(second, first);
    // The new job starts counting from zero and takes nothing over from the finished one.
    EXPECT_EQ(second->received(), 0);
    EXPECT_EQ(model().downloads().size(), 1u);
    ASSERT_TRUE(waitForEnd(second));
    // The first download is still in the folder, so the second gets a number before its extension
    // and does not overwrite it.
    EXPECT_EQ(savedPath(second), downloads_ / "twice (2).bin");
}

TEST_F(DownloadJobTest, WrongPasswordKeepsThePartialFileAndTheRightOneResumesIt) {
    const std::string bytes = randomBytes(100'000, 7);
    fw::local::SeedSpec spec;
    spec.name = "locked.bin";
    spec.bytes = bytes;
    spec.password = "secret";
    const TransferMeta meta = seed(spec);
    ASSERT_EQ(meta.hasPassword, true);
    // What an earlier, interrupted download of this transfer left behind.
    const fs::path partial = partialOf(meta);
    fs::create_directories(partial.parent_path());
    // The true first 40,000 of 100,000 bytes, so the resumed file equals the original only if the
    // rest is added at the right place.
    writeWholeFile(partial, bytes.substr(0, 40'000));

    struct Case {
        std::optional<QString> password;
        QString message;
    };
    // No password and an empty one get the same request to enter it; only a password that was
    // really tried is called wrong.
    const Case refusals[] = {
        {std::nullopt, "This transfer is password protected. Enter the password."},
        {QString(), "This transfer is password protected. Enter the password."},
        {QString("nope"), "Wrong password."},
    };
    for (const Case& c : refusals) {
        const DownloadJobPtr job = downloadToEnd(meta, c.password);
        ASSERT_EQ(job->state().kind, Kind::failed);
        EXPECT_EQ(job->state().message, c.message);
        EXPECT_EQ(readWholeFile(partial), bytes.substr(0, 40'000)) << "the partial file is untouched";
    }
    // Three refusals but a single unlock request: only "nope" was sent to the service.
    EXPECT_EQ(service().requestsMatching("POST", "/api/transfers/*/unlock").size(), 1u)
        << "an empty password is refused without asking the service";
    EXPECT_TRUE(downloadRequests().empty());
    EXPECT_TRUE(fakes().notifications->posted.empty()) << "failures post only when asked to notify";

    const DownloadJobPtr job = downloadToEnd(meta, QString("secret"));
    ASSERT_EQ(job->state().kind, Kind::done) << job->state().message.toStdString();
    EXPECT_EQ(readWholeFile(savedPath(job)), bytes);
    const auto requests = downloadRequests();
    ASSERT_EQ(requests.size(), 1u);
    // 40,000 bytes are on disk at offsets 0 to 39,999, so the download goes on at 40000.
    EXPECT_EQ(requests[0].header("Range"), "bytes=40000-");
    EXPECT_NE(requests[0].target.find("?t="), std::string::npos) << "the unlock's token goes with the download";
}

TEST_F(DownloadJobTest, CancelWhileUnlockingEndsCancelledWithoutANotification) {
    fw::local::SeedSpec spec;
    spec.name = "locked.bin";
    spec.bytes = "protected bytes";
    spec.password = "secret";
    const TransferMeta meta = seed(spec);
    service().holdRequests("POST", "/api/transfers/*/unlock");
    // Notifying is asked for, so the empty list of notifications below is due to the cancel and
    // not to the setting.
    const DownloadJobPtr job = start(meta, QString("secret"), std::nullopt, true);
    ASSERT_TRUE(service().waitForHeld(1, 10s));
    EXPECT_EQ(job->state().kind, Kind::starting) << "the job stays starting during the unlock";
    job->cancel();
    // The end is awaited while the unlock is still held: the cancel has to work without the
    // service's answer.
    ASSERT_TRUE(waitForEnd(job));
    service().releaseRequests();
    EXPECT_EQ(job->state().kind, Kind::cancelled) << job->state().message.toStdString();
    EXPECT_TRUE(fakes().notifications->posted.empty());
    EXPECT_TRUE(downloadRequests().empty());
}

TEST_F(DownloadJobTest, CancelWhileDownloadingKeepsThePartialFile) {
    const TransferMeta meta = seed("big.bin", randomBytes(64'000));
    const fs::path partial = partialOf(meta);
    fs::create_directories(partial.parent_path());
    // Put there beforehand because the held request delivers no bytes; otherwise there might be no
    // file whose survival could be checked.
    writeWholeFile(partial, std::string(1000, 'x'));
    service().holdRequests("GET", "/dl/*");
    // Notifying is on here too, so that silence after a cancel means something.
    const DownloadJobPtr job = start(meta, std::nullopt, std::nullopt, true);
    ASSERT_TRUE(service().waitForHeld(1, 10s));
    job->cancel();
    ASSERT_TRUE(waitForEnd(job));
    service().releaseRequests();
    EXPECT_EQ(job->state().kind, Kind::cancelled);
    EXPECT_TRUE(fs::exists(partial));
    EXPECT_TRUE(fakes().notifications->posted.empty());
}

// Two questions are settled in turn. Whether to unzip: the choice made for this download beats the
// setting. Whether it is an archive: isZip beats the name, and the name's ending counts in any
// case of letters.
TEST_F(DownloadJobTest, UnzipIsDecidedOnceFromTheChoiceTheSettingAndTheTransfer) {
    // All cases use the same real archive, so only the name, isZip, the choice and the setting can
    // make the difference.
    const std::string archive = zipOf({{"a.txt", "alpha"}, {"b.txt", "beta"}});
    struct Case {
        std::string name;
        std::optional<bool> isZip;
        std::optional<bool> unzip;
        bool setting;
        bool unzipped;
    };
    const Case cases[] = {
        {"Photos.ZIP", std::nullopt, std::nullopt, true, true},  // the name decides without isZip
        {"bundle", true, std::nullopt, true, true},              // isZip decides without a name
        {"Photos.zip", false, std::nullopt, true, false},        // an explicit no beats the name
        {"Photos.ZIP", std::nullopt, false, true, false},        // the card's switch beats the setting
        {"Photos.ZIP", std::nullopt, std::nullopt, false, false},
        {"Photos.ZIP", std::nullopt, true, false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " case " + std::to_string(n));
        settings().setValue(keys::unzipAfterDownload, c.setting);
        // Each case gets its own folder. The names repeat, and in a shared folder later results
        // would be given numbered names.
        const fs::path folder = downloads_ / ("case" + std::to_string(n++));
        settings().setValue(keys::downloadFolder, QString::fromStdString(folder.string()));
        fw::local::SeedSpec spec;
        spec.name = c.name;
        spec.bytes = archive;
        spec.isZip = c.isZip;
        const TransferMeta meta = seed(spec);
        // Checks that the flag arrives as it was seeded; a missing isZip must stay missing and not
        // turn into false.
        ASSERT_EQ(meta.isZip, c.isZip);

        const DownloadJobPtr job = downloadToEnd(meta, std::nullopt, c.unzip);
        ASSERT_EQ(job->state().kind, Kind::done) << job->state().message.toStdString();
        const fs::path saved = savedPath(job);
        // An unzipped transfer is saved as a folder holding the entries, and the ZIP file itself
        // must not be left beside it.
        if (c.unzipped) {
            EXPECT_TRUE(fs::is_directory(saved));
            EXPECT_EQ(readWholeFile(saved / "a.txt"), "alpha");
            EXPECT_EQ(readWholeFile(saved / "b.txt"), "beta");
            EXPECT_FALSE(fs::exists(folder / c.name)) << "the archive is gone after unzipping";
        } else {
            EXPECT_EQ(saved, folder / c.name);
            // Not unzipped means untouched: the file has the same bytes as the archive that was
            // sent.
            EXPECT_EQ(readWholeFile(saved), archive);
        }
    }
}

TEST_F(DownloadJobTest, ACancelOnceTheBytesAreInChangesNothing) {
    // Placing and unzipping are not interrupted: a Cancel pressed once all bytes are in
    // (while the file is placed) or while the archive is unzipped ends as their outcome
    // decides. The job's steps reach the main thread before its outcome does, so a
    // cancel made when a step shows up is made before the job has ended.
    const std::string archive = zipOf({{"inside.txt", "kept"}});
    // A moment to cancel at: "reached" is asked at each change of the job and answers true once
    // that moment has come.
    struct Case {
        const char* when;
        std::function<bool(const DownloadJob&)> reached;
    };
    const Case cases[] = {
        {"placing", [](const DownloadJob& job) { return job.received() == job.size; }},
        {"unzipping", [](const DownloadJob& job) { return job.state().kind == Kind::unzipping; }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        const TransferMeta meta = seed("late-cancel-" + std::to_string(n++) + ".zip", archive);
        // Unzipping and notifying are both asked for, so that each case passes through placing and
        // unzipping and announces its end.
        const DownloadJobPtr job = start(meta, std::nullopt, true, true);
        ASSERT_TRUE(job);
        bool cancelled = false;
        // The handler gets a plain pointer, so that the connection does not itself keep the job
        // alive.
        DownloadJob* raw = job.get();
        const QMetaObject::Connection watch = QObject::connect(raw, &DownloadJob::changed, raw, [&] {
            // Cancels once, and only while the job is running; a change that arrives after the end
            // must not count as a late cancel.
            if (cancelled || !raw->state().isRunning() || !c.reached(*raw)) return;
            // Set before cancel() is called, so that a change signalled from inside it cannot
            // cancel a second time.
            cancelled = true;
            raw->cancel();
        });
        const bool ended = waitForEnd(job);
        // The handler refers to variables of this loop pass, so it is cut off before they go, and
        // before an assertion can leave the test early.
        QObject::disconnect(watch);
        ASSERT_TRUE(ended);
        // Without this the case would also pass if the moment had never been noticed and nothing
        // had been cancelled.
        EXPECT_TRUE(cancelled);
        ASSERT_EQ(job->state().kind, Kind::done) << job->state().message.toStdString();
        EXPECT_EQ(readWholeFile(savedPath(job) / "inside.txt"), "kept");
        ASSERT_EQ(fakes().notifications->posted.size(), 1u);
        EXPECT_EQ(fakes().notifications->posted[0].title, "Downloaded " + isolated(meta.name));
        // Emptied so that the next case again expects exactly one notification.
        fakes().notifications->posted.clear();
    }
}

TEST_F(DownloadJobTest, TheSettingsAreReadWhenTheJobStarts) {
    const std::string archive = zipOf({{"inside.txt", "x"}});
    const TransferMeta meta = seed("late.zip", archive);
    service().holdRequests("GET", "/dl/*");
    const DownloadJobPtr job = start(meta);
    // Once the request is held the job has started and has read its settings; what is changed
    // after this must have no effect on it.
    ASSERT_TRUE(service().waitForHeld(1, 10s));
    settings().setValue(keys::unzipAfterDownload, false);
    settings().setValue(keys::downloadFolder, QString::fromStdString((root() / "elsewhere").string()));
    service().releaseRequests();
    ASSERT_TRUE(waitForEnd(job));
    ASSERT_EQ(job->state().kind, Kind::done) << job->state().message.toStdString();
    // The old folder, and unzipped although the setting is off by now. The folder is named after
    // the archive without its ending: late.zip becomes "late".
    EXPECT_EQ(savedPath(job), downloads_ / "late");
    EXPECT_TRUE(fs::is_directory(downloads_ / "late"));
}

TEST_F(DownloadJobTest, NotificationsFollowNotifyAndWhetherTheWindowIsActive) {
    struct Case {
        bool notify;
        bool active;
        bool fails;
        std::optional<QString> title;  // none: nothing is posted
    };
    // A success is announced when asked for or when the window is not active. A failure is
    // announced only when asked for, whatever the window does.
    const Case cases[] = {
        {false, true, false, std::nullopt},
        {false, false, false, "Downloaded " + isolated("n.bin")},
        {true, true, false, "Downloaded " + isolated("n.bin")},
        {true, false, false, "Downloaded " + isolated("n.bin")},
        {false, true, true, std::nullopt},
        {false, false, true, std::nullopt},  // a failure is announced only when asked to
        {true, true, true, "Couldn't download " + isolated("n.bin")},
        {true, false, true, "Couldn't download " + isolated("n.bin")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "notify " << c.notify << " active " << c.active << " fails " << c.fails);
        fakes().notifications->posted.clear();
        fakes().activity->active = c.active;
        const TransferMeta meta = seed("n.bin", "some bytes");
        // The fault is tied to this one transfer and a single request, so the other cases download
        // normally.
        if (c.fails)
            service().addFault({"GET", "/dl/" + meta.id.toStdString(), 0, 1,
                                fw::local::fault::Status{404, R"({"error":"not_found","message":"Gone."})"}});
        const DownloadJobPtr job = downloadToEnd(meta, std::nullopt, std::nullopt, c.notify);
        ASSERT_EQ(job->state().kind, c.fails ? Kind::failed : Kind::done);
        // Ends the cases that must stay silent; the checks below read the first notification and
        // need one to be there.
        if (!c.title) {
            EXPECT_TRUE(fakes().notifications->posted.empty());
            continue;
        }
        ASSERT_EQ(fakes().notifications->posted.size(), 1u);
        const PostedNotification& posted = fakes().notifications->posted[0];
        EXPECT_EQ(posted.title, *c.title);
        // A failure shows the service's own message, a success the path where the file was saved.
        // That path comes from the job because the repeated name can be saved with a number.
        EXPECT_EQ(posted.body, c.fails ? QString("Gone.") : QString::fromStdString(savedPath(job).string()));
        EXPECT_FALSE(posted.transferID);
        EXPECT_FALSE(posted.inbox);
    }
}

TEST_F(DownloadJobTest, MonitorCountsBytesAlreadyOnDiskAsReceivedNotAsSpeed) {
    const std::string bytes = randomBytes(30'000, 3);
    const TransferMeta meta = seed("resume.bin", bytes);
    const fs::path partial = partialOf(meta);
    fs::create_directories(partial.parent_path());
    // 12,000 of 30,000 bytes are there already, as after an interrupted download.
    writeWholeFile(partial, bytes.substr(0, 12'000));
    // Holding the request keeps new bytes away, so the first tick can see only what was on disk.
    service().holdRequests("GET", "/dl/*");
    const DownloadJobPtr job = start(meta);
    ASSERT_TRUE(service().waitForHeld(1, 10s));
    EXPECT_EQ(job->received(), 0) << "nothing is published before the first tick";
    // The monitor runs on virtual time; this step brings its first tick.
    clock().advance(250ms);
    EXPECT_EQ(job->received(), 12'000);
    // If the bytes found on disk counted as speed, 12,000 in a quarter of a second would show as
    // 48,000 a second. With a speed of 0 there is no remaining time to give either.
    EXPECT_EQ(job->speed(), 0);
    EXPECT_FALSE(job->eta());
    service().releaseRequests();
    ASSERT_TRUE(waitForEnd(job));
    ASSERT_EQ(job->state().kind, Kind::done) << job->state().message.toStdString();
    EXPECT_EQ(job->received(), 30'000);
    EXPECT_EQ(clock().pendingCalls(), 0u) << "the monitor ended with the download";
    EXPECT_EQ(readWholeFile(savedPath(job)), bytes);
}

TEST_F(DownloadJobTest, PlacingFailsWithTheFileSystemsTextAndKeepsThePartialFile) {
    // A plain file where the download folder should be: the folder cannot be made.
    const fs::path blocker = files().file("not-a-folder", "x");
    // The folder's parent is a regular file, so the system refuses any path below it with "Not a
    // directory".
    settings().setValue(keys::downloadFolder, QString::fromStdString((blocker / "Downloads").string()));
    const TransferMeta meta = seed("kept.bin", "kept bytes");
    const DownloadJobPtr job = downloadToEnd(meta, std::nullopt, std::nullopt, true);
    ASSERT_EQ(job->state().kind, Kind::failed);
    // The transfer itself succeeded and only placing failed, so the message is the file system's
    // and not the network's.
    EXPECT_EQ(job->state().message, "A file operation failed: Not a directory.");
    EXPECT_EQ(readWholeFile(partialOf(meta)), "kept bytes") << "the next job resumes from it";
    ASSERT_EQ(fakes().notifications->posted.size(), 1u);
    // The title names just the last part of the folder's path, not the whole path.
    EXPECT_EQ(fakes().notifications->posted[0].title, "Couldn't save " + isolated("kept.bin") + " to " + isolated("Downloads"))
        << "it arrived whole: what failed is the saving";
}

// Another instance on this home (a second login of the user) is writing the partial file:
// the user's Download says so and writes nothing; once it is free, Download resumes it.
TEST_F(DownloadJobTest, ADownloadThatAnotherInstanceWritesIsLeftToIt) {
    const std::string bytes = randomBytes(20'000, 5);
    const TransferMeta meta = seed("busy.bin", bytes);
    const fs::path partial = partialOf(meta);
    fs::create_directories(partial.parent_path());
    writeWholeFile(partial, bytes.substr(0, 8'000));
    // Holding the file from the test plays the part of the other instance: the job finds it taken.
    std::unique_ptr<PartialFileHold> otherInstance = PartialFileHold::take(partial);
    ASSERT_TRUE(otherInstance);

    const DownloadJobPtr refused = downloadToEnd(meta);
    ASSERT_EQ(refused->state().kind, Kind::failed);
    EXPECT_EQ(refused->state().message, "Ferrywell is already downloading this file in another session.");
    // Refused before any download request is sent, so the other side's partial file is neither
    // read from the service again nor written to.
    EXPECT_TRUE(downloadRequests().empty());
    EXPECT_EQ(readWholeFile(partial), bytes.substr(0, 8'000));

    // Giving up the hold is all it takes; the next press resumes with no further clean-up.
    otherInstance.reset();
    const DownloadJobPtr job = downloadToEnd(meta);
    ASSERT_EQ(job->state().kind, Kind::done) << job->state().message.toStdString();
    EXPECT_EQ(readWholeFile(savedPath(job)), bytes);
    ASSERT_EQ(downloadRequests().size(), 1u);
    // The 8,000 bytes that were kept are not fetched again.
    EXPECT_EQ(downloadRequests()[0].header("Range"), "bytes=8000-");
    // The job let go of it when it ended: the next Download may take it.
    EXPECT_TRUE(PartialFileHold::take(partial));
}

TEST_F(DownloadJobTest, InboxDownloadActionFetchesATransferItDoesNotHold) {
    const TransferMeta meta = seed("from-phone.txt", "hello");
    // An active window would silence an ordinary success, so the notification below must come from
    // the inbox's own rule.
    fakes().activity->active = true;
    model().downloadInboxItem(meta.id);
    // The model has only an id and must first fetch the description, so the job does not exist yet
    // when the call returns.
    ASSERT_TRUE(waitUntil([&] { return model().download(meta.id) != nullptr; }));
    const DownloadJobPtr job = model().download(meta.id);
    ASSERT_TRUE(waitForEnd(job));
    EXPECT_EQ(job->state().kind, Kind::done);
    ASSERT_EQ(fakes().notifications->posted.size(), 1u) << "the inbox's downloads always announce their end";
    EXPECT_EQ(fakes().notifications->posted[0].title, "Downloaded " + isolated("from-phone.txt"));

    // An id the service does not know: nothing happens, nothing is shown.
    model().downloadInboxItem("unknown-id");
    // Waits for the lookup to fail; checking at once would pass before the service had answered.
    ASSERT_TRUE(waitForIdle());
    EXPECT_FALSE(model().download("unknown-id"));
    EXPECT_FALSE(model().notice());
}

// From the inbox, with unzipping on: an archive whose entries climb out only once their
// names are cut to fit ("..a" with 150 accents becomes "..") is refused and kept as it
// came, and nothing beside the download folder or above it is written.
TEST_F(DownloadJobTest, AnArchiveWhoseNamesClimbOutOnceCutIsKeptAndWritesNothingOutside) {
    const std::string archive = climbingArchive();
    plantFileBeside(downloads_);
    // Set openly because the refusal can only be tested if the download gets as far as unzipping.
    settings().setValue(keys::unzipAfterDownload, true);
    // As with other inbox downloads, the end is announced even though the window is active.
    fakes().activity->active = true;
    const TransferMeta meta = seed("evil.zip", archive);

    model().downloadInboxItem(meta.id);
    ASSERT_TRUE(waitUntil([&] { return model().download(meta.id) != nullptr; }));
    const DownloadJobPtr job = model().download(meta.id);
    ASSERT_TRUE(waitForEnd(job));

    // Checked first, before the job's state, so that an escaped file is reported even if a later
    // assertion ends the test.
    expectNothingWrittenOutside(downloads_);
    std::vector<fs::path> received;
    for (const auto& entry : fs::directory_iterator(downloads_)) received.push_back(entry.path());
    // The archive must be the only thing in the folder: no unpacked entries and no half-made
    // folder may remain.
    EXPECT_EQ(received, std::vector<fs::path>{downloads_ / "evil.zip"});
    // The check for existence comes first so that a missing file fails this line instead of being
    // read.
    EXPECT_TRUE(fs::exists(downloads_ / "evil.zip") && readWholeFile(downloads_ / "evil.zip") == archive)
        << "the archive is kept as it came";

    // The job counts as failed although the archive was saved, because the unzipping that was
    // asked for did not happen.
    EXPECT_EQ(job->state().kind, Kind::failed);
    EXPECT_EQ(job->state().message, "Couldn't unzip " + isolated("evil.zip") + ". An entry would land outside its folder.");
    ASSERT_EQ(fakes().notifications->posted.size(), 1u);
    // The notification splits the job's message in two: what failed goes into the title, the
    // reason into the body.
    EXPECT_EQ(fakes().notifications->posted[0].title, "Couldn't unzip " + isolated("evil.zip"));
    EXPECT_EQ(fakes().notifications->posted[0].body, "An entry would land outside its folder.");
}

}  // namespace
}  // namespace fw::test
