// The Send screen: its three faces, "Other transfers", the staging panel's summary, its
// buttons and keys, Clear, and the paste command.
#include "send_receive_fixture.h"

#include "screens/send/options_form.h"
#include "screens/send/send_view.h"
#include "screens/send/staged_list.h"
#include "screens/send/staging_panel.h"
#include "views/drop_zone.h"
#include "views/elided_label.h"
#include "views/send_job_view.h"
#include "views/symbol_label.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace fw::test {
namespace {

using Kind = SendJobState::Kind;
using Origin = SendJob::Origin;

// Checks how the Send screen follows the model and what its buttons and keys do to it. Some tests
// write staged items, plans and jobs straight into the model to hold a state still; others stage
// real files and wait for the plan, where a send or a removal has to work for real. The screen is
// made at the first call of screen() or panel() and kept for the rest of the test, so later model
// changes test live updates. Rules that need no widget are called as static functions.
class SendViewTest : public SendReceiveTest {
protected:
    // What a test puts into the model before the first call is there when the screen is built;
    // what it changes afterwards must reach the screen through updates.
    SendView& screen() { return shownOnce(view_); }
    StagingPanel& panel() { return *screen().stagingPanel(); }

    // Stages real files and waits for their plan.
    void stageFiles(const std::vector<std::pair<std::string, std::string>>& files) {
        // The wait ends when planning stops, whether or not a plan came of it, so tests that need
        // one check for it themselves. A failed assertion here leaves only this helper, and the
        // test goes on.
        QList<QUrl> urls;
        for (const auto& [name, bytes] : files) urls << fileURL(name, bytes);
        model().stage(urls, std::nullopt);
        ASSERT_TRUE(settle([this] { return !model().planning(); }));
    }

    void pressKey(QWidget* target, Qt::Key key) { QTest::keyClick(target, key); }

    std::unique_ptr<SendView> view_;
};

// Walks the order of precedence up and back down: a focused job hides the staging panel, and
// staged items hide the empty state.
TEST_F(SendViewTest, FaceFollowsFocusedJobThenStagingThenEmpty) {
    SendView& view = screen();
    EXPECT_EQ(view.face(), SendView::Face::empty);
    EXPECT_TRUE(view.emptyDropZone()->isVisible());
    EXPECT_EQ(view.emptyDropZone()->title(), "Drop files or folders here");
    EXPECT_EQ(view.chooseButton()->text(), "Choose Files…");
    EXPECT_EQ(view.pasteButton()->text(), "Paste");

    // The list is set directly, without building a plan, so the path need not exist.
    Access::setStaged(model(), {QUrl::fromLocalFile("/tmp/a.txt")});
    EXPECT_EQ(view.face(), SendView::Face::staging);
    EXPECT_TRUE(view.stagingPanel()->isVisible());

    const SendJobPtr shown = job(SendJobState::of(Kind::uploading), Origin::window);
    Access::setJobs(model(), {shown});
    // A focus on an id that no job has shows the staging panel still.
    Access::setFocusedJobID(model(), QUuid::createUuid());
    EXPECT_EQ(view.face(), SendView::Face::staging);
    Access::setFocusedJobID(model(), shown->id);
    EXPECT_EQ(view.face(), SendView::Face::focusedJob);
    ASSERT_TRUE(view.focusedJobView());
    EXPECT_EQ(view.focusedJobView()->job(), shown);
    EXPECT_FALSE(view.focusedJobView()->isCompact());

    // The job leaves the list: back to the staging panel, then to the empty state.
    Access::setJobs(model(), {});
    // The item staged earlier is still in the model, so taking the job away uncovers the staging
    // panel and not the empty state.
    EXPECT_EQ(view.face(), SendView::Face::staging);
    Access::setStaged(model(), {});
    EXPECT_EQ(view.face(), SendView::Face::empty);
}

// A running job is listed whatever its origin; an ended one only if it came from somewhere other
// than the window. Being focused overrides both.
TEST(SendViewOtherTransfers, FilterKeepsRunningJobsAndOthersOriginsButNotTheFocusedOne) {
    struct Case {
        Kind kind;
        Origin origin;
        bool listed;
    };
    // The first six rows hold the origin at window and vary the state, which shows that running
    // decides there. The last four show that other origins stay listed in the ended states too.
    const Case cases[] = {
        {Kind::preparing, Origin::window, true},  {Kind::uploading, Origin::window, true},
        {Kind::finishing, Origin::window, true},  {Kind::done, Origin::window, false},
        {Kind::failed, Origin::window, false},    {Kind::cancelled, Origin::window, false},
        {Kind::done, Origin::menuBar, true},      {Kind::failed, Origin::service, true},
        {Kind::cancelled, Origin::devices, true}, {Kind::uploading, Origin::menuBar, true},
    };
    for (const Case& c : cases) {
        // Done needs a history entry and failed a message, so these two have makers of their own;
        // the other states are made from the kind alone.
        SendJobState state = c.kind == Kind::done     ? SendJobState::done(entry())
                             : c.kind == Kind::failed ? SendJobState::failed("x")
                                                      : SendJobState::of(c.kind);
        const SendJobPtr j = std::make_shared<SendJob>(SendPlan{}, SendOptions{}, c.origin);
        j->setState(state);
        EXPECT_EQ(SendView::otherTransfers({j}, std::nullopt).size(), c.listed ? 1u : 0u)
            << int(c.kind) << " " << int(c.origin);
        // The focused job is never listed, also while it runs.
        EXPECT_TRUE(SendView::otherTransfers({j}, j->id).empty());
    }
}

// Five running jobs against room for four: job0 to job3 get rows, and job4 waits until one of them
// leaves.
TEST_F(SendViewTest, OtherTransfersListsTheNewestFourInOrder) {
    std::vector<SendJobPtr> jobs;
    for (int i = 0; i < 5; ++i)
        jobs.push_back(job(SendJobState::of(Kind::uploading), Origin::window, QStringLiteral("job%1").arg(i)));
    Access::setJobs(model(), jobs);
    SendView& view = screen();
    ASSERT_TRUE(view.otherTransfersSection()->isVisible());
    // The row pointers are kept to tell later whether a row is still the same widget or was built
    // anew.
    const std::vector<SendJobView*> rows = view.otherTransferRows();
    ASSERT_EQ(rows.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[i]->job(), jobs[i]);
        EXPECT_TRUE(rows[i]->isCompact());
    }

