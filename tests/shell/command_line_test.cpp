// The executable's own command line, run as a user runs it: --help and --version answer
// without a display, a session bus or the service; an unknown option is one line and
// status 2, and no window starts. Qt's own switches, before or after ours, change none of
// that, with a display or without one.

#include "qt_printers.h"
#include "second_process.h"

#include "service/site_links.h"
#include "shell/launch_request.h"
#include "shell/application_bus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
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

// The cases below run on the test's private session bus, where a start that went on past
// its answer could claim the instance's name.
struct EarlyAnswerCase {
    const char* name;
    QStringList args;
    int status;
    enum class Output { usage, version, none } output;
    QString standardError;
};

void PrintTo(const EarlyAnswerCase& c, std::ostream* os) { *os << c.name; }

class EarlyAnswerTest : public testing::TestWithParam<std::tuple<EarlyAnswerCase, bool>> {};

TEST_P(EarlyAnswerTest, AnswersBeforeClaimingTheInstance) {
    const auto& [c, display] = GetParam();
    if (qEnvironmentVariable("FERRYWELL_PRIVATE_SESSION") != QLatin1String("1"))
        GTEST_SKIP() << "needs scripts/with-session-bus.sh";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(QLatin1String(name));
    if (display) environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("FERRYWELL_SERVICE_URL"), QStringLiteral("http://127.0.0.1:9"));

    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    ASSERT_FALSE(bus.interface()->isServiceRegistered(QLatin1String(kBusName)).value());
    QDBusServiceWatcher watcher(QLatin1String(kBusName), bus, QDBusServiceWatcher::WatchForRegistration);
    bool claimed = false;
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceRegistered, [&] { claimed = true; });

    // A start that claims the name has gone past its answer: it is ended at once.
    const test::ProcessResult result = test::runFerrywell(c.args, {}, environment, [&] { return claimed; });
    EXPECT_FALSE(claimed) << "the start claimed the session's name";
    ASSERT_TRUE(result.finished) << result.standardError.toStdString();
    EXPECT_EQ(result.exitCode, c.status) << result.standardError.toStdString();
    EXPECT_EQ(result.standardError, c.standardError);
    switch (c.output) {
    case EarlyAnswerCase::Output::usage: EXPECT_EQ(result.standardOutput, usageText()); break;
    case EarlyAnswerCase::Output::version:
        EXPECT_EQ(result.standardOutput, QStringLiteral("ferrywell %1\n").arg(appVersion()));
        break;
    case EarlyAnswerCase::Output::none: EXPECT_EQ(result.standardOutput, QString()); break;
    }
    EXPECT_FALSE(bus.interface()->isServiceRegistered(QLatin1String(kBusName)).value());
}

using Output = EarlyAnswerCase::Output;
const QString unknownBogus = QStringLiteral("ferrywell: unknown option --bogus (try --help)\n");

INSTANTIATE_TEST_SUITE_P(
    Table, EarlyAnswerTest,
    testing::Combine(
        testing::Values(
            EarlyAnswerCase{"Help", {"--help"}, 0, Output::usage, {}},
            EarlyAnswerCase{"StyleThenHelp", {"-style", "fusion", "--help"}, 0, Output::usage, {}},
            EarlyAnswerCase{"HelpThenStyle", {"--help", "-style", "fusion"}, 0, Output::usage, {}},
            EarlyAnswerCase{"PlatformThenVersion", {"-platform", "offscreen", "--version"}, 0, Output::version, {}},
            EarlyAnswerCase{"VersionAmongSwitches", {"-reverse", "--version", "--platform", "offscreen"}, 0,
                            Output::version, {}},
            EarlyAnswerCase{"AttachedValuesAndShortHelp",
                            {"-stylesheet=none.qss", "-qwindowtitle", "x", "--qmljsdebugger=port:1", "-h"}, 0,
                            Output::usage, {}},
            EarlyAnswerCase{"X11SwitchesThenVersion", {"-display", ":99", "-name", "n", "-nograb", "--version"}, 0,
                            Output::version, {}},
            EarlyAnswerCase{"StyleThenUnknown", {"-style", "fusion", "--bogus"}, 2, Output::none, unknownBogus},
            EarlyAnswerCase{"UnknownThenPlatform", {"--bogus", "-platform", "offscreen"}, 2, Output::none,
                            unknownBogus},
            // Qt 4's switches are not Qt 6.4's: Qt leaves them, and so they are unknown options,
            // and take nothing after them.
            EarlyAnswerCase{"Qt4SyncThenVersion", {"-sync", "--version"}, 2, Output::none,
                            QStringLiteral("ferrywell: unknown option -sync (try --help)\n")},
            EarlyAnswerCase{"Qt4NcolsThenVersion", {"-ncols", "--version"}, 2, Output::none,
                            QStringLiteral("ferrywell: unknown option -ncols (try --help)\n")},
            EarlyAnswerCase{"Qt4NcolsThenFile", {"-ncols", "report.pdf"}, 2, Output::none,
                            QStringLiteral("ferrywell: unknown option -ncols (try --help)\n")},
            EarlyAnswerCase{"Qt4CmapThenHelp", {"--cmap", "--help"}, 2, Output::none,
                            QStringLiteral("ferrywell: unknown option --cmap (try --help)\n")},
            // Left by Qt without its value, as Qt leaves it.
            EarlyAnswerCase{"StyleWithoutItsValue", {"-style"}, 2, Output::none,
                            QStringLiteral("ferrywell: unknown option -style (try --help)\n")},
            // Qt takes no value after an equals sign here: no switch of Qt's, so no switch at all.
            EarlyAnswerCase{"PlatformWithEqualsSign", {"-platform=offscreen", "--help"}, 2, Output::none,
                            QStringLiteral("ferrywell: unknown option -platform=offscreen (try --help)\n")}),
        testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<EarlyAnswerCase, bool>>& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "WithDisplay" : "WithoutDisplay");
    });

// Run by the shell.x11_tray test under Xvfb: Qt's "-display" switch names the display
// also when DISPLAY is not set, and the start goes on to its window as with DISPLAY.
TEST(CommandLineX11, DISABLED_TheDisplaySwitchIsADisplay) {
    const QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty()) GTEST_SKIP() << "needs an X display";
    if (qEnvironmentVariable("FERRYWELL_PRIVATE_SESSION") != QLatin1String("1"))
        GTEST_SKIP() << "needs scripts/with-session-bus.sh";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("FERRYWELL_SERVICE_URL"), QStringLiteral("http://127.0.0.1:9"));

    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    QDBusServiceWatcher watcher(QLatin1String(kBusName), bus, QDBusServiceWatcher::WatchForRegistration);
    bool claimed = false;
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceRegistered, [&] { claimed = true; });

    // Claiming the session's name comes after Qt connected: the start has its display.
    const test::ProcessResult result =
        test::runFerrywell({QStringLiteral("-display"), display}, {}, environment, [&] { return claimed; });
    EXPECT_TRUE(claimed) << "the start found no display: " << result.standardError.toStdString();
    EXPECT_FALSE(result.standardError.contains(QLatin1String("no display"))) << result.standardError.toStdString();
}

}  // namespace
}  // namespace fw
