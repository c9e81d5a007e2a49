// The running instance answering a second start: the real delegate behind the bus, the
// real executable as the second process.

#include "qt_printers.h"
#include "second_process.h"
#include "shell/app_delegate.h"
#include "shell/application_bus.h"
#include "shell/main_window.h"
#include "shell_fixture.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

namespace fw::test {
namespace {

class InstanceDelegateTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        if (!inPrivateSessionBus()) GTEST_SKIP() << "needs scripts/with-session-bus.sh";
        bus_ = std::make_unique<ApplicationBus>(app().delegate().busHandlers());
        ASSERT_TRUE(bus_->claim(QDBusConnection::sessionBus()));
    }
    void TearDown() override {
        bus_.reset();
        ShellTest::TearDown();
    }
    static bool inPrivateSessionBus() { return qEnvironmentVariable("FERRYWELL_PRIVATE_SESSION") == "1"; }
    bool windowShown() { return app().mainWindow() && app().mainWindow()->isVisible(); }

    std::unique_ptr<ApplicationBus> bus_;
};

TEST_F(InstanceDelegateTest, StartWithNothingReopensTheMainWindow) {
    EXPECT_FALSE(windowShown());
    const ProcessResult result = runFerrywell({});
    EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    EXPECT_TRUE(windowShown());
}

TEST_F(InstanceDelegateTest, StartWithFilesAndALinkStagesThemAndOpensTheTab) {
    const QUrl file = fileURL("photo.jpg", "jpeg bytes");
    const QString folder = QString::fromStdString((root() / "files").string());
    const ProcessResult result = runFerrywell({"photo.jpg", "ferrywell://devices"}, folder);
    EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    EXPECT_EQ(model().staged(), QList<QUrl>{file});
    EXPECT_EQ(model().tab(), AppTab::devices) << "the last link decides the tab";
    EXPECT_TRUE(windowShown());
}

TEST_F(InstanceDelegateTest, GetLinkSendsTheFilesAsAService) {
    fileURL("report.pdf", "pdf bytes");
    const QString folder = QString::fromStdString((root() / "files").string());
    const ProcessResult result = runFerrywell({"--get-link", "report.pdf"}, folder);
    EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    ASSERT_TRUE(waitUntil([&] { return !model().jobs().empty(); }));
    const SendJobPtr job = model().jobs().front();
    EXPECT_EQ(job->origin, SendJob::Origin::service);
    EXPECT_FALSE(job->options.toSelf);
    EXPECT_TRUE(model().staged().isEmpty()) << "sent without staging";
    EXPECT_FALSE(windowShown());
    ASSERT_TRUE(waitForEnd(job));
    EXPECT_EQ(job->state().kind, SendJob::State::Kind::done);
    EXPECT_EQ(fakes().clipboard->text, job->state().entry->url) << "the link is copied";
}

TEST_F(InstanceDelegateTest, SendToDevicesWhileSignedOutIsRefusedByTheModel) {
    fileURL("a.txt", "a");
    const QString folder = QString::fromStdString((root() / "files").string());
    const ProcessResult result = runFerrywell({"--send-to-devices", "a.txt"}, folder);
    EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    EXPECT_TRUE(model().jobs().empty());
    ASSERT_FALSE(fakes().notifications->posted.empty());
    EXPECT_EQ(fakes().notifications->posted.back().title, "Sign in to send to your devices");
    EXPECT_EQ(model().tab(), AppTab::devices);
}

}  // namespace
}  // namespace fw::test