    // A progress tick updates a row in place: same widgets, nothing rebuilt.
    jobs[1]->setProgress(500, 100);
    EXPECT_EQ(view.otherTransferRows()[1], rows[1]);
    // A window job that stops running leaves the list; the next one moves up.
    jobs[0]->setState(SendJobState::of(Kind::cancelled));
    // With job0 cancelled the rows are job1 to job4. The first is the very widget that stood
    // second before, so a row moves up with its job, and job4 takes the freed place at the end.
    const std::vector<SendJobView*> after = view.otherTransferRows();
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[0], rows[1]);
    EXPECT_EQ(after[3]->job(), jobs[4]);

    Access::setJobs(model(), {});
    EXPECT_FALSE(view.otherTransfersSection()->isVisible());
}

// A row leads to the full view only when its job is done. Clicks on a running and a failed one
// must leave the focus unset.
TEST_F(SendViewTest, TapOnARowFocusesOnlyAFinishedJob) {
    const SendJobPtr running = job(SendJobState::of(Kind::uploading), Origin::menuBar);
    const SendJobPtr failed = job(SendJobState::failed("Network down."), Origin::service);
    const SendJobPtr finished = job(SendJobState::done(entry()), Origin::menuBar);
    const SendJobPtr windowDone = job(SendJobState::done(entry()), Origin::window);
    Access::setJobs(model(), {running, failed, finished, windowDone});
    SendView& view = screen();
    // The rows keep the order of the jobs, so 0 is the running one, 1 the failed one and 2 the
    // finished one.
    std::vector<SendJobView*> rows = view.otherTransferRows();
    ASSERT_EQ(rows.size(), 3u);  // the finished window job is not listed

    QTest::mouseClick(rows[0], Qt::LeftButton, {}, QPoint(rows[0]->width() / 3, rows[0]->height() / 2));
    QTest::mouseClick(rows[1], Qt::LeftButton, {}, QPoint(rows[1]->width() / 3, rows[1]->height() / 2));
    // With no focus and nothing staged, the screen stays on its empty state even while transfers
    // are listed.
    EXPECT_FALSE(model().focusedJobID());
    EXPECT_EQ(view.face(), SendView::Face::empty);

    QTest::mouseClick(rows[2], Qt::LeftButton, {}, QPoint(rows[2]->width() / 3, rows[2]->height() / 2));
    EXPECT_EQ(model().focusedJobID(), finished->id);
    EXPECT_EQ(view.face(), SendView::Face::focusedJob);
    EXPECT_EQ(view.focusedJobView()->job(), finished);
    // Shown in full, it leaves the list.
    EXPECT_EQ(view.otherTransferRows().size(), 2u);
}

