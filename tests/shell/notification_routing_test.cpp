// Answers to our notifications, from the recording notification server through the real
// platform layer to the model: "Download" on an inbox notification downloads the item
// without a window; a tap on it opens My devices; a tap on any other brings the window
// forward as it was; closing one does nothing.

#include "platform/desktop_notifications.h"
#include "shell/app_delegate.h"
#include "shell/main_window.h"
#include "shell_fixture.h"
#include "support/desktop_peer.h"

#include <QDBusInterface>
#include <QDBusReply>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace fw::test {
namespace {

class NotificationRoutingTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        // GTEST_SKIP returns from here and keeps the test body from running, but TearDown still
        // runs, so the four members may be null there.
        if (!inPrivateSession()) GTEST_SKIP() << "needs scripts/with-session-bus.sh";
        server_ = std::make_unique<DesktopPeer>("ferrywell-fake-notification-server");
        ASSERT_TRUE(server_->started()) << server_->errorOutput().toStdString();
        Platform platform = fakes().platform();
        notifications_ = std::make_shared<DesktopNotifications>(fakes().settings);
        // Only notifications is swapped for the real D-Bus layer; the rest of the platform stays
        // as the fakes provide it.
        platform.notifications = notifications_;
        model_ = std::make_unique<AppModel>(platform);
        app_ = std::make_unique<FerrywellApp>(*model_);
        app_->delegate().applicationWillFinishLaunching();
    }
    void TearDown() override {
        // Reverse order of construction: the app was built on a reference to the model, and the
        // model on a platform sharing the notifications, so each goes before what it uses.
        app_.reset();
        model_.reset();
        notifications_.reset();
        server_.reset();
        ModelTest::TearDown();
    }

    // Posts through the platform layer and returns the server's id.
    uint post(const std::optional<QString>& transferID, bool inbox) {
        // The spy is in place before the post. Its wait counts only signals that arrive while it
        // runs, so delivered has to come through the event loop, not from inside post().
        QSignalSpy delivered(notifications_.get(), &DesktopNotifications::delivered);
        notifications_->post(QStringLiteral("Title"), QStringLiteral("Body"), transferID, inbox);
        // Zero stands for "not delivered within ten seconds"; callers assert against it before
        // they use the id.
        if (!delivered.wait(10000)) return 0;
        return delivered.front().front().toUInt();
    }
    // What a user does on the server's side: an action, or closing (reason 2).
    void invoke(uint id, const QString& key) {
        // Same service and path as the desktop's notification service, but the test's own
        // interface, through which the server is told to play the user.
        QDBusInterface recorder("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                "com.quorvex.ferrywell.test.NotificationRecorder");
        QSignalSpy responded(notifications_.get(), &Notifications::responded);
        if (key == "close") recorder.call("Close", id, uint(2));
        else recorder.call("InvokeAction", id, key);
        // The result goes unchecked: if no response arrives, this returns after ten seconds and
        // the caller's expectations decide.
        responded.wait(10000);
    }
    // A main window that does not exist yet counts as not shown.
    bool windowShown() const { return app_->mainWindow() && app_->mainWindow()->isVisible(); }

    std::unique_ptr<DesktopPeer> server_;
    std::shared_ptr<DesktopNotifications> notifications_;
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<FerrywellApp> app_;
};

TEST_F(NotificationRoutingTest, DownloadOnAnInboxItemDownloadsItWithoutAWindow) {
    fw::local::SeedSpec spec;
    spec.name = "inbox.txt";
    spec.bytes = "hello";
    const fw::local::SeededTransfer seeded = service().seedTransfer(spec);
    TransferMeta meta;
    meta.id = QString::fromStdString(seeded.id);
    meta.name = QStringLiteral("inbox.txt");
    meta.size = 5;
    ViewTestAccess::setInbox(*model_, {meta});
    // Starting from history makes a switch to another tab visible in the check below.
    model_->setTab(AppTab::history);

    const uint id = post(meta.id, true);
    ASSERT_NE(id, 0u);
    invoke(id, "FW_DOWNLOAD");
    EXPECT_NE(model_->download(meta.id), nullptr) << "the item's download started";
    EXPECT_FALSE(windowShown());
    EXPECT_EQ(model_->tab(), AppTab::history);
    // Lets the transfer finish before TearDown destroys the model.
    ASSERT_TRUE(waitUntil([&] { return !model_->download(meta.id)->state().isRunning(); }));
}

TEST_F(NotificationRoutingTest, TapsOpenTheWindow) {
    struct Case {
        const char* name;
        std::optional<QString> transferID;
        const char* key;
        std::optional<AppTab> tab;  // after the answer; history = left as it was
    };
    const Case cases[] = {
        {"tap on an inbox item", QStringLiteral("t-1"), "default", AppTab::devices},
        {"tap without an item", std::nullopt, "default", AppTab::history},
        {"Download without an item", std::nullopt, "FW_DOWNLOAD", AppTab::history},
    };
    for (const Case& c : cases) {
        // The cases share one app, so the window an earlier case opened is closed first; otherwise
        // windowShown() would hold without any answer.
        if (app_->mainWindow()) app_->mainWindow()->close();
        model_->setTab(AppTab::history);
        // The inbox flag follows the item: true for "t-1", false for the two cases without one,
        // where even FW_DOWNLOAD has nothing to fetch and just shows the window.
        const uint id = post(c.transferID, c.transferID.has_value());
        ASSERT_NE(id, 0u) << c.name;
        invoke(id, QString::fromLatin1(c.key));
        EXPECT_TRUE(windowShown()) << c.name;
        EXPECT_EQ(model_->tab(), c.tab) << c.name;
    }
}

TEST_F(NotificationRoutingTest, ClosingANotificationDoesNothing) {
    model_->setTab(AppTab::history);
    const uint id = post(QStringLiteral("t-2"), true);
    ASSERT_NE(id, 0u);
    invoke(id, "close");
    EXPECT_FALSE(windowShown());
    EXPECT_EQ(model_->tab(), AppTab::history);
    // A lookup by the posted id finds nothing, so closing did not count as a download.
    EXPECT_EQ(model_->download(QStringLiteral("t-2")), nullptr);
}

}  // namespace
}  // namespace fw::test
