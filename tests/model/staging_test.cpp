// Staging: which URLs are kept, the plan built off the main thread after every change
// (only the newest build publishes), the picker and the clipboard, and the limit check.
#include "support/model_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace fw::test {
namespace {

// Drives the application model's staging calls and checks the list, the plan, the error and the
// tab that follow. A staging call changes the list at once but merely starts the build of the
// plan, so a test calls waitForIdle() before it reads a finished plan or error. Signal spies are
// made after the set-up steps, so that they count just what the step under test emits. Where
// sign-in matters, the stored token is changed first and restartModel() then gives the model to
// use. The limit check needs no build: it gets a hand-made plan, and the account limits come from
// the cached JSON built here.
QByteArray meWithMaxBytes(int64_t maxBytes) {
    return QJsonDocument(QJsonObject{{"signedIn", true},
                                     {"user", QJsonObject{{"id", "u1"}}},
                                     {"limits", QJsonObject{{"maxBytes", static_cast<qint64>(maxBytes)},
                                                            {"expiries", QJsonArray{3600, 86400, 259200}}}}})
        .toJson(QJsonDocument::Compact);
}

class StagingTest : public ModelTest {
protected:
    // Nothing is put into the folder here, so a plan made from it finds no file unless the list
    // holds something else.
    QUrl folderURL(const std::string& relative) {
        return QUrl::fromLocalFile(QString::fromStdString(files().folder("files/" + relative).string()));
    }
};

TEST_F(StagingTest, OnlyWebLinksChangeNothing) {
    AppModel& m = model();
    // The tab and the focused job are set to values that successful staging would change, so a
    // wrong step shows.
    m.setTab(AppTab::receive);
    const QUuid focused = QUuid::createUuid();
    m.setFocusedJobID(focused);
    QSignalSpy changes(&m, &AppModel::changed);
    // Neither URL is a local file. The choice to send to oneself goes along to show that a call
    // that keeps no URL stops before it touches anything.
    m.stage({QUrl("https://example.test/a.txt"), QUrl("ferrywell://send")}, true);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(m.tab(), AppTab::receive);
    EXPECT_EQ(m.focusedJobID(), focused);
    EXPECT_TRUE(m.staged().isEmpty());
    EXPECT_FALSE(m.planning());
}

TEST_F(StagingTest, EachFileOnceInArrivalOrderAndThePlanFollows) {
    AppModel& m = model();
    m.setTab(AppTab::history);
    m.setFocusedJobID(QUuid::createUuid());
    const QUrl a = fileURL("a.txt", "aaa");
    const QUrl b = fileURL("b.txt", "bb");
    // The web link is dropped and the second a is a duplicate, so three URLs leave one entry.
    m.stage({a, QUrl("https://example.test/"), a}, std::nullopt);
    EXPECT_EQ(m.staged(), QList<QUrl>{a});
    // No event has run since stage(), so the flag must be set inside the call itself.
    EXPECT_TRUE(m.planning());
    EXPECT_EQ(m.tab(), AppTab::send);
    EXPECT_FALSE(m.focusedJobID()) << "staging shows the staged files, not a job";
    ASSERT_TRUE(waitForIdle());
    EXPECT_FALSE(m.planning());
    ASSERT_TRUE(m.stagedPlan());
    // A single file is sent as it is: the plan takes the file's own name and no zip is made.
    EXPECT_EQ(m.stagedPlan()->name, "a.txt");
    EXPECT_FALSE(m.stagedPlan()->isZip);

    // b is new and a is already staged. New files go to the end and a keeps its place, so the list
    // is [a, b] and not [b, a].
    m.stage({b, a}, std::nullopt);
    EXPECT_EQ(m.staged(), (QList<QUrl>{a, b}));
    ASSERT_TRUE(waitForIdle());
    ASSERT_TRUE(m.stagedPlan());
    // Two files make a zip, with the items in the order of the list.
    EXPECT_TRUE(m.stagedPlan()->isZip);
    ASSERT_EQ(m.stagedPlan()->items.size(), 2u);
    EXPECT_EQ(m.stagedPlan()->items[0].name, "a.txt");

    m.unstage(a);
    EXPECT_EQ(m.staged(), QList<QUrl>{b});
    m.unstage(QUrl::fromLocalFile("/not/staged"));  // the list stays, the plan is built again
    EXPECT_EQ(m.staged(), QList<QUrl>{b});
    EXPECT_TRUE(m.planning());
    ASSERT_TRUE(waitForIdle());
    // With a gone, one file is left and the plan carries that file's name again.
    EXPECT_EQ(m.stagedPlan()->name, "b.txt");
}

TEST_F(StagingTest, ToSelfChoiceNeedsAnAccount) {
    // An empty choice means the caller has no wish, and the option then stays as it was before.
    struct Case {
        bool signedIn;
        std::optional<bool> choice;
        bool before;
        bool after;
    };
    // A choice of true takes effect with an account (false becomes true) and is ignored without
    // one (false stays false). A choice of false takes effect either way. No choice keeps true
    // even when signed out.
    const std::vector<Case> cases{
        {false, true, false, false}, {true, true, false, true},    {true, std::nullopt, true, true},
        {false, std::nullopt, true, true}, {true, false, true, false}, {false, false, true, false},
    };
    const QUrl a = fileURL("a.txt", "a");
    for (const Case& c : cases) {
        // The token is put in place before the restart, so that the case's model comes up signed
        // in or signed out.
        if (c.signedIn)
            fakes().tokens->stored = "token";
        else
            fakes().tokens->stored.reset();
        AppModel& m = restartModel();
        SendOptions options = m.options();
        options.toSelf = c.before;
        m.setOptions(options);
        m.stage({a}, c.choice);
        // In the failure message, -1 stands for no choice.
        EXPECT_EQ(m.options().toSelf, c.after)
            << "signed in " << c.signedIn << ", choice " << (c.choice ? int(*c.choice) : -1);
    }
}

TEST_F(StagingTest, EmptyFolderCannotBeSent) {
    AppModel& m = model();
    m.stage({folderURL("empty")}, std::nullopt);
    ASSERT_TRUE(waitForIdle());
    EXPECT_FALSE(m.stagedPlan());
    EXPECT_EQ(m.stagedError(), "Nothing to send (empty folder?).");
    EXPECT_FALSE(m.planning());
}

TEST_F(StagingTest, AChangeDuringABuildClearsTheErrorKeepsThePlanAndOnlyTheNewestPublishes) {
    AppModel& m = model();
    const QUrl a = fileURL("a.txt", "aaa");
    m.stage({a}, std::nullopt);
    ASSERT_TRUE(waitForIdle());
    // Kept as a copy, because the model's own plan is replaced later in the test.
    const SendPlan first = *m.stagedPlan();

    // A failing build, then two changes before any result is read: the error goes at
    // once, the last plan stays, and only the newest build is published.
    m.stage({folderURL("empty")}, std::nullopt);  // [a, empty]: still the plan of a
    // setStaged() replaces the whole list, where stage() adds to it. From here on a is no longer
    // staged.
    m.setStaged({folderURL("empty")});            // would fail
    // The spies start after two builds have been asked for but before their results are read, so a
    // late result of either would be counted.
    QSignalSpy plans(&m, &AppModel::stagedPlanChanged);
    QSignalSpy errors(&m, &AppModel::stagedErrorChanged);
    const QUrl b = fileURL("b.txt", "bb");
    // The empty folder fails when alone, but beside b it adds nothing and the plan is simply
    // b.txt.
    m.stage({b}, std::nullopt);  // [empty, b]: the plan of b
    EXPECT_FALSE(m.stagedError());
    EXPECT_EQ(m.stagedPlan(), first) << "the previous plan stays while the new one is built";
    EXPECT_TRUE(m.planning());
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(plans.count(), 1) << "the outdated builds published nothing";
    // Not even a passing error is allowed: the build of the empty folder alone was outdated before
    // it could report.
    EXPECT_EQ(errors.count(), 0);
    ASSERT_TRUE(m.stagedPlan());
    EXPECT_EQ(m.stagedPlan()->name, "b.txt");
    EXPECT_FALSE(m.stagedError());
}

TEST_F(StagingTest, RemovingTheLastItemDropsTheLateResult) {
    AppModel& m = model();
    const QUrl a = fileURL("a.txt", "aaa");
    m.stage({a}, std::nullopt);
    // The file goes while its build may still be running. An empty list needs no plan, so planning
    // ends here and not when the build does.
    m.unstage(a);
    EXPECT_FALSE(m.stagedPlan());
    EXPECT_FALSE(m.planning());
    QSignalSpy changes(&m, &AppModel::changed);
    ASSERT_TRUE(waitForIdle());
    // The spy was made after unstage(), so any signal here would come from the abandoned build.
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(m.stagedPlan());
}

TEST_F(StagingTest, ChooseFilesUsesThePicker) {
    AppModel& m = model();
    QString prompt, message;
    // The picker reads this by reference, so a later assignment changes its answer. Empty means
    // the user cancelled, which is not the same as an empty list.
    std::optional<QList<QUrl>> answer;
    m.setFilePicker([&](const QString& p, const QString& text) {
        prompt = p;
        message = text;
        return answer;
    });
    m.chooseFiles(true);  // cancelled
    EXPECT_EQ(prompt, "Choose");
    EXPECT_EQ(message, "Choose files or folders to send");
    EXPECT_TRUE(m.staged().isEmpty());

    // The choice to send to oneself needs an account, so the second half runs on a signed-in
    // model, which gets a picker of its own.
    fakes().tokens->stored = "token";
    AppModel& signedIn = restartModel();
    const QUrl a = fileURL("a.txt", "a");
    answer = QList<QUrl>{a};
    signedIn.setFilePicker([&](const QString&, const QString&) { return answer; });
    signedIn.chooseFiles(true);
    EXPECT_EQ(signedIn.staged(), QList<QUrl>{a});
    EXPECT_TRUE(signedIn.options().toSelf);
}

TEST_F(StagingTest, PasteTakesTheClipboardsFiles) {
    AppModel& m = model();
    // With no files on the clipboard the user gets a hint and the list stays empty.
    m.pasteFiles();
    EXPECT_EQ(m.notice(), "Copy files in the file manager (Ctrl+C), then paste them here.");
    EXPECT_TRUE(m.staged().isEmpty());

    const QUrl a = fileURL("a.txt", "a");
    fakes().clipboard->files = {a};
    // Starts on another tab, so that the move to the send tab can be seen.
    m.setTab(AppTab::devices);
    m.pasteFiles();
    EXPECT_EQ(m.staged(), QList<QUrl>{a});
    EXPECT_EQ(m.tab(), AppTab::send);
}

TEST_F(StagingTest, LimitMessage) {
    SendPlan plan;
    plan.name = "x.bin";
    struct Case {
        bool signedIn;
        int64_t size;
        bool toSelf;
        std::optional<QString> message;
    };
    // Without an account the limit is 500 * 1024 * 1024 = 524288000 bytes, and exactly that much
    // still fits. One byte more is refused although both sizes print as 500 MB. Sending to oneself
    // while signed out is refused first, even for 1 byte. The characters U+2068 and U+2069 isolate
    // the file name, so that its writing direction can't reorder the sentence.
    const std::vector<Case> cases{
        {false, 1, true, "Sign in to send files to your devices."},
        {false, 524288000, false, std::nullopt},
        {false, 524288001, false,
         "\u2068x.bin\u2069 is 500 MB; the limit is 500 MB per transfer without an account. Sign in for free to send up to 2 GB."},
        {true, 1000, true, std::nullopt},
        {true, 1001, false, "\u2068x.bin\u2069 is 1,001 bytes; the limit is 1,000 bytes per transfer on your plan."},
        {true, 1001, true, "\u2068x.bin\u2069 is 1,001 bytes; the limit is 1,000 bytes per transfer on your plan."},
    };
    // Written before the first restart. The signed-in cases take their limit of 1000 bytes from
    // it; the signed-out ones show that it does not count without an account.
    settings().setData(keys::cachedMe, meWithMaxBytes(1000));
    for (const Case& c : cases) {
        if (c.signedIn)
            fakes().tokens->stored = "token";
        else
            fakes().tokens->stored.reset();
        AppModel& m = restartModel();
        plan.size = c.size;
        EXPECT_EQ(m.limitMessage(plan, c.toSelf), c.message) << c.size;
    }
}

}  // namespace
}  // namespace fw::test