// The token decides between the two wordings, and the account's limit supplies the size only when
// there is a token.
TEST_F(SendViewTest, EmptyStateSubtitleFollowsTheSignInNotTheLimitsWhileSignedOut) {
    SendView& view = screen();
    const QString signedOut =
        "Up to 500 MB without an account, 2 GB free with one. Folders are zipped while uploading.";
    EXPECT_EQ(view.emptyDropZone()->subtitle(), signedOut);

    // Limits in an answer without a token change nothing of the signed-out text.
    MeResponse anonymous;
    // The limit is 2 × 1024³ bytes. It would read as 2 GB if it were used, so an unchanged text
    // shows that it was ignored.
    anonymous.limits = Limits{2147483648, {3600}};
    Access::setMe(model(), anonymous);
    EXPECT_EQ(view.emptyDropZone()->subtitle(), signedOut);

    signIn(std::pair<int64_t, std::vector<int64_t>>{2147483648, {3600, 86400}});
    EXPECT_EQ(view.emptyDropZone()->subtitle(), "Up to 2 GB per transfer. Folders are zipped while uploading.");
    // Signed in again, now with an account answer that has no limits: the wording stays that of an
    // account, but the size falls back to 500 MB.
    signIn(std::nullopt);
    EXPECT_EQ(view.emptyDropZone()->subtitle(), "Up to 500 MB per transfer. Folders are zipped while uploading.");
}

// A plan comes first, even during a new build; without one a running build shows "Preparing…", and
// failing both the number of staged items is shown.
TEST(StagingPanelSummary, FirstRuleThatApplies) {
    // Sizes are counted in steps of 1024: 3 × 1024 × 1024 bytes read as 3 MB, and the 2048 of the
    // single file as 2 KB.
    const SendPlan zipped = zipPlan("Photos.zip", 12, 3 * 1024 * 1024);
    const SendPlan single = singlePlan("notes.txt", 2048);
    // Names are isolated (U+2068 … U+2069) from the parts around them.
    EXPECT_EQ(StagingPanel::summaryText(zipped, false, 1), QStringLiteral("12 files · 3 MB · sent as \u2068Photos.zip\u2069"));
    // The count comes from the plan, and the word after it stays "files" for one item too.
    EXPECT_EQ(StagingPanel::summaryText(zipPlan("a.zip", 1, 10), false, 1),
              QStringLiteral("1 files · 10 bytes · sent as \u2068a.zip\u2069"));
    // The previous plan stays in the summary while a new one is built.
    EXPECT_EQ(StagingPanel::summaryText(single, true, 2), QStringLiteral("\u2068notes.txt\u2069 · 2 KB"));
    EXPECT_EQ(StagingPanel::summaryText(std::nullopt, true, 3), "Preparing…");
    EXPECT_EQ(StagingPanel::summaryText(std::nullopt, false, 3), "3 item(s)");
    // A count in the thousands is written without a group separator.
    EXPECT_EQ(StagingPanel::summaryText(std::nullopt, false, 1234), "1234 item(s)");
}

