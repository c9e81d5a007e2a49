/*
 * Covers the view of one sending job in its two forms, a compact row and a full card, across the
 * job's states. A test sets state and progress on a shared job object, builds a view on it and
 * compares the visible texts and button titles. Others keep a view alive while the job changes, to
 * check that it follows along and that progress leaves its widgets in place. Button clicks are
 * followed through to the job's canceller, the model's job list or the fake clipboard.
 */
#include "views/send_job_view.h"

#include "view_test.h"
#include "views/formatters.h"
#include "views/progress_line.h"
#include "views/result_card.h"

#include <QAbstractButton>

namespace fw::test {
namespace {

using Kind = SendJobState::Kind;

class SendJobViewTest : public ViewTest {
protected:
    // Built before SetUp runs, which works because sendJob is static and needs neither the fakes
    // nor the model.
    SendJobPtr job = sendJob(QStringLiteral("report.pdf"), 3145728);
    const QString size = formatByteCount(3145728);

    void SetUp() override {
        // The base class creates the temporary folders and the fakes, so it has to run first.
        ViewTest::SetUp();
        // One third of 3145728 bytes at 2048 bytes per second, which gives the 33% expected in the
        // full card.
        job->setProgress(1048576, 2048);
    }
    // A function rather than a field, because entry() reads the fake clock, which does not exist
    // until SetUp has run.
    SendJobState doneState() { return SendJobState::done(entry()); }
};

TEST_F(SendJobViewTest, CompactRowByState) {
    struct Case {
        SendJobState state;
        QStringList texts;
        QStringList buttons;
    };
    // Computed once for all cases, since changing the job's state leaves its progress numbers
    // alone.
    const QString progress = SendJobView::progressText(*job);
    // The three running states look the same in the compact row; the phase is told apart only in
    // the full card.
    const Case cases[] = {
        {SendJobState::of(Kind::preparing), {QStringLiteral("report.pdf"), progress}, {QStringLiteral("Cancel")}},
        {SendJobState::of(Kind::uploading), {QStringLiteral("report.pdf"), progress}, {QStringLiteral("Cancel")}},
        {SendJobState::of(Kind::finishing), {QStringLiteral("report.pdf"), progress}, {QStringLiteral("Cancel")}},
        {SendJobState::failed(QStringLiteral("The network connection was lost.")),
         {QStringLiteral("report.pdf"), QStringLiteral("The network connection was lost.")},
         {QStringLiteral("Retry")}},
        {SendJobState::of(Kind::cancelled), {QStringLiteral("report.pdf"), QStringLiteral("Cancelled")},
         {QStringLiteral("Clear")}},
        {doneState(), {QStringLiteral("report.pdf"), QStringLiteral("Code 123 456")}, {QStringLiteral("Copy link")}},
    };
    for (const Case& c : cases) {
        // The state is set before the view is built, so every case tests a fresh view and not a
        // change from the previous state.
        job->setState(c.state);
        SendJobView view(model(), job, true);
        // The kind is printed as a number to show which case failed.
        EXPECT_EQ(view.texts(), c.texts) << static_cast<int>(c.state.kind);
        EXPECT_EQ(view.buttonTitles(), c.buttons) << static_cast<int>(c.state.kind);
    }
}

TEST_F(SendJobViewTest, FullCardByState) {
    struct Case {
        SendJobState state;
        QStringList texts;
        QStringList buttons;
    };
    const QString bytes = formatByteCount(1048576) + QStringLiteral(" of ") + size;
    const QString rate = QStringLiteral(" · ") + formatRate(2048);
    // The remaining 2097152 bytes at 2048 bytes per second take 1024 seconds.
    const QString eta = QStringLiteral(" · ") + formatRemaining((3145728.0 - 1048576.0) / 2048) + QStringLiteral(" left");
    // While preparing or finishing, the phase text replaces the byte counts but the rate and time
    // left stay. In the failure title the file name sits between Unicode isolate marks, so a
    // right-to-left name cannot reorder the words around it.
    const Case cases[] = {
        {SendJobState::of(Kind::preparing),
         {QStringLiteral("report.pdf"), size, QStringLiteral("Preparing…") + rate + eta, QStringLiteral("33%")},
         {QStringLiteral("Cancel")}},
        {SendJobState::of(Kind::uploading), {QStringLiteral("report.pdf"), size, bytes + rate + eta, QStringLiteral("33%")},
         {QStringLiteral("Cancel")}},
        {SendJobState::of(Kind::finishing),
         {QStringLiteral("report.pdf"), size, QStringLiteral("Finishing…") + rate + eta, QStringLiteral("33%")},
         {QStringLiteral("Cancel")}},
        {SendJobState::failed(QStringLiteral("Upload failed (HTTP 500).")),
         {QStringLiteral("Couldn't send \u2068report.pdf\u2069"), QStringLiteral("Upload failed (HTTP 500).")},
         {QStringLiteral("Close"), QStringLiteral("Try Again")}},
        {SendJobState::of(Kind::cancelled), {QStringLiteral("Cancelled"), QStringLiteral("report.pdf")},
         {QStringLiteral("Close")}},
    };
    for (const Case& c : cases) {
        job->setState(c.state);
        SendJobView view(model(), job, false);
        EXPECT_EQ(view.texts(), c.texts) << static_cast<int>(c.state.kind);
        EXPECT_EQ(view.buttonTitles(), c.buttons) << static_cast<int>(c.state.kind);
    }

    // The done state is checked apart from the table because the full form embeds a result card
    // with its own buttons.
    job->setState(doneState());
    SendJobView done(model(), job, false);
    ASSERT_NE(done.resultCard(), nullptr);
    EXPECT_EQ(done.resultCard()->entry(), entry());
    // "Send More" exists only on a result card that was given an action, so finding it also shows
    // that the view passes one.
    for (const char* title : {"Copy link", "Copy code", "Share…", "Open", "Send More"})
        EXPECT_NE(done.button(QString::fromUtf8(title)), nullptr) << title;
}

TEST_F(SendJobViewTest, CancelReachesTheJobOnceInBothForms) {
    for (const bool compact : {true, false}) {
        // Each form gets its own job, as the pass ends with the job cancelled.
        auto running = sendJob(QStringLiteral("video.mov"), 1000);
        running->setState(SendJobState::of(Kind::uploading));
        int cancels = 0;
        running->setCanceller([&] { ++cancels; });
        SendJobView view(model(), running, compact);
        QAbstractButton* cancel = view.button(QStringLiteral("Cancel"));
        ASSERT_NE(cancel, nullptr);
        cancel->click();
        // The job's state has not changed yet, so the button is still there for a second click,
        // which must not call the canceller again.
        cancel->click();
        EXPECT_EQ(cancels, 1) << compact;
        // The row stays until the job says it was cancelled.
        EXPECT_NE(view.button(QStringLiteral("Cancel")), nullptr);
        // Setting the state on the job is enough for the open view to swap its buttons; the test
        // does not refresh it.
        running->setState(SendJobState::of(Kind::cancelled));
        EXPECT_EQ(view.button(QStringLiteral("Cancel")), nullptr);
        EXPECT_NE(view.button(compact ? QStringLiteral("Clear") : QStringLiteral("Close")), nullptr);
    }
}

TEST_F(SendJobViewTest, ClearAndCloseRemoveTheJobFromTheModel) {
    for (const auto& [compact, title] : {std::pair{true, "Clear"}, std::pair{false, "Close"}}) {
        job->setState(SendJobState::of(Kind::cancelled));
        // The list is filled again on each pass because the click before emptied it.
        ViewTestAccess::setJobs(model(), {job});
        SendJobView view(model(), job, compact);
        // The view is still alive when its job leaves the model, so the click handler must cope
        // with the removal.
        view.button(QString::fromUtf8(title))->click();
        EXPECT_TRUE(model().jobs().empty()) << title;
    }
    // A failed job's Close button removes it in the same way as a cancelled one's.
    job->setState(SendJobState::failed(QStringLiteral("x")));
    ViewTestAccess::setJobs(model(), {job});
    SendJobView card(model(), job, false);
    card.button(QStringLiteral("Close"))->click();
    EXPECT_TRUE(model().jobs().empty());
}

TEST_F(SendJobViewTest, CopyLinkPutsTheLinkOnTheClipboard) {
    job->setState(doneState());
    SendJobView view(model(), job, true);
    view.button(QStringLiteral("Copy link"))->click();
    EXPECT_EQ(fakes().clipboard->text, entry().url);
    EXPECT_EQ(fakes().clipboard->copies, 1);
}

TEST_F(SendJobViewTest, ProgressTicksUpdateTheRowInPlace) {
    for (const bool compact : {true, false}) {
        auto running = sendJob(QStringLiteral("big.iso"), 1 << 20);
        // The view starts in preparing so that the switch to uploading falls under the in-place
        // check as well as the ticks.
        running->setState(SendJobState::of(Kind::preparing));
        SendJobView view(model(), running, compact);
        const auto widgets = view.findChildren<QWidget*>();
        running->setState(SendJobState::of(Kind::uploading));
        // Ten ticks end at 500000 bytes, the amount the text must show afterwards.
        for (int i = 1; i <= 10; ++i) running->setProgress(i * 50000, 100000.0 * i);
        // Runs queued updates and deferred deletes first, so a rebuild that was only postponed
        // would show in the comparison.
        processEvents();
        EXPECT_EQ(view.findChildren<QWidget*>(), widgets) << compact;
        EXPECT_TRUE(view.texts().join(QLatin1Char('|')).contains(formatByteCount(500000)));
    }
}

TEST_F(SendJobViewTest, ProgressTextAndSubtitle) {
    auto empty = sendJob(QStringLiteral("e"), 0);
    // With a total of zero the fraction is 0 instead of a division by zero, while the 500 bytes
    // sent still appear in the text.
    empty->setProgress(500, 0);
    EXPECT_EQ(SendJobView::fraction(*empty), 0);
    EXPECT_EQ(SendJobView::progressText(*empty),
              QStringLiteral("0% · ") + formatByteCount(500) + QStringLiteral(" of ") + formatByteCount(0));

    auto over = sendJob(QStringLiteral("o"), 1000);
    // 1500 of 1000 bytes is capped at a fraction of 1, so the text never goes past 100%.
    over->setProgress(1500, 10);
    EXPECT_EQ(SendJobView::fraction(*over), 1);
    EXPECT_TRUE(SendJobView::progressText(*over).startsWith(QStringLiteral("100% · ")));
    EXPECT_TRUE(SendJobView::progressText(*over).endsWith(QStringLiteral(" · ") + formatRate(10)));

    auto almost = sendJob(QStringLiteral("a"), 1000);
    almost->setProgress(999, 0);
    // 99.9% is rounded down, so 100% does not appear while a byte is missing.
    EXPECT_TRUE(SendJobView::progressText(*almost).startsWith(QStringLiteral("99% · ")));
    // A rate of zero leaves the whole rate part out instead of showing "0 B/s" or the like.
    EXPECT_FALSE(SendJobView::progressText(*almost).contains(QStringLiteral("/s")));

    const QString size = formatByteCount(4096);
    EXPECT_EQ(SendJobView::subtitle(*sendJob(QStringLiteral("one"), 4096)), size);
    EXPECT_EQ(SendJobView::subtitle(*sendJob(QStringLiteral("one"), 4096, true)), size + QStringLiteral(" · to my devices"));
    // The last two arguments are the own-devices flag and the item count. More than one item makes
    // the plan a zip, which adds the file count before the destination.
    EXPECT_EQ(SendJobView::subtitle(*sendJob(QStringLiteral("many.zip"), 4096, true, 3)),
              size + QStringLiteral(" · 3 files, zipped while uploading · to my devices"));
    EXPECT_EQ(SendJobView::subtitle(*sendJob(QStringLiteral("many.zip"), 4096, false, 2)),
              size + QStringLiteral(" · 2 files, zipped while uploading"));
}

TEST_F(SendJobViewTest, CompactDoneCodeOfOtherLengthsIsShownUnchanged) {
    job->setState(SendJobState::done(entry(QStringLiteral("12345"))));
    EXPECT_TRUE(SendJobView(model(), job, true).texts().contains(QStringLiteral("Code 12345")));
    // An empty code leaves the label with its trailing space, so the row keeps its second text.
    job->setState(SendJobState::done(entry(QString())));
    EXPECT_TRUE(SendJobView(model(), job, true).texts().contains(QStringLiteral("Code ")));
}

}  // namespace
}  // namespace fw::test
