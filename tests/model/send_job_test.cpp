// Send jobs against the local test service: the Send button, the job's states with its
// monitor on virtual time, the history entry, the announcement of every origin, cancel,
// failure and retry, the list of 20, and dismissing.
#include "support/model_fixture.h"
#include "text/isolated_text.h"

#include "text/byte_count.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace fw::test {
namespace {

using namespace std::chrono_literals;
using Kind = SendJob::State::Kind;
using Origin = SendJob::Origin;

// Follows send jobs from their start to done, cancelled or failed, checking what each leaves
// behind in the model, on disk, in the notifications and at the service. A job begins either with
// sendStaged(), which validates the staged plan and options, or with the start() helper, which
// goes straight to the model's startJob. The uploads really talk to the local service, while the
// monitor that publishes state and progress runs on the virtual clock. Tests therefore hold
// requests at the service to freeze an upload, then advance the clock to see one sample.
class SendJobTest : public ModelTest {
protected:
    // Stages one file and waits for its plan.
    SendPlan stageFile(const std::string& name, size_t size) {
        const QUrl url = fileURL(name, randomBytes(size));
        model().stage({url}, std::nullopt);
        EXPECT_TRUE(waitForIdle());
        EXPECT_TRUE(model().stagedPlan());
        // EXPECT_TRUE does not end the helper, so an empty plan is returned in place of a missing
        // one instead of dereferencing an empty optional.
        return model().stagedPlan().value_or(SendPlan{});
    }
    SendPlan planOf(const std::string& name, size_t size) {
        return SendPlan::build({files().file("files/" + name, randomBytes(size))});
    }
    SendOptions defaults() {
        SendOptions options;
        options.expiresIn = model().defaultExpiry();
        return options;
    }
    // Skips the Send button and its checks, which lets a test choose the origin and leaves staging
    // out of it. The expiry comes from the model's default.
    SendJobPtr start(const SendPlan& plan, Origin origin, bool toSelf = false) {
        SendOptions options = defaults();
        options.toSelf = toSelf;
        return ModelTestAccess::startJob(model(), plan, options, origin);
    }
    // 123456 becomes "123 456". It suits six-character codes only: with five, the two halves would
    // overlap in the middle character.
    static std::string grouped(const QString& code) { return (code.left(3) + " " + code.right(3)).toStdString(); }
};

TEST_F(SendJobTest, SendButtonRunsAJobToDoneAndRecordsIt) {
    AppModel& m = model();
    const SendPlan plan = stageFile("report.pdf", 3000);
    SendOptions options = m.options();
    options.expiresIn = 86400;
    options.title = "For you";
    m.setOptions(options);

    // Set up before sending, so that the upload is sure to stop at its first part and the states
    // before done can be observed.
    service().holdRequests("PUT", "/api/transfers/*/parts/*");
    m.sendStaged();
    ASSERT_EQ(m.jobs().size(), 1u);
    const SendJobPtr job = m.jobs().front();
    EXPECT_EQ(m.focusedJobID(), job->id);
    EXPECT_EQ(m.focusedJob(), job);
    EXPECT_EQ(job->origin, Origin::window);
    EXPECT_EQ(job->plan, plan);
    EXPECT_EQ(job->options.title, "For you");
    EXPECT_EQ(job->state().kind, Kind::preparing);
    // Staging is over; the options keep only the used expiry, which is also saved.
    EXPECT_TRUE(m.staged().isEmpty());
    EXPECT_FALSE(m.stagedPlan());
    EXPECT_FALSE(m.planning());
    // A default-constructed value apart from the expiry, so the comparison also proves that the
    // title "For you" was cleared.
    SendOptions reset;
    reset.expiresIn = 86400;
    EXPECT_EQ(m.options(), reset);
    EXPECT_EQ(settings().intValue(keys::defaultExpiry), 86400);

    // The monitor runs on virtual time: nothing moves until the clock does.
    ASSERT_TRUE(service().waitForHeld(1, 10s));
    EXPECT_EQ(job->state().kind, Kind::preparing);
    // One monitor period; the sample it triggers is what moves the state on.
    clock().advance(250ms);
    EXPECT_EQ(job->state().kind, Kind::uploading);
    service().releaseRequests();
    ASSERT_TRUE(waitForEnd(job));

    ASSERT_EQ(job->state().kind, Kind::done) << job->state().message.toStdString();
    const HistoryEntry entry = *job->state().entry;
    const auto transfers = service().transfers();
    ASSERT_EQ(transfers.size(), 1u);
    const auto& stored = transfers.front();
    EXPECT_EQ(stored.state, fw::local::TransferState::complete);
    EXPECT_EQ(entry.id.toStdString(), stored.id);
    EXPECT_EQ(entry.code.toStdString(), stored.code);
    EXPECT_EQ(entry.ownerToken.toStdString(), stored.ownerToken);
    EXPECT_EQ(entry.url.toStdString(), service().baseURL() + "/d/" + stored.id);
    EXPECT_EQ(entry.codeUrl, QString::fromStdString(service().baseURL() + "/r/" + stored.code));
    EXPECT_EQ(entry.name, "report.pdf");
    EXPECT_EQ(entry.size, 3000);
    EXPECT_EQ(entry.fileCount, 1);
    // toSelf is an optional, and an ordinary send leaves it absent, so this checks for absence and
    // not for a stored false.
    EXPECT_FALSE(entry.toSelf);
    EXPECT_FALSE(entry.extended);
    EXPECT_DOUBLE_EQ(entry.expiresAt, stored.expiresAt);
    // The creation time is taken from the virtual clock in milliseconds, which is why it can be
    // compared exactly.
    EXPECT_DOUBLE_EQ(entry.createdAt, static_cast<double>(clock().now().toMSecsSinceEpoch()));
    EXPECT_EQ(job->sent(), 3000);
    ASSERT_FALSE(m.history().empty());
    EXPECT_EQ(m.history().front(), entry);
    // On disk, readable by the owner only (it holds the owner token).
    const auto historyFile = settings().appSupportFolder() / "history.json";
    ASSERT_TRUE(std::filesystem::exists(historyFile));
    // Masked to the permission bits and compared for equality, so a bit for the group or others
    // fails the test just as a missing owner bit does.
    EXPECT_EQ(std::filesystem::status(historyFile).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(decodeHistory(QByteArray::fromStdString(readWholeFile(historyFile))),
              std::vector<HistoryEntry>{entry});

    // The part size follows the size rule (16 MiB for small plans).
    const auto creates = service().requestsMatching("POST", "/api/transfers");
    ASSERT_EQ(creates.size(), 1u);
    const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(creates[0].body)).object();
    EXPECT_EQ(body.value("partSize").toInteger(), 16 * 1048576);
    EXPECT_EQ(body.value("expiresIn").toInteger(), 86400);

    // The monitor is gone: a finished job stays done whatever the uploader's phase says.
    clock().advance(2s);
    EXPECT_EQ(job->state().kind, Kind::done);
    // No call may remain scheduled, or the monitor would go on sampling a job that has ended.
    EXPECT_EQ(clock().pendingCalls(), 0u);
    // Sent from the active window: nothing announced.
    EXPECT_TRUE(fakes().notifications->posted.empty());
    EXPECT_EQ(fakes().clipboard->copies, 0);
    // A restart finds it again.
    EXPECT_EQ(restartModel().history(), std::vector<HistoryEntry>{entry});
}

TEST_F(SendJobTest, MonitorPublishesProgressSpeedAndPhaseEvery250ms) {
    service().holdRequests("PUT", "/api/transfers/*/parts/*");
    const SendJobPtr job = start(planOf("a.bin", 3000), Origin::window);
    ASSERT_TRUE(service().waitForHeld(1, 10s));
    // The part's bytes are out (the service holds the answer back).
    ASSERT_TRUE(waitUntil([&] { return job->counter->total() == 3000; }));
    EXPECT_EQ(job->sent(), 0) << "nothing is published between samples";
    // 100 ms is short of the first sample; the 150 ms further down complete the 250.
    clock().advance(100ms);
    EXPECT_EQ(job->sent(), 0);
    clock().advance(150ms);
    EXPECT_EQ(job->state().kind, Kind::uploading);
    EXPECT_EQ(job->sent(), 3000);
    EXPECT_DOUBLE_EQ(job->speed(), 12000);  // 3000 bytes in 0.25 s
    clock().advance(250ms);
    // No new bytes arrived, so the instant rate is 0 and 0.3 × 0 + 0.7 × 12000 leaves 8400.
    EXPECT_DOUBLE_EQ(job->speed(), 0.7 * 12000) << "a stall shrinks the speed";

    // Releasing removes every gate; the complete request follows a round trip later.
    service().releaseRequests();
    service().holdRequests("POST", "/api/transfers/*/complete");
    ASSERT_TRUE(waitUntil([&] {
        const auto completes = service().requestsMatching("POST", "/api/transfers/*/complete");
        return !completes.empty() && completes.front().held;
    }));
    // With the complete request still held, the job cannot end before this sample, so finishing is
    // certain to be seen.
    clock().advance(250ms);
    EXPECT_EQ(job->state().kind, Kind::finishing);
    service().releaseRequests();
    ASSERT_TRUE(waitForEnd(job));
    EXPECT_EQ(job->state().kind, Kind::done);
}

TEST_F(SendJobTest, AnnouncementDependsOnOriginActivityAndToSelf) {
    // Half of the cases send to the user's own devices, which needs an account.
    addSignedInAccount();
    struct Case {
        Origin origin;
        bool active;
        bool toSelf;
        std::string title;  // empty: nothing posted
        std::string body;   // with <name>, <url>, <code> and <size> filled in below
        bool copiesLink;
    };
    // A window send is announced only while the app is inactive. The service and menu bar origins
    // are announced in either state, and copy the link unless the send goes to the user's own
    // devices. The devices origin uses the devices text whatever toSelf says, and leaves out the
    // code.
    const std::vector<Case> cases{
        {Origin::window, true, false, "", "", false},
        {Origin::window, true, true, "", "", false},
        {Origin::window, false, false, "Ready to share", "<name> · code <code>", false},
        {Origin::window, false, true, "Sent to your devices", "<name> · code <code>", false},
        {Origin::service, true, false, "Link copied", "<name> · <url> · code <code>", true},
        {Origin::menuBar, false, false, "Link copied", "<name> · <url> · code <code>", true},
        {Origin::service, true, true, "Sent to your devices", "<name> (<size>) · code <code>", false},
        {Origin::menuBar, false, true, "Sent to your devices", "<name> (<size>) · code <code>", false},
        {Origin::devices, true, true, "Sent to your devices", "<name> (<size>)", false},
        {Origin::devices, false, false, "Sent to your devices", "<name> (<size>)", false},
    };
    const SendPlan plan = planOf("notes.txt", 2000);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // Set before the job starts, so that it holds when the job ends and the announcement is
        // decided.
        fakes().activity->active = c.active;
        fakes().notifications->posted.clear();
        // The fake counts copies over the whole test, so each case compares the difference and not
        // the total.
        const int copiesBefore = fakes().clipboard->copies;
        const SendJobPtr job = start(plan, c.origin, c.toSelf);
        ASSERT_TRUE(waitForEnd(job));
        ASSERT_EQ(job->state().kind, Kind::done) << i << ": " << job->state().message.toStdString();
        const HistoryEntry& entry = *job->state().entry;
        EXPECT_EQ(entry.toSelf, c.toSelf ? std::optional(true) : std::nullopt) << i;
        EXPECT_EQ(fakes().clipboard->copies - copiesBefore, c.copiesLink ? 1 : 0) << i;
        if (c.copiesLink) {
            EXPECT_EQ(fakes().clipboard->text, entry.url) << i;
        }
        if (c.title.empty()) {
            EXPECT_TRUE(fakes().notifications->posted.empty()) << i;
            continue;
        }
        ASSERT_EQ(fakes().notifications->posted.size(), 1u) << i;
        const PostedNotification& posted = fakes().notifications->posted.front();
        // The link and code differ for each transfer, so the expected body is completed from the
        // entry that the job has just recorded.
        QString body = QString::fromStdString(c.body);
        body.replace("<name>", isolated("notes.txt"))
            .replace("<url>", entry.url)
            .replace("<code>", QString::fromStdString(grouped(entry.code)))
            .replace("<size>", "2 KB");
        EXPECT_EQ(posted.title.toStdString(), c.title) << i;
        EXPECT_EQ(posted.body, body) << i;
        EXPECT_FALSE(posted.transferID) << i;
        EXPECT_FALSE(posted.inbox) << i;
    }
}