// Removes two real files one after the other, so the rows, the rebuilt plan and the face are all
// seen to follow the list.
TEST_F(SendViewTest, StagedRowsAndTheirRemoveButton) {
    stageFiles({{"one.txt", "1"}, {"two.txt", "22"}});
    StagingPanel& p = panel();
    ASSERT_EQ(p.rowCount(), 2u);
    EXPECT_EQ(p.stagedList()->name(0), "one.txt");
    EXPECT_EQ(p.stagedList()->name(1), "two.txt");
    EXPECT_EQ(p.removeButton()->toolTip(), "Remove");
    EXPECT_EQ(p.dropZone()->title(), "Drop more here");
    EXPECT_TRUE(p.dropZone()->isCompact());
    EXPECT_EQ(p.addButton()->text(), "Add…");

    // The button stands on the current row, the first at first.
    p.removeButton()->click();
    ASSERT_EQ(model().staged().size(), 1);
    ASSERT_EQ(p.rowCount(), 1u);
    EXPECT_EQ(p.stagedList()->name(0), "two.txt");
    // Removing an item starts a new build, and until it ends the summary may still describe both
    // files.
    ASSERT_TRUE(settle([this] { return !model().planning(); }));
    // A single file is not zipped, so the summary has neither a count nor "sent as". The 2 bytes
    // are the contents "22".
    EXPECT_EQ(p.summaryLabel()->text(), "\u2068two.txt\u2069 · 2 bytes");

    p.removeButton()->click();
    EXPECT_TRUE(model().staged().isEmpty());
    EXPECT_EQ(screen().face(), SendView::Face::empty);
}

// Whether the whole widget is on screen, not cut off by a scrolled or too small parent.
bool wholeInView(const QWidget* widget) {
    // A widget scrolled out of its parent still counts as visible, so its visible region is
    // compared with its full rectangle; if an edge is cut off, the region comes out smaller.
    return widget->isVisible() && widget->visibleRegion().boundingRect() == widget->rect();
}

// Cancel and Send must stay put while the rows scroll, and a new staging must not inherit the
// scroll position of the one before.
TEST_F(SendViewTest, NewStagingStartsAtTheTopAndKeepsCancelAndSendInView) {
    SendView& view = screen();
    StagingPanel& p = panel();
    QList<QUrl> many;
    for (int i = 0; i < 40; ++i) many << QUrl::fromLocalFile(QStringLiteral("/staged/file-%1.txt").arg(i));
    Access::setStaged(model(), many);
    Access::setStagedPlan(model(), zipPlan("files.zip", 40, 4000));
    // Lets the layout run first, since the scroll range read below depends on the height of the
    // rows.
    QCoreApplication::processEvents();
    // The panel can hold several scroll bars, such as the message field's, so the vertical one
    // with the largest range is taken as the one that moves the rows.
    QScrollBar* scroll = nullptr;
    for (QScrollBar* bar : p.findChildren<QScrollBar*>())
        if (bar->orientation() == Qt::Vertical && (!scroll || bar->maximum() > scroll->maximum())) scroll = bar;
    ASSERT_TRUE(scroll && scroll->maximum() > 0) << "the rows are taller than the panel";
    scroll->setValue(scroll->maximum());
    QCoreApplication::processEvents();
    // Proves that the panel really scrolled; without this the check on the two buttons would pass
    // with nothing having moved.
    EXPECT_FALSE(wholeInView(p.summaryLabel()));
    for (QPushButton* button : {p.cancelButton(), p.sendButton()})
        EXPECT_TRUE(wholeInView(button)) << button->text().toStdString() << " scrolled with the rows";

    p.clearButton()->click();
    ASSERT_EQ(view.face(), SendView::Face::empty);
    // Thirty items are again a long list, so a scroll position left over from before could still
    // hide the top.
    Access::setStaged(model(), many.mid(0, 30));
    QCoreApplication::processEvents();
    // The casts give the three different widget types one common pointer type, which the braced
    // list needs.
    for (QWidget* top : {static_cast<QWidget*>(p.summaryLabel()), static_cast<QWidget*>(p.addButton()),
                         static_cast<QWidget*>(p.clearButton())})
        EXPECT_TRUE(wholeInView(top)) << top->metaObject()->className() << " of a new staging";
}

