// The My devices screen: the prompt while signed out (and no poll), the jobs it lists,
// the inbox header, error line, empty state and rows, against the model in scripted
// states; the appear action and the drop against the local test service.

#include "screens/devices/devices_view.h"
#include "screens/devices/inbox_row.h"
#include "screens/list_empty_state.h"
#include "scripted_states.h"
#include "views/download_job_view.h"
#include "views/drop_zone.h"
#include "views/send_job_view.h"
#include "views/sign_in_sheet.h"

#include <QCheckBox>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace fw::test {
namespace {

using Kind = SendJobState::Kind;
using Origin = SendJob::Origin;

class DevicesViewTest : public ScreenTest {};

TEST_F(DevicesViewTest, SignedOutShowsOnlyThePromptAndAsksNothing) {
    DevicesView view(model());
    view.show();
    settle();
    EXPECT_TRUE(view.showsPrompt());
    EXPECT_TRUE(view.signInPrompt()->isVisible());
    EXPECT_FALSE(view.dropZone()->isVisible());
    EXPECT_EQ(requestsTo("GET", "/api/me/inbox"), 0);
    EXPECT_TRUE(model().seenInbox().isEmpty());
}

TEST_F(DevicesViewTest, AppearingSignedInMarksSeenAndPollsOnceSigningInWhileShownToo) {
    const std::string token = service().addAccount();
    local::SeedSpec spec;
    spec.name = "from-phone.jpg";
    spec.bytes = "photo";
    spec.ownerBearer = token;
    spec.toSelf = true;
    spec.device = "iPhone";
    service().seedTransfer(spec);

    DevicesView view(model());
    view.show();
    settle();
    ASSERT_TRUE(view.showsPrompt());

    // Signing in while the tab is shown is the signed-in screen appearing.
    ViewTestAccess::setToken(model(), QString::fromStdString(token));
    EXPECT_FALSE(view.showsPrompt());
    ASSERT_TRUE(waitUntil([&] { return view.inboxRows().size() == 1; }));
    EXPECT_EQ(requestsTo("GET", "/api/me/inbox"), 1);
    EXPECT_EQ(view.inboxRows()[0]->shownTitle(), "from-phone.jpg");
    EXPECT_TRUE(view.updatedText().startsWith("updated "));

    // Shown again within 3 s: marked seen at once, the poll is skipped by the model.
    view.hide();
    view.show();
    settle();
    EXPECT_EQ(model().unseenInboxCount(), 0);
    EXPECT_EQ(requestsTo("GET", "/api/me/inbox"), 1);

    // Refresh forces a poll.
    view.refreshButton()->click();
    ASSERT_TRUE(waitUntil([&] { return requestsTo("GET", "/api/me/inbox") == 2; }));
    waitForIdle();
}

TEST_F(DevicesViewTest, JobFilter) {
    struct Case {
        bool toSelf;
        Origin origin;
        Kind kind;
        bool listed;
    };
    const Case cases[] = {
        {true, Origin::window, Kind::uploading, true},   {true, Origin::window, Kind::preparing, true},
        {true, Origin::menuBar, Kind::finishing, true},  {true, Origin::window, Kind::done, false},
        {true, Origin::service, Kind::failed, false},    {true, Origin::menuBar, Kind::cancelled, false},
        {true, Origin::devices, Kind::done, true},       {true, Origin::devices, Kind::failed, true},
        {true, Origin::devices, Kind::cancelled, true},  {false, Origin::devices, Kind::uploading, false},
        {false, Origin::devices, Kind::done, false},     {false, Origin::window, Kind::uploading, false},
    };
    for (const Case& c : cases) {
        const SendJobPtr job = sendJob("a.bin", c.toSelf, c.origin, SendJobState::of(c.kind));
        EXPECT_EQ(DevicesView::listedJobs({job}).size(), c.listed ? 1u : 0u)
            << "toSelf " << c.toSelf << " origin " << static_cast<int>(c.origin) << " state "
            << static_cast<int>(c.kind);
    }

    // Five running: the three newest, in the model's order.
    std::vector<SendJobPtr> five;
    for (int i = 0; i < 5; ++i)
        five.push_back(sendJob(QString("job%1").arg(i), true, Origin::devices, SendJobState::of(Kind::uploading)));
    const std::vector<SendJobPtr> listed = DevicesView::listedJobs(five);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0], five[0]);
    EXPECT_EQ(listed[2], five[2]);
}