TEST_F(SendJobTest, CompleteAnswerWithoutCodeUrlAndAShortCode) {
    // The complete answer decides code and url; without a codeUrl the create answer's is kept.
    service().addFault({"POST", "/api/transfers/*/complete", 0, 1,
                        fw::local::fault::Status{200, R"({"id":"x","code":"12345","url":"https://e.test/d/x",)"
                                                      R"("expiresAt":1900000000000})"}});
    // A window send posts nothing while the app is active, and the body is needed for the last
    // check.
    fakes().activity->active = false;
    const SendJobPtr job = start(planOf("a.txt", 10), Origin::window);
    ASSERT_TRUE(waitForEnd(job));
    ASSERT_EQ(job->state().kind, Kind::done) << job->state().message.toStdString();
    const HistoryEntry& entry = *job->state().entry;
    const auto stored = service().transfers().front();
    EXPECT_EQ(entry.code, "12345");
    // The stored code is the one the service itself issued, not the 12345 from the replaced
    // answer, so this link can only stem from the create answer.
    EXPECT_EQ(entry.codeUrl, QString::fromStdString(service().baseURL() + "/r/" + stored.code));
    EXPECT_DOUBLE_EQ(entry.expiresAt, 1900000000000.0);
    ASSERT_EQ(fakes().notifications->posted.size(), 1u);
    // A code of five characters is printed as it is; only the usual six are split into two groups.
    EXPECT_EQ(fakes().notifications->posted[0].body, isolated("a.txt") + " · code 12345");
}