// Send is enabled only with a plan at hand and no build running. The test steps through a first
// build, a failure, a finished plan and a rebuild.
TEST_F(SendViewTest, PlanningErrorAndSendButton) {
    SendView& view = screen();
    Access::setStaged(model(), {QUrl::fromLocalFile("/a"), QUrl::fromLocalFile("/b"), QUrl::fromLocalFile("/c")});
    Access::setPlanning(model(), true);
    StagingPanel& p = *view.stagingPanel();
    EXPECT_EQ(p.summaryLabel()->text(), "Preparing…");
    EXPECT_TRUE(p.countingIndicator()->isVisible());
    EXPECT_FALSE(p.sendButton()->isEnabled());
    EXPECT_FALSE(p.errorLabel()->isVisible());

    // A failed build: the item count, the orange reason, no send.
    Access::setPlanning(model(), false);
    Access::setStagedError(model(), QStringLiteral("“c” could not be read."));
    EXPECT_EQ(p.summaryLabel()->text(), "3 item(s)");
    EXPECT_TRUE(p.errorLabel()->isVisible());
    EXPECT_EQ(p.errorLabel()->text(), "“c” could not be read.");
    EXPECT_FALSE(p.countingIndicator()->isVisible());
    EXPECT_FALSE(p.sendButton()->isEnabled());

    Access::setStagedError(model(), std::nullopt);
    Access::setStagedPlan(model(), singlePlan("a", 10));
    EXPECT_TRUE(p.sendButton()->isEnabled());
    EXPECT_EQ(p.sendButton()->text(), "Send");
    // Options are set as a whole, so the current ones are copied and a single field is changed.
    SendOptions toSelf = model().options();
    toSelf.toSelf = true;
    model().setOptions(toSelf);
    EXPECT_EQ(p.sendButton()->text(), "Send to My Devices");
    // A new build keeps the old plan in the summary but disables Send.
    Access::setPlanning(model(), true);
    // Size and name still come from the old plan, yet it can no longer be sent, since the build
    // may be about to replace it.
    EXPECT_EQ(p.summaryLabel()->text(), "\u2068a\u2069 · 10 bytes");
    EXPECT_TRUE(p.countingIndicator()->isVisible());
    EXPECT_FALSE(p.sendButton()->isEnabled());
}

// Return is tried in turn with no plan, in the message field and in the title field; only the last
// may create a job.
TEST_F(SendViewTest, ReturnSendsOnlyWhenSendIsEnabledAndNeverFromTheMessageField) {
    SendView& view = screen();
    Access::setStaged(model(), {QUrl::fromLocalFile("/a")});
    Access::setPlanning(model(), true);
    StagingPanel& p = *view.stagingPanel();
    pressKey(p.addButton(), Qt::Key_Return);
    EXPECT_TRUE(model().jobs().empty());

    // Takes back the scripted state before real files are staged, so that the made-up path "/a"
    // does not end up in the plan.
    Access::setPlanning(model(), false);
    Access::setStaged(model(), {});
    stageFiles({{"report.txt", "hello"}});
    // The wait in stageFiles also ends after a failed build, so the plan is checked before Return
    // is expected to send.
    ASSERT_TRUE(model().stagedPlan());

    // Return in the message field is a new line.
    QPlainTextEdit* message = p.optionsForm()->messageField();
    message->setFocus();
    QTest::keyClicks(message, "Hi");
    pressKey(message, Qt::Key_Return);
    QTest::keyClicks(message, "there");
    EXPECT_EQ(model().options().message, "Hi\nthere");
    EXPECT_TRUE(model().jobs().empty());

    // Return in a one-line field, or anywhere else, presses Send.
    p.optionsForm()->titleField()->setFocus();
    // The job is expected straight after the key press, with no wait, and it must carry the
    // two-line message and take the focus.
    pressKey(p.optionsForm()->titleField(), Qt::Key_Return);
    ASSERT_EQ(model().jobs().size(), 1u);
    EXPECT_EQ(model().jobs()[0]->options.message, "Hi\nthere");
    EXPECT_EQ(model().focusedJobID(), model().jobs()[0]->id);
    EXPECT_EQ(view.face(), SendView::Face::focusedJob);
    // This send really goes to the test service, so it is seen through to its end before the
    // fixture is taken down.
    ASSERT_TRUE(waitForEnd(model().jobs()[0]));
}