TEST_F(DevicesViewTest, JobsFollowTheModelInPlace) {
    signIn();
    const SendJobPtr fromHere = sendJob("here.bin", true, Origin::devices, SendJobState::of(Kind::uploading));
    const SendJobPtr fromSend = sendJob("send.bin", true, Origin::window, SendJobState::of(Kind::uploading));
    const SendJobPtr notToSelf = sendJob("link.bin", false, Origin::window, SendJobState::of(Kind::uploading));
    ViewTestAccess::setJobs(model(), {fromHere, fromSend, notToSelf});
    DevicesView view(model());
    ASSERT_EQ(view.jobViews().size(), 2u);
    SendJobView* first = view.jobViews()[0];
    EXPECT_EQ(first->job(), fromHere);
    EXPECT_TRUE(first->isCompact());

    // A progress tick changes nothing in the list.
    fromHere->setProgress(1000, 500);
    EXPECT_EQ(view.jobViews()[0], first);

    // The send from the Send screen leaves when it ends; the one from here stays.
    fromSend->setState(SendJobState::of(Kind::cancelled));
    fromHere->setState(SendJobState::failed("Network down"));
    settle();
    ASSERT_EQ(view.jobViews().size(), 1u);
    EXPECT_EQ(view.jobViews()[0], first);
}

TEST_F(DevicesViewTest, RowVariants) {
    signIn();
    TransferMeta titled = transferMeta("t1", "IMG_0001.HEIC", 1536);
    titled.title = "Holiday";
    titled.device = "iPhone";
    titled.createdAt = static_cast<double>(now().addSecs(-2 * 3600).toMSecsSinceEpoch());
    TransferMeta locked = transferMeta("t2", "secret.pdf", 2048);
    locked.hasPassword = true;
    TransferMeta plain = transferMeta("t3", "notes.txt", 100);
    plain.url = "https://ferrywell.example/d/t3-link";
    ViewTestAccess::setInbox(model(), {titled, locked, plain});
    settings().setValue(keys::downloadFolder, QString::fromStdString((root() / "Incoming").string()));

    DevicesView view(model());
    const std::vector<InboxRow*> rows = view.inboxRows();
    ASSERT_EQ(rows.size(), 3u);

    EXPECT_EQ(rows[0]->shownTitle(), "Holiday");
    EXPECT_EQ(rows[0]->captionText(), "from \u2068iPhone\u2069 · 2 KB · 2 hours ago");  // the device isolated
    // The service's clock a little ahead of ours: the file came now, not in 3 seconds.
    TransferMeta ahead = titled;
    ahead.createdAt = static_cast<double>(now().addSecs(3).toMSecsSinceEpoch());
    EXPECT_EQ(InboxRow::caption(ahead, now()), "from \u2068iPhone\u2069 · 2 KB · now");
    EXPECT_EQ(rows[1]->shownTitle(), "secret.pdf");
    EXPECT_EQ(rows[1]->captionText(), "2 KB");
    EXPECT_EQ(rows[2]->captionText(), "100 bytes");

    ASSERT_NE(rows[0]->downloadButton(), nullptr);
    EXPECT_TRUE(rows[0]->downloadButton()->isEnabled());
    EXPECT_EQ(rows[0]->downloadButton()->toolTip(), "Download to Incoming");
    ASSERT_NE(rows[1]->downloadButton(), nullptr);
    EXPECT_FALSE(rows[1]->downloadButton()->isEnabled());
    EXPECT_EQ(rows[1]->downloadButton()->toolTip(), "Password protected — use Receive");

    // The link button copies the share link, also of a protected item.
    rows[1]->linkButton()->click();
    EXPECT_EQ(fakes().clipboard->text, locked.shareURL());
    rows[2]->linkButton()->click();
    EXPECT_EQ(fakes().clipboard->text, "https://ferrywell.example/d/t3-link");

    // With a job for the item, in any state: no Download button, the job's view below.
    auto job = std::make_shared<DownloadJob>("t3", "notes.txt", 100);
    job->setState(DownloadJobState::failed("Disk full"));
    ViewTestAccess::setDownload(model(), job);
    EXPECT_EQ(rows[2]->downloadButton(), nullptr);
    ASSERT_NE(rows[2]->jobView(), nullptr);
    EXPECT_EQ(rows[2]->jobView()->job(), job);
    EXPECT_NE(rows[2]->linkButton(), nullptr);
    EXPECT_EQ(rows[0]->jobView(), nullptr);
}

// A device's name of any length: the row stays inside the list, and the caption shortens
// only the name, so the size and the age still show.
TEST_F(DevicesViewTest, ALongDevicesNameIsShortenedInsideTheCaption) {
    signIn(QString::fromStdString(service().addAccount()));
    TransferMeta item = transferMeta("t1", "photo.jpg", 1536);
    item.device = "Pixel-" + QString(300, u'x');
    item.createdAt = static_cast<double>(now().addSecs(-2 * 3600).toMSecsSinceEpoch());
    DevicesView view(model());
    view.resize(600, 500);
    view.show();
    // The poll of its appearing finds nothing; its answer must be in before the item is
    // put there, or it would take the item away again.
    ASSERT_TRUE(waitForIdle());
    settle();
    ViewTestAccess::setInbox(model(), {item});
    settle();
    ASSERT_EQ(view.inboxRows().size(), 1u);
    const InboxRow* row = view.inboxRows()[0];
    const QLabel* caption = nullptr;
    for (const QLabel* label : row->findChildren<QLabel*>())
        if (label->text().startsWith("from ")) caption = label;
    ASSERT_NE(caption, nullptr);

    EXPECT_LE(row->mapTo(&view, QPoint(row->width(), 0)).x(), view.width()) << "the row runs past the list";
    EXPECT_LE(caption->mapTo(&view, QPoint(caption->width(), 0)).x(), view.width()) << "the caption runs past";
    const QString shown = caption->text();
    EXPECT_LE(QFontMetrics(caption->font()).horizontalAdvance(shown), caption->contentsRect().width())
        << shown.toStdString();
    EXPECT_TRUE(shown.startsWith("from \u2068Pixel-x")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("x\u2069 · 2 KB · 2 hours ago")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(u'…')) << shown.toStdString();
    EXPECT_EQ(row->captionText(), InboxRow::caption(item, now())) << "the whole caption stays readable";
}

