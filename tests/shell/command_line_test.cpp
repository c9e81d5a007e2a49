// The executable's own command line, run as a user runs it: --help and --version answer
// without a display, a session bus or the service; an unknown option is one line and
// status 2, and no window starts.

#include "second_process.h"

#include "service/site_links.h"

#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace fw {
namespace {

// Nothing to reach: no display, no session bus, no service.
QProcessEnvironment bareEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
    environment.insert(QStringLiteral("FERRYWELL_SERVICE_URL"), QStringLiteral("http://127.0.0.1:9"));
    return environment;
}

TEST(CommandLine, HelpAndVersionAnswerWithoutDisplayBusOrService) {
    const test::ProcessResult help = test::runFerrywell({QStringLiteral("--help")}, {}, bareEnvironment());
    ASSERT_TRUE(help.finished);
    EXPECT_EQ(help.exitCode, 0) << help.standardError.toStdString();
    EXPECT_TRUE(help.standardOutput.startsWith(QLatin1String("Usage: ferrywell"))) << help.standardOutput.toStdString();
    EXPECT_TRUE(help.standardOutput.contains(QLatin1String("--send-to-devices")));
    EXPECT_TRUE(help.standardError.isEmpty()) << help.standardError.toStdString();

    const test::ProcessResult version = test::runFerrywell({QStringLiteral("--version")}, {}, bareEnvironment());
    ASSERT_TRUE(version.finished);
    EXPECT_EQ(version.exitCode, 0) << version.standardError.toStdString();
    EXPECT_EQ(version.standardOutput, QStringLiteral("ferrywell %1\n").arg(appVersion()));
}

TEST(CommandLine, UnknownOptionIsOneLineAndStatusTwo) {
    // With a display (offscreen) the window would start if the option were let through;
    // the process ends by itself instead.
    QProcessEnvironment withDisplay = bareEnvironment();
    withDisplay.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const QProcessEnvironment& environment : {bareEnvironment(), withDisplay}) {
        const test::ProcessResult result = test::runFerrywell({QStringLiteral("--bogus")}, {}, environment);
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.standardError, QStringLiteral("ferrywell: unknown option --bogus (try --help)\n"));
        EXPECT_TRUE(result.standardOutput.isEmpty());
    }
}

TEST(CommandLine, QtsOwnSwitchesAreNoUnknownOptions) {
    QProcessEnvironment environment = bareEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":99"));  // none there: Qt is told otherwise
    const test::ProcessResult result = test::runFerrywell(
        {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-reverse"), QStringLiteral("--bogus")},
        {}, environment);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.standardError, QStringLiteral("ferrywell: unknown option --bogus (try --help)\n"));
}

}  // namespace
}  // namespace fw