TEST_F(SendJobTest, PermissionIsAskedOnceForSendsFromOutsideTheWindow) {
    settings().setValue(keys::notifications, false);  // posting would ask too
    const SendPlan plan = planOf("a.txt", 10);
    const SendJobPtr fromWindow = start(plan, Origin::window);
    // Starting from the window must not bring up the permission question.
    EXPECT_EQ(fakes().notifications->permissionRequests, 0);
    const SendJobPtr first = start(plan, Origin::service);
    EXPECT_EQ(fakes().notifications->permissionRequests, 1);
    const SendJobPtr second = start(plan, Origin::menuBar);
    EXPECT_EQ(fakes().notifications->permissionRequests, 1);
    for (const auto& job : {fromWindow, first, second}) ASSERT_TRUE(waitForEnd(job));
    // Two of the jobs came from outside the window and would have been announced, but the setting
    // turned off above suppresses it.
    EXPECT_TRUE(fakes().notifications->posted.empty());
}

TEST_F(SendJobTest, CancelEndsCancelledSilentlyAndAbortsTheTransfer) {
    service().holdRequests("PUT", "/api/transfers/*/parts/*");
    const SendJobPtr job = start(planOf("a.txt", 5000), Origin::menuBar);
    // Cancelling only once a part is held guarantees that a transfer exists at the service, which
    // the abort request then refers to.
    ASSERT_TRUE(service().waitForHeld(1, 10s));
    job->cancel();
    ASSERT_TRUE(waitForEnd(job));
    EXPECT_EQ(job->state().kind, Kind::cancelled);
    EXPECT_TRUE(service().waitForRequests("POST", "/api/transfers/*/abort", 1, 10s));
    // Released only after the abort was seen, so the held part cannot let the upload finish first.
    service().releaseRequests();
    EXPECT_TRUE(fakes().notifications->posted.empty());
    EXPECT_EQ(fakes().clipboard->copies, 0);
    EXPECT_TRUE(model().history().empty());
    job->cancel();  // an ended job: nothing happens
    EXPECT_EQ(job->state().kind, Kind::cancelled);
}