TEST_F(DevicesViewTest, RowsAreKeptByIdWhenTheInboxChanges) {
    signIn();
    ViewTestAccess::setInbox(model(), {transferMeta("a", "a.txt"), transferMeta("b", "b.txt")});
    DevicesView view(model());
    InboxRow* b = view.inboxRows()[1];
    TransferMeta renamed = transferMeta("b", "b.txt");
    renamed.title = "Renamed";
    ViewTestAccess::setInbox(model(), {renamed, transferMeta("c", "c.txt")});
    settle();
    ASSERT_EQ(view.inboxRows().size(), 2u);
    EXPECT_EQ(view.inboxRows()[0], b);
    EXPECT_EQ(b->shownTitle(), "Renamed");
    EXPECT_EQ(view.inboxRows()[1]->item().id, "c");
}

TEST_F(DevicesViewTest, HeaderErrorLineAndEmptyState) {
    signIn();
    DevicesView view(model());
    // No poll yet: no "updated" text; an empty inbox shows its empty state.
    EXPECT_EQ(view.updatedText(), "");
    EXPECT_EQ(view.errorText(), "");
    EXPECT_TRUE(view.showsEmptyState());
    EXPECT_EQ(view.emptyState()->title(), "Nothing here yet");
    EXPECT_EQ(view.emptyState()->message(), "Files you send to “My devices” from your phone or the web show up here.");

    ViewTestAccess::setInbox(model(), {transferMeta("a", "a.txt")});
    ViewTestAccess::setInboxUpdated(model(), now().addSecs(-60));
    EXPECT_EQ(view.updatedText(), "updated 1 minute ago");
    // A poll that has just ended was a moment ago, not one to come.
    ViewTestAccess::setInboxUpdated(model(), now());
    EXPECT_EQ(view.updatedText(), "updated now");
    EXPECT_FALSE(view.showsEmptyState());

    // A failed poll keeps the last list: the error line shows together with it.
    ViewTestAccess::setInboxError(model(), "The service is unreachable.");
    EXPECT_EQ(view.errorText(), "The service is unreachable.");
    EXPECT_EQ(view.inboxRows().size(), 1u);
    EXPECT_FALSE(view.showsEmptyState());
    ViewTestAccess::setInboxError(model(), std::nullopt);
    EXPECT_EQ(view.errorText(), "");
}

TEST_F(DevicesViewTest, AutoDownloadSwitchIsBoundLive) {
    signIn();
    DevicesView view(model());
    QCheckBox* toggle = view.autoDownloadSwitch();
    EXPECT_FALSE(toggle->isChecked());
    toggle->click();
    EXPECT_TRUE(settings().boolValue(keys::autoDownload));
    settings().setValue(keys::autoDownload, false);
    EXPECT_FALSE(toggle->isChecked());
}

TEST_F(DevicesViewTest, DroppedFilesGoToOwnDevicesChooseFilesStagesThem) {
    const std::string token = addSignedInAccount();
    ViewTestAccess::setToken(model(), QString::fromStdString(token));
    DevicesView view(model());
    const QUrl file = fileURL("drop.txt", "dropped bytes");

    QMimeData data;
    data.setUrls({file});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.dropZone(), &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.dropZone(), &drop);
    ASSERT_TRUE(waitUntil([&] { return !model().jobs().empty(); }));
    const SendJobPtr job = model().jobs().front();
    EXPECT_TRUE(job->options.toSelf);
    EXPECT_EQ(job->origin, Origin::devices);
    ASSERT_TRUE(waitForEnd(job));
    EXPECT_EQ(job->state().kind, Kind::done) << job->state().message.toStdString();
    // Started here, it stays listed after it finished.
    ASSERT_EQ(view.jobViews().size(), 1u);
    EXPECT_EQ(view.jobViews()[0]->job(), job);

    // "Choose Files…" stages the chosen files for the Send screen with toSelf on.
    model().setFilePicker([&](const QString&, const QString&) { return std::optional<QList<QUrl>>({file}); });
    view.chooseFilesButton()->click();
    EXPECT_EQ(model().staged(), QList<QUrl>({file}));
    EXPECT_TRUE(model().options().toSelf);
    EXPECT_EQ(model().tab(), AppTab::send);
    waitForIdle();
}

}  // namespace
}  // namespace fw::test
