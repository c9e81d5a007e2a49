// The running instance answering a second start: the real delegate behind the bus, the
// real executable as the second process.

#include "qt_printers.h"
#include "second_process.h"
#include "screens/files_and_folders_dialog.h"
#include "shell/app_delegate.h"
#include "shell/application_bus.h"
#include "shell/main_window.h"
#include "shell_fixture.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QTimer>

#include <gtest/gtest.h>

namespace fw::test {
namespace {

// Tests what a running instance does when it is asked for something over D-Bus. SetUp claims the
// application's place on the session bus with the real delegate's handlers; most tests then run
// the executable as a second process, check its exit code and wait for the effect on the model,
// window or fakes. The last test calls the bus directly to control when each request is sent. The
// exit code says only that the second process finished well, so outcomes are read from this
// process.
class InstanceDelegateTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // The claim is made on the session bus itself, so without a private one the tests could
        // meet an instance running on the desktop.
        if (!inPrivateSessionBus()) GTEST_SKIP() << "needs scripts/with-session-bus.sh";
        bus_ = std::make_unique<ApplicationBus>(app().delegate().busHandlers());
        ASSERT_TRUE(bus_->claim(QDBusConnection::sessionBus()));
    }
    void TearDown() override {
        // The bus goes first because its handlers come from the delegate of the app that the base
        // fixture manages. After a skip the pointer is still null and reset does nothing.
        bus_.reset();
        ShellTest::TearDown();
    }
    static bool inPrivateSessionBus() { return qEnvironmentVariable("FERRYWELL_PRIVATE_SESSION") == "1"; }
    // The window pointer can be null before anything has opened the window, so it is tested first.
    bool windowShown() { return app().mainWindow() && app().mainWindow()->isVisible(); }

    std::unique_ptr<ApplicationBus> bus_;
};

TEST_F(InstanceDelegateTest, StartWithNothingReopensTheMainWindow) {
    EXPECT_FALSE(windowShown());
    const ProcessResult result = runFerrywell({});
    EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    EXPECT_TRUE(waitUntil([&] { return windowShown(); }));
}

TEST_F(InstanceDelegateTest, StartWithFilesAndALinkStagesThemAndOpensTheTab) {
    const QUrl file = fileURL("photo.jpg", "jpeg bytes");
    const QString folder = QString::fromStdString((root() / "files").string());
    // The file is given by its bare name with its folder as the second argument, so the staged URL
    // matches only if the name is resolved against that folder.
    const ProcessResult result = runFerrywell({"photo.jpg", "ferrywell://devices"}, folder);
    EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    ASSERT_TRUE(waitUntil([&] { return !model().staged().isEmpty(); }));
    EXPECT_EQ(model().staged(), QList<QUrl>{file});
    EXPECT_EQ(model().tab(), AppTab::devices) << "the last link decides the tab";
    EXPECT_TRUE(windowShown());
}

TEST_F(InstanceDelegateTest, GetLinkSendsTheFilesAsAService) {
    fileURL("report.pdf", "pdf bytes");
    const QString folder = QString::fromStdString((root() / "files").string());
    const ProcessResult result = runFerrywell({"--get-link", "report.pdf"}, folder);
    EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    // Fatal on timeout, because front() on an empty list would be undefined.
    ASSERT_TRUE(waitUntil([&] { return !model().jobs().empty(); }));
    const SendJobPtr job = model().jobs().front();
    EXPECT_EQ(job->origin, SendJob::Origin::service);
    EXPECT_FALSE(job->options.toSelf);
    EXPECT_TRUE(model().staged().isEmpty()) << "sent without staging";
    EXPECT_FALSE(windowShown());
    // The link is read through state().entry below, so the job must have ended first.
    ASSERT_TRUE(waitForEnd(job));
    EXPECT_EQ(job->state().kind, SendJob::State::Kind::done);
    EXPECT_EQ(fakes().clipboard->text, job->state().entry->url) << "the link is copied";
}