// A focused button takes Return as a press of itself; Escape, which it has no use for,
// still goes to Cancel.
TEST_F(SendViewTest, ReturnOnAFocusedButtonPressesThatButtonNotSend) {
    stageFiles({{"report.txt", "hello"}});
    StagingPanel& p = panel();
    // With Send disabled, the empty job list below would prove nothing about where Return went.
    ASSERT_TRUE(p.sendButton()->isEnabled());
    p.clearButton()->setFocus();
    pressKey(p.clearButton(), Qt::Key_Return);
    EXPECT_TRUE(model().staged().isEmpty()) << "Clear was pressed";
    EXPECT_TRUE(model().jobs().empty()) << "nothing sent";

    // Clear has emptied the list, so it is filled again for the Escape half. Remove would also
    // empty a list of one, but a press of Escape reaches Cancel instead.
    stageFiles({{"report.txt", "hello"}});
    p.removeButton()->setFocus();
    pressKey(p.removeButton(), Qt::Key_Escape);
    EXPECT_TRUE(model().staged().isEmpty()) << "Escape is Cancel's";
    EXPECT_TRUE(model().jobs().empty());
}

TEST_F(SendViewTest, EscapeAndClearEmptyTheStagingAndResetTheOptionsToTheDefaultExpiry) {
    // Differs from the 3600 set as an option below, so the expiry after the reset can be seen to
    // come from the setting.
    settings().setValue(keys::defaultExpiry, 86400);
    signIn();
    // Both ways run on the same screen, so the second pass also shows that a panel emptied once
    // can be filled and emptied again.
    for (const bool byEscape : {false, true}) {
        Access::setStaged(model(), {QUrl::fromLocalFile("/a")});
        Access::setStagedPlan(model(), singlePlan("a", 1));
        // Each field is moved away from the value expected after the reset, so one that was left
        // alone would show in the comparison.
        model().setOptions(SendOptions{3600, 5, "pw", "Title", "Note", true});
        StagingPanel& p = *screen().stagingPanel();
        if (byEscape)
            pressKey(p.optionsForm()->titleField(), Qt::Key_Escape);
        else
            p.clearButton()->click();
        EXPECT_TRUE(model().staged().isEmpty()) << byEscape;
        EXPECT_FALSE(model().stagedPlan()) << byEscape;
        EXPECT_EQ(model().options(), (SendOptions{86400, 0, "", "", "", false})) << byEscape;
        EXPECT_EQ(screen().face(), SendView::Face::empty) << byEscape;
        EXPECT_FALSE(p.optionsForm()->toSelfToggle()->isChecked());
    }
}

// The window's paste command (Ctrl+V, which the window owns: tests/shell's whole-window
// tests press it) as the screen takes it.
TEST_F(SendViewTest, PasteCommandStagesClipboardFilesAndNothingWithoutFiles) {
    SendView& view = screen();
    const QUrl file = fileURL("pasted.txt", "x");

    // Only text on the clipboard: nothing staged, and no notice (unlike the Paste button).
    QApplication::clipboard()->setText("just text");
    view.paste();
    // There is no change to wait for, as nothing should happen. Running the queued events twice
    // gives a deferred paste its chance to show up before the checks.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(model().staged().isEmpty());
    EXPECT_FALSE(model().notice());

    // The clipboard takes ownership of the data, so it is not deleted here.
    auto* data = new QMimeData;
    // The web address must be dropped: the staged list is compared with the local file alone.
    data->setUrls({file, QUrl("https://example.test/page")});
    QApplication::clipboard()->setMimeData(data);
    view.paste();
    ASSERT_TRUE(settle([this] { return !model().staged().isEmpty(); }));
    EXPECT_EQ(model().staged(), QList<QUrl>{file});
}

// The button reads the clipboard of the fakes, not the application's one used for the paste
// command, so what it finds is set through the fakes.
TEST_F(SendViewTest, PasteButtonWithoutFilesSetsTheNotice) {
    screen().pasteButton()->click();
    EXPECT_EQ(model().notice(), "Copy files in the file manager (Ctrl+C), then paste them here.");
    fakes().clipboard->files = {fileURL("c.txt", "c")};
    screen().pasteButton()->click();
    // The button stages at once, so the list is checked without a wait, unlike after the paste
    // command.
    EXPECT_EQ(model().staged().size(), 1);
}

}  // namespace
}  // namespace fw::test
