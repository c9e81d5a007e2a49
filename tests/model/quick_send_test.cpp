// Sends without staging: refusals as notifications and notices, and the job they start.
#include "account_support.h"
#include "text/isolated_text.h"

namespace fw::test {
namespace {

// Drives sendNow and quickSend, which turn a list of URLs straight into a job or a refusal with no
// staging step between. The tests hand over files, call settle() and only then read the outcome: a
// refusal appears as a posted notification, a started send as an entry in the model's job list.
// Posted notifications pile up in a fake for the length of a test, so a test that provokes a
// second refusal empties the list first.
class QuickSendTest : public AccountModelTest {};

TEST_F(QuickSendTest, ToOwnDevicesSignedOutAsksToSignIn) {
    int opened = 0;
    model().setOpenWindowAction([&] { ++opened; });
    model().sendNow({fileURL("a.txt", "abc")}, true, SendJob::Origin::service);
    settle();
    ASSERT_EQ(fakes().notifications->posted.size(), 1u);
    EXPECT_EQ(fakes().notifications->posted[0].title, "Sign in to send to your devices");
    EXPECT_EQ(fakes().notifications->posted[0].body, "Open Ferrywell and sign in, then try again.");
    // A refused send created no transfer, so the notification has none to point to.
    EXPECT_FALSE(fakes().notifications->posted[0].transferID);
    EXPECT_EQ(model().tab(), AppTab::devices);
    // The refusal selects the devices tab and runs the open-window action once; a repeated call
    // would make this 2.
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(model().jobs().empty());
}

TEST_F(QuickSendTest, AGetLinkSignedOutSendsAnonymously) {
    model().sendNow({fileURL("a.txt", "abc")}, false, SendJob::Origin::service);
    settle();
    ASSERT_EQ(model().jobs().size(), 1u);
    const SendJobPtr job = model().jobs().front();
    ASSERT_TRUE(waitForEnd(job));
    EXPECT_EQ(job->state().kind, SendJob::State::Kind::done);
    EXPECT_FALSE(job->options.toSelf);
    const auto created = service().requestsMatching("POST", "/api/transfers");
    ASSERT_EQ(created.size(), 1u);
    // With nobody signed in, the create request has to go out without credentials.
    EXPECT_FALSE(created[0].hasHeader("Authorization"));
    for (const PostedNotification& n : fakes().notifications->posted)
        EXPECT_NE(n.title, "Sign in to send to your devices");
    EXPECT_EQ(model().tab(), AppTab::send) << "no window is brought forward";
}

TEST_F(QuickSendTest, RefusalsAreNotifiedAndShown) {
    // A folder without files cannot be planned.
    files().folder("files/empty");
    model().sendNow({QUrl::fromLocalFile(QString::fromStdString((root() / "files/empty").string()))}, false,
                    SendJob::Origin::menuBar);
    settle();
    ASSERT_EQ(fakes().notifications->posted.size(), 1u);
    EXPECT_EQ(fakes().notifications->posted[0].title, "Couldn't send");
    EXPECT_FALSE(fakes().notifications->posted[0].body.isEmpty());
    EXPECT_EQ(model().notice(), fakes().notifications->posted[0].body);

    // Over the account's limit.
    fw::local::AccountSpec small;
    // Ten bytes per transfer and a single expiry of 3600, so the 20-byte big.bin below is over the
    // limit.
    small.limits = {10, {3600}};
    addSignedInAccount(small);
    AppModel& m = restartModel();
    m.refreshMe();
    settle();
    // The first refusal left its notification here; without clearing, the size check below would
    // count that one too.
    fakes().notifications->posted.clear();
    m.quickSend({fileURL("big.bin", std::string(20, 'x'))}, false, SendJob::Origin::menuBar);
    settle();
    ASSERT_EQ(fakes().notifications->posted.size(), 1u);
    EXPECT_EQ(fakes().notifications->posted[0].title, "Couldn't send " + isolated("big.bin"));
    // The same file is planned again to obtain the expected text, so the wording itself is left to
    // limitMessage().
    const SendPlan plan = SendPlan::build({root() / "files/big.bin"});
    EXPECT_EQ(fakes().notifications->posted[0].body, m.limitMessage(plan, false).value());
    EXPECT_EQ(m.notice(), m.limitMessage(plan, false));
    EXPECT_TRUE(m.jobs().empty());
}

TEST_F(QuickSendTest, StartsAJobWithDefaultOptionsAndLeavesTheSendScreenAlone) {
    addSignedInAccount();
    AppModel& m = model();
    m.refreshMe();
    settle();
    // The quick job must take its expiry from this saved setting.
    settings().setValue(keys::defaultExpiry, 86400);
    m.stage({fileURL("staged.txt", "staged")}, std::nullopt);
    settle();
    SendOptions chosen = m.options();
    // Password and title belong to the send screen. They are set so that a leak into the quick
    // job, or a reset of the screen's options, would show.
    chosen.password = "pw";
    chosen.title = "Mine";
    m.setOptions(chosen);
    const auto focused = m.focusedJobID();

    m.sendNow({fileURL("quick.txt", "quick bytes")}, true, SendJob::Origin::devices);
    settle();
    ASSERT_EQ(m.jobs().size(), 1u);
    const SendJobPtr job = m.jobs().front();
    ASSERT_TRUE(waitForEnd(job));
    EXPECT_EQ(job->state().kind, SendJob::State::Kind::done);
    EXPECT_EQ(job->origin, SendJob::Origin::devices);
    EXPECT_EQ(job->options.expiresIn, 86400);
    EXPECT_TRUE(job->options.toSelf);
    EXPECT_TRUE(job->options.password.isEmpty());
    EXPECT_TRUE(job->options.title.isEmpty());
    EXPECT_EQ(job->options.maxDownloads, 0);
    EXPECT_EQ(m.staged().size(), 1);
    EXPECT_EQ(m.options(), chosen);
    EXPECT_EQ(m.focusedJobID(), focused);
    EXPECT_FALSE(m.notice());
}

}  // namespace
}  // namespace fw::test