TEST_F(SendJobTest, FailedSendAndItsRetry) {
    AppModel& m = model();
    const SendPlan plan = stageFile("a.txt", 100);
    service().addFault({"POST", "/api/transfers", 0, 1, fw::local::fault::Status{}});
    m.sendStaged();
    const SendJobPtr failed = m.jobs().front();
    ASSERT_TRUE(waitForEnd(failed));
    ASSERT_EQ(failed->state().kind, Kind::failed);
    EXPECT_EQ(failed->state().message, "Injected failure.");
    EXPECT_TRUE(fakes().notifications->posted.empty()) << "a failure from the window posts nothing";
    EXPECT_TRUE(m.history().empty());

    m.retryJob(failed);
    // The retry takes the failed job's place in the list; otherwise there would be two.
    ASSERT_EQ(m.jobs().size(), 1u);
    const SendJobPtr again = m.jobs().front();
    EXPECT_NE(again->id, failed->id);
    EXPECT_EQ(m.focusedJobID(), again->id);
    EXPECT_EQ(again->plan, failed->plan);
    EXPECT_EQ(again->options, failed->options);
    EXPECT_EQ(again->origin, Origin::window);
    ASSERT_TRUE(waitForEnd(again));
    EXPECT_EQ(again->state().kind, Kind::done);
    // The old object keeps its state: a retry builds a new job and does not revive the failed one.
    EXPECT_EQ(failed->state().kind, Kind::failed);

    // From outside the window the failure is posted.
    service().addFault({"POST", "/api/transfers", 0, 1, fw::local::fault::Status{}});
    const SendJobPtr fromMenu = start(plan, Origin::menuBar);
    ASSERT_TRUE(waitForEnd(fromMenu));
    ASSERT_EQ(fakes().notifications->posted.size(), 1u);
    EXPECT_EQ(fakes().notifications->posted[0].title, "Couldn't send " + isolated("a.txt"));
    EXPECT_EQ(fakes().notifications->posted[0].body, "Injected failure.");
}

