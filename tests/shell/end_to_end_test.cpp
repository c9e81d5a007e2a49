// The whole road of a file-manager verb under a real X server (Xvfb): the application runs
// against the local test service, `ferrywell --get-link FILE` hands the file over, the
// service receives the whole transfer, the X clipboard holds the link and the
// notification server was told "Link copied".

#include "qt_printers.h"
#include "second_process.h"
#include "support/desktop_peer.h"
#include "support/service_fixture.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace fw::test {
namespace {

// Runs the event loop until done() holds; false when it did not within the limit (a
// safety net against hanging, not a timing assertion).
bool spinUntil(const std::function<bool()>& done, int limitMs = 60000) {
    const QDeadlineTimer limit(limitMs);
    while (!done()) {
        if (limit.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

class EndToEndTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        if (!inPrivateSession()) GTEST_SKIP() << "needs scripts/with-session-bus.sh";
        for (const char* tool : {"Xvfb", "xclip"})
            if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_SKIP() << tool << " is not installed";
        notifications_ = std::make_unique<DesktopPeer>("ferrywell-fake-notification-server");
        ASSERT_TRUE(notifications_->started()) << notifications_->errorOutput().toStdString();

        // Xvfb picks a free display and writes its number to the descriptor it is given.
        xvfb_.setProgram("Xvfb");
        xvfb_.setArguments({"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
        xvfb_.start();
        ASSERT_TRUE(xvfb_.waitForStarted(10000));
        ASSERT_TRUE(spinUntil([&] { return xvfb_.canReadLine(); }, 20000)) << "Xvfb gave no display";
        display_ = ":" + QString::fromUtf8(xvfb_.readLine()).trimmed();

        environment_ = QProcessEnvironment::systemEnvironment();
        environment_.remove("QT_QPA_PLATFORM");  // the real X11 platform
        environment_.insert("DISPLAY", display_);
        environment_.insert("FERRYWELL_SERVICE_URL", QString::fromStdString(service().baseURL()));
    }
    void TearDown() override {
        if (app_.state() != QProcess::NotRunning) {
            app_.terminate();  // ends its event loop: the same path as "Quit Ferrywell"
            if (!app_.waitForFinished(15000)) app_.kill();
        }
        if (xvfb_.state() != QProcess::NotRunning) {
            xvfb_.terminate();
            xvfb_.waitForFinished(5000);
        }
        notifications_.reset();
        ServiceTest::TearDown();
    }

    static bool instanceRunning() {
        return QDBusConnection::sessionBus().interface()->isServiceRegistered("com.quorvex.ferrywell.desktop");
    }
    QJsonArray notificationCalls() {
        QDBusInterface recorder("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                "com.quorvex.ferrywell.test.NotificationRecorder");
        const QDBusReply<QString> reply = recorder.call("Calls");
        return QJsonDocument::fromJson(reply.value().toUtf8()).array();
    }
    QString clipboard() {
        QProcess xclip;
        xclip.setProcessEnvironment(environment_);
        xclip.start("xclip", {"-o", "-selection", "clipboard"});
        // xclip asks the application for the selection: keep our loop free meanwhile.
        spinUntil([&] { return xclip.state() == QProcess::NotRunning || xclip.waitForFinished(10); }, 10000);
        return QString::fromUtf8(xclip.readAllStandardOutput());
    }

    std::unique_ptr<DesktopPeer> notifications_;
    QProcess xvfb_;
    QProcess app_;
    QString display_;
    QProcessEnvironment environment_;
};

TEST_F(EndToEndTest, GetLinkUploadsCopiesTheLinkAndNotifies) {
    app_.setProcessEnvironment(environment_);
    app_.setProgram(ferrywellExecutable());
    app_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app_.start();
    ASSERT_TRUE(app_.waitForStarted(10000));
    ASSERT_TRUE(spinUntil(instanceRunning)) << "the application did not take its session name";

    QTemporaryDir folder;
    const QByteArray bytes = QByteArray("end to end ").repeated(5000);
    QFile file(folder.filePath("handover.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    const ProcessResult verb = runFerrywell({"--get-link", "handover.txt"}, folder.path(), environment_);
    ASSERT_TRUE(verb.finished);
    EXPECT_EQ(verb.exitCode, 0) << verb.standardError.toStdString();

    // The service got the whole transfer.
    std::string id;
    ASSERT_TRUE(spinUntil([&] {
        for (const auto& transfer : service().transfers())
            if (transfer.state == fw::local::TransferState::complete) id = transfer.id;
        return !id.empty();
    }));
    EXPECT_EQ(service().storedBytes(id), bytes.toStdString());

    // "Link copied" was announced, and the clipboard holds that link.
    QJsonObject announced;
    ASSERT_TRUE(spinUntil([&] {
        for (const auto& call : notificationCalls())
            if (call.toObject().value("summary").toString() == "Link copied") announced = call.toObject();
        return !announced.isEmpty();
    }));
    const QString link = clipboard();
    EXPECT_TRUE(link.contains(QString::fromStdString(id))) << link.toStdString();
    EXPECT_TRUE(announced.value("body").toString().contains(link)) << announced.value("body").toString().toStdString();
    EXPECT_EQ(app_.state(), QProcess::Running) << "no window needed, the application keeps running";
}

}  // namespace
}  // namespace fw::test