TEST_F(InstanceDelegateTest, SendToDevicesWhileSignedOutIsRefusedByTheModel) {
    fileURL("a.txt", "a");
    const QString folder = QString::fromStdString((root() / "files").string());
    const ProcessResult result = runFerrywell({"--send-to-devices", "a.txt"}, folder);
    // A refusal still gives exit code 0; the user learns of it from the notification.
    EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    ASSERT_TRUE(waitUntil([&] { return !fakes().notifications->posted.empty(); }));
    EXPECT_TRUE(model().jobs().empty());
    EXPECT_EQ(fakes().notifications->posted.back().title, "Sign in to send to your devices");
    EXPECT_EQ(model().tab(), AppTab::devices);
}

int visibleFilesAndFoldersDialogs() {
    int count = 0;
    // Hidden dialogs are not counted, since a closed one can stay among the top-level widgets
    // until it is destroyed.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<FilesAndFoldersDialog*>(widget) && widget->isVisible()) ++count;
    return count;
}

void closeFilesAndFoldersDialogs() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<FilesAndFoldersDialog*>(widget); dialog && dialog->isVisible())
            dialog->reject();
}

// "Send Files…" asked for twice from the desktop: both callers have their answer at once
// (the dialog runs after it, from the event loop), and the second request brings the open
// dialog forward instead of stacking another. The dialog is modal, so the steps after the
// first answer run inside its loop.
TEST_F(InstanceDelegateTest, SendFilesTwiceAnswersBothAndKeepsOneDialog) {
    // A connection under its own name is separate from the shared sessionBus() one that the
    // fixture claimed, so the calls arrive as from another client.
    QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "send-files-client");
    ASSERT_TRUE(client.isConnected());
    const auto sendFiles = [&] {
        QDBusMessage message =
            QDBusMessage::createMethodCall(kBusName, kBusPath, kApplicationInterface, "ActivateAction");
        // ActivateAction takes the action name, a list of parameters and a map of platform data;
        // the last two are empty here.
        message << QString(actions::sendFiles) << QVariant::fromValue(QVariantList()) << QVariantMap();
        // Well within the bus's default 25 s: an answer that waits for the dialog is a failure.
        return std::make_unique<QDBusPendingCallWatcher>(client.asyncCall(message, 5000));
    };
    std::vector<QString> errors;  // one per answer, empty when it succeeded
    // -1 means not measured yet, which keeps it apart from a real count of 0.
    int dialogsAtFirstAnswer = -1;
    int dialogsAfterBoth = -1;
    std::unique_ptr<QDBusPendingCallWatcher> second;
    const std::unique_ptr<QDBusPendingCallWatcher> first = sendFiles();
    // Connecting after the call misses nothing, as the answer is delivered from the event loop,
    // which has not run yet. The lambdas capture locals by reference, so those must outlive the
    // wait below.
    QObject::connect(first.get(), &QDBusPendingCallWatcher::finished, [&] {
        errors.push_back(first->error().message());
        dialogsAtFirstAnswer = visibleFilesAndFoldersDialogs();
        second = sendFiles();
        QObject::connect(second.get(), &QDBusPendingCallWatcher::finished, [&] {
            errors.push_back(second->error().message());
            // Counting in a later turn of the event loop, not in the answer's own handler, gives a
            // wrongly stacked second dialog the chance to appear.
            QTimer::singleShot(0, [&] {
                dialogsAfterBoth = visibleFilesAndFoldersDialogs();
                closeFilesAndFoldersDialogs();
            });
        });
    });
    // Both conditions are needed: before the first answer no dialog is visible either, so a count
    // of 0 alone could end the wait at once.
    ASSERT_TRUE(waitUntil([&] { return dialogsAfterBoth >= 0 && visibleFilesAndFoldersDialogs() == 0; }));
    // A call that timed out or failed would leave its message here, so two empty strings mean two
    // successful answers.
    EXPECT_EQ(errors, (std::vector<QString>{QString(), QString()}));
    EXPECT_EQ(dialogsAtFirstAnswer, 1);
    EXPECT_EQ(dialogsAfterBoth, 1);
    EXPECT_EQ(model().tab(), AppTab::send);
    EXPECT_TRUE(model().staged().isEmpty()) << "the dialog was cancelled";
}

}  // namespace
}  // namespace fw::test