TEST_F(SendJobTest, TheTwentyFirstJobEvictsTheOldestWhichStillFinishes) {
    const SendPlan plan = planOf("a.txt", 10);
    std::vector<SendJobPtr> started;
    for (int i = 0; i < 21; ++i) started.push_back(start(plan, Origin::menuBar));
    AppModel& m = model();
    ASSERT_EQ(m.jobs().size(), 20u);
    // The list runs from newest to oldest. With 21 started, index 20 is at the front, index 1 at
    // the back, and index 0 has been dropped.
    EXPECT_EQ(m.jobs().front(), started.back());
    EXPECT_EQ(m.jobs().back(), started[1]);
    EXPECT_TRUE(started[0]->state().isRunning()) << "eviction does not cancel";
    // The vector's shared pointers keep the evicted job reachable, so its end can be awaited like
    // the others.
    for (const auto& job : started) ASSERT_TRUE(waitForEnd(job));
    EXPECT_EQ(started[0]->state().kind, Kind::done);
    // It still recorded its entry and announced itself.
    EXPECT_EQ(m.history().size(), 21u);
    EXPECT_TRUE(std::any_of(m.history().begin(), m.history().end(),
                            [&](const HistoryEntry& e) { return e == *started[0]->state().entry; }));
    EXPECT_EQ(fakes().notifications->posted.size(), 21u);
}

TEST_F(SendJobTest, DismissAndActiveJobs) {
    AppModel& m = model();
    const SendPlan plan = planOf("a.txt", 10);
    const SendJobPtr done = start(plan, Origin::window);
    ASSERT_TRUE(waitForEnd(done));
    // Holding starts only after the first job is done, so that one ends normally while the next
    // two stay running.
    service().holdRequests("PUT", "/api/transfers/*/parts/*");
    const SendJobPtr cancelled = start(plan, Origin::window);
    const SendJobPtr running = start(plan, Origin::window);
    // Both uploads must be stopped at a part before one is cancelled, or the other might finish
    // before the list of active jobs is read.
    ASSERT_TRUE(service().waitForHeld(2, 10s));
    cancelled->cancel();
    ASSERT_TRUE(waitForEnd(cancelled));
    EXPECT_EQ(m.activeJobs(), std::vector<SendJobPtr>{running});

    m.setFocusedJobID(running->id);
    // Dismissing a job that is still running only takes the focus away; it leaves the list once it
    // has ended and is dismissed again.
    m.dismissJob(running);
    EXPECT_FALSE(m.focusedJobID());
    EXPECT_EQ(m.jobs().size(), 3u) << "a running job stays";
    m.dismissJob(cancelled);
    m.dismissJob(done);
    EXPECT_EQ(m.jobs(), std::vector<SendJobPtr>{running});
    service().releaseRequests();
    ASSERT_TRUE(waitForEnd(running));
    m.setFocusedJobID(running->id);
    m.dismissJob(running);
    EXPECT_TRUE(m.jobs().empty());
    EXPECT_FALSE(m.focusedJob());
}

TEST_F(SendJobTest, SendButtonChecksLimitsAndExpiry) {
    fw::local::AccountSpec spec;
    spec.limits = {1000, {3600, 86400, 259200}};
    addSignedInAccount(spec);
    // The account's limits are placed in the settings cache, so that Send can check them without a
    // refreshMe() in this test.
    settings().setData(keys::cachedMe,
                       QJsonDocument(QJsonObject{{"signedIn", true},
                                                 {"user", QJsonObject{{"id", "user-1"}}},
                                                 {"limits", QJsonObject{{"maxBytes", 1000},
                                                                        {"expiries", QJsonArray{3600, 86400, 259200}}}}})
                           .toJson());
    AppModel& m = model();
    // One byte over the limit of 1000; the second file below has exactly 1000 and passes, so the
    // limit itself is allowed.
    const SendPlan big = stageFile("big.bin", 1001);
    m.sendStaged();
    EXPECT_TRUE(m.jobs().empty());
    // U+2068 and U+2069 isolate the file name's text direction, so a right-to-left name cannot
    // reorder the sentence around it.
    EXPECT_EQ(m.stagedError(), "\u2068big.bin\u2069 is 1,001 bytes; the limit is 1,000 bytes per transfer on your plan.");
    // A refused send keeps the plan and the staged file, so the user can change the selection and
    // try again.
    EXPECT_EQ(m.stagedPlan(), big);
    EXPECT_EQ(m.staged().size(), 1);

    m.setStaged({});
    stageFile("fits.bin", 1000);
    SendOptions options = m.options();
    options.expiresIn = 7;  // not offered: the default is used, saved and kept
    options.toSelf = true;
    m.setOptions(options);
    m.sendStaged();
    ASSERT_EQ(m.jobs().size(), 1u);
    const SendJobPtr job = m.jobs().front();
    // 7 is not among the offered 3600, 86400 and 259200, and the default that replaces it here is
    // the last of them.
    EXPECT_EQ(job->options.expiresIn, 259200);
    EXPECT_TRUE(job->options.toSelf);
    EXPECT_EQ(settings().intValue(keys::defaultExpiry), 259200);
    EXPECT_EQ(m.options().expiresIn, 259200);
    // After a send only the expiry is carried over; sending to own devices has to be chosen again.
    EXPECT_FALSE(m.options().toSelf);
    ASSERT_TRUE(waitForEnd(job));
    EXPECT_EQ(job->state().kind, Kind::done) << job->state().message.toStdString();
    EXPECT_EQ(job->state().entry->toSelf, true);
}

TEST_F(SendJobTest, ATitleOrMessageOfOnlyBlanksIsSentAsNone) {
    struct Case {
        QString title, message;
        std::optional<std::string> sentTitle, sentMessage;
    };
    // Blanks include tabs, line feeds, the no-break space and the em space. Text with something
    // visible in it is sent exactly as typed, outer blanks included: " Hi " is not trimmed.
    const Case cases[] = {
        {" ", "\n", std::nullopt, std::nullopt},
        {"\t \u00A0", " \n\n\u2003", std::nullopt, std::nullopt},
        {"", "", std::nullopt, std::nullopt},
        {" Hi ", "\nsee you\n", " Hi ", "\nsee you\n"},
    };
    AppModel& m = model();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // The counter gives each round a file name of its own.
        stageFile("note" + std::to_string(n++) + ".txt", 10);
        SendOptions options = m.options();
        options.title = c.title;
        options.message = c.message;
        m.setOptions(options);
        m.sendStaged();
        ASSERT_FALSE(m.jobs().empty());
        const SendJobPtr job = m.jobs().front();
        ASSERT_TRUE(waitForEnd(job));
        ASSERT_EQ(job->state().kind, Kind::done) << job->state().message.toStdString();
        const std::optional<local::TransferView> sent = service().transfer(job->state().entry->id.toStdString());
        ASSERT_TRUE(sent);
        // The raw body of the create request is examined, as it shows what the client sent and not
        // what the service made of it.
        const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(sent->createBody)).object();
        // Tells a missing key from an empty string: the first gives nullopt, the second an empty
        // value, and blank text must lead to the first.
        const auto field = [&body](const char* key) -> std::optional<std::string> {
            if (!body.contains(QLatin1String(key))) return std::nullopt;
            return body.value(QLatin1String(key)).toString().toStdString();
        };
        EXPECT_EQ(field("title"), c.sentTitle);
        EXPECT_EQ(field("message"), c.sentMessage);
    }
}

TEST_F(SendJobTest, ToOwnDevicesWhileSignedOutIsRefused) {
    AppModel& m = model();
    stageFile("a.txt", 10);
    SendOptions options = m.options();
    options.toSelf = true;
    m.setOptions(options);
    m.sendStaged();
    EXPECT_TRUE(m.jobs().empty());
    EXPECT_EQ(m.stagedError(), "Sign in to send files to your devices.");
    // The refusal leaves the choice in place, unlike a send that starts, which resets it.
    EXPECT_TRUE(m.options().toSelf);
}

TEST_F(SendJobTest, RecordingAnEntryAgainReplacesItAtTheFront) {
    AppModel& m = model();
    HistoryEntry a;
    a.id = "a";
    a.name = "first";
    HistoryEntry b = a;
    b.id = "b";
    // Same ID with another name: the ID decides that this is the same entry.
    HistoryEntry a2 = a;
    a2.name = "again";
    ModelTestAccess::recordHistory(m, a);
    ModelTestAccess::recordHistory(m, b);
    ModelTestAccess::recordHistory(m, a2);
    // Before the last call b stood in front. Recording a2 removes the old a and puts the new one
    // ahead of b, so the ID appears once.
    EXPECT_EQ(m.history(), (std::vector<HistoryEntry>{a2, b}));
}

}  // namespace
}  // namespace fw::test
