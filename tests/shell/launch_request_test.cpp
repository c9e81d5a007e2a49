// How the executable's arguments become one request, and which windowing platform it asks
// Qt for.

#include "shell/display_platform.h"
#include "shell/launch_request.h"

#include "qt_printers.h"
#include "support/desktop_peer.h"

#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace fw {
namespace {

using Kind = LaunchRequest::Kind;

struct ParseCase {
    const char* name;
    QStringList args;
    Kind kind;
    QStringList items;
    int warnings = 0;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class LaunchRequestTest : public testing::TestWithParam<ParseCase> {};

TEST_P(LaunchRequestTest, Parses) {
    const ParseCase& c = GetParam();
    const LaunchRequest request = parseLaunchRequest(c.args, QStringLiteral("/home/u/work"));
    EXPECT_EQ(request.kind, c.kind);
    EXPECT_EQ(request.items, c.items);
    EXPECT_EQ(request.warnings.size(), c.warnings);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LaunchRequestTest,
    testing::Values(
        ParseCase{"Nothing", {}, Kind::activate, {}},
        // URLs travel exactly as written, capital letters and odd spellings included.
        ParseCase{"SchemeURLKeptRaw",
                  {"ferrywell://r/123456", "FERRYWELL://send", "ferrywell:devices"},
                  Kind::open,
                  {"ferrywell://r/123456", "FERRYWELL://send", "ferrywell:devices"}},
        ParseCase{"WebLinkKept", {"https://ferrywell.example/d/abc?x=%41"}, Kind::open,
                  {"https://ferrywell.example/d/abc?x=%41"}},
        ParseCase{"RelativePathMadeAbsolute", {"notes/a b.txt", "/tmp/x"}, Kind::open,
                  {"file:///home/u/work/notes/a%20b.txt", "file:///tmp/x"}},
        ParseCase{"DotsCleaned", {"../other/./f"}, Kind::open, {"file:///home/u/other/f"}},
        ParseCase{"FileURLKept", {"file:///tmp/a%20b"}, Kind::open, {"file:///tmp/a%20b"}},
        // What only resembles a self-test switch is no switch: the application starts.
        ParseCase{"SelfTestLookAlikesStartTheApplication",
                  {"--selftest=x", "-selftest", "--SELFTEST", "-SelfTest-Offline=/tmp"}, Kind::activate, {}, 4},
        ParseCase{"SelfTestLookAlikeBesideAFile", {"--selftest=x", "a.txt"}, Kind::open,
                  {"file:///home/u/work/a.txt"}, 1},
        // Other options are refused before anything starts.
        ParseCase{"UnknownOptionRefused", {"--bogus"}, Kind::badOption, {}},
        ParseCase{"UnknownOptionAfterFilesRefused", {"a.txt", "-x"}, Kind::badOption, {}},
        ParseCase{"ActionWithoutNameRefused", {"--action"}, Kind::badOption, {}},
        ParseCase{"HelpAmongFiles", {"a.txt", "--help"}, Kind::help, {}},
        ParseCase{"ShortHelp", {"-h"}, Kind::help, {}},
        ParseCase{"VersionBeforeAnUnknownOption", {"--version", "--bogus"}, Kind::version, {}},
        ParseCase{"HelpAfterDashDashIsAFile", {"--", "--help"}, Kind::open, {"file:///home/u/work/--help"}},
        ParseCase{"HelpAfterAVerbIsAFile", {"--get-link", "--help"}, Kind::getLink, {"file:///home/u/work/--help"}},
        ParseCase{"DashDashEndsOptions", {"--", "-file"}, Kind::open, {"file:///home/u/work/-file"}},
        ParseCase{"GetLinkFiles", {"--get-link", "a.txt", "/srv/b"}, Kind::getLink,
                  {"file:///home/u/work/a.txt", "file:///srv/b"}},
        ParseCase{"GetLinkWithoutFiles", {"--get-link"}, Kind::getLink, {}},
        ParseCase{"SendToDevicesDropsWebLinks", {"--send-to-devices", "https://x.example/a", "file:///c"},
                  Kind::sendToDevices, {"file:///c"}},
        // A file URL that names no file is left out (with a line), never an empty item.
        ParseCase{"GetLinkDropsInvalidFileURLs", {"--get-link", "file://0x%20y", "file:", "file:///d"},
                  Kind::getLink, {"file:///d"}, 2},
        // A name that starts with a colon is a plain relative name, not one of Qt's resources.
        ParseCase{"ColonNameJoinedAsText", {"--get-link", "::x", ":y/z"}, Kind::getLink,
                  {"file:///home/u/work/::x", "file:///home/u/work/:y/z"}},
        ParseCase{"ColonNameOpened", {":x"}, Kind::open, {"file:///home/u/work/:x"}},
        ParseCase{"VerbTakesDashNamesAfterDashDash", {"--get-link", "--", "--odd"}, Kind::getLink,
                  {"file:///home/u/work/--odd"}},
        ParseCase{"BusActivation", {"--gapplication-service"}, Kind::busActivation, {}}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(LaunchRequest, RefusalNamesTheOptionOnOneLine) {
    const LaunchRequest request = parseLaunchRequest({"a.txt", "--bogus", "-y"}, "/");
    EXPECT_EQ(request.kind, Kind::badOption);
    EXPECT_EQ(request.error, "ferrywell: unknown option --bogus (try --help)");
}

TEST(LaunchRequest, UsageNamesEverySwitch) {
    const QString usage = usageText();
    for (const char* option : {"--get-link", "--send-to-devices", "--action", "--gapplication-service", "--selftest",
                               "--selftest-offline", "--help", "--version", "ferrywell:"})
        EXPECT_TRUE(usage.contains(QLatin1String(option))) << option;
}

TEST(LaunchRequest, DesktopEntryAction) {
    const LaunchRequest request = parseLaunchRequest({"--action", "send-files"}, "/");
    EXPECT_EQ(request.kind, Kind::action);
    EXPECT_EQ(request.action, "send-files");
}

// Qt's switches as Qt 6.4 takes them out of argv (one dash or two; a value after the
// switch; an equals sign only where Qt reads one), nothing after "--", and the rest in
// order. Under an X server every row (but those with "--", past which Qt reads on and we
// do not) is checked against what a bare QApplication leaves.
struct SplitCase {
    const char* name;
    QStringList args;
    QStringList qt;
    QStringList own;
    QString platform = {};
    QString display = {};
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

const SplitCase splitCases[] = {
    SplitCase{"Nothing", {}, {}, {}},
    SplitCase{"OursOnly", {"--get-link", "a.txt"}, {}, {"--get-link", "a.txt"}},
    SplitCase{"BeforeAndAfterOurs",
              {"-style", "fusion", "--help", "-reverse", "ferrywell://send", "--platform", "offscreen"},
              {"-style", "fusion", "-reverse", "--platform", "offscreen"},
              {"--help", "ferrywell://send"},
              "offscreen"},
    SplitCase{"ValueTakenWhateverItSays", {"-style", "--help"}, {"-style", "--help"}, {}},
    SplitCase{"LastPlatformCounts", {"-platform", "xcb", "-platform", "offscreen:size=10x10"},
              {"-platform", "xcb", "-platform", "offscreen:size=10x10"}, {}, "offscreen:size=10x10"},
    SplitCase{"EqualsFormsQtReads",
              {"-style=fusion", "--stylesheet=a.qss", "-qmljsdebugger=port:1", "--qmljsdebugger", "port:2"},
              {"-style=fusion", "--stylesheet=a.qss", "-qmljsdebugger=port:1", "--qmljsdebugger", "port:2"},
              {}},
    SplitCase{"EqualsFormsQtIgnores", {"-platform=offscreen", "-reverse=1", "-session=s", "-display=:1", "-name=n"},
              {}, {"-platform=offscreen", "-reverse=1", "-session=s", "-display=:1", "-name=n"}},
    SplitCase{"SwitchesWithoutValues", {"-widgetcount", "--testability", "-nograb", "-dograb", "--reverse"},
              {"-widgetcount", "--testability", "-nograb", "-dograb", "--reverse"}, {}},
    SplitCase{"SwitchesWithValues",
              {"-platformpluginpath", "/p", "-platformtheme", "gtk3", "-plugin", "evdev", "-qwindowgeometry", "1x1",
               "-qwindowicon", "i", "-qwindowtitle", "t", "-session", "s", "-geometry", "1x1", "-title", "t", "-icon",
               "i", "-name", "n", "-visual", "1"},
              {"-platformpluginpath", "/p", "-platformtheme", "gtk3", "-plugin", "evdev", "-qwindowgeometry", "1x1",
               "-qwindowicon", "i", "-qwindowtitle", "t", "-session", "s", "-geometry", "1x1", "-title", "t", "-icon",
               "i", "-name", "n", "-visual", "1"},
              {}},
    // Qt goes to the last display named, with one dash or two.
    SplitCase{"LastDisplayCounts", {"-display", ":1", "a.txt", "--display", ":2"},
              {"-display", ":1", "--display", ":2"}, {"a.txt"}, {}, ":2"},
    // Qt 4's: Qt 6.4 leaves them, and with them what would have been their values.
    SplitCase{"Qt4SwitchesAreNotQts", {"-sync", "-ncols", "--version", "-cmap", "--sync", "--ncols", "3"}, {},
              {"-sync", "-ncols", "--version", "-cmap", "--sync", "--ncols", "3"}},
    // Without its value at the end: some are taken alone, the others left.
    SplitCase{"TakenWithoutTheirValueAtTheEnd", {"a.txt", "-platform"}, {"-platform"}, {"a.txt"}},
    SplitCase{"GeometryWithoutItsValue", {"a.txt", "--geometry"}, {"--geometry"}, {"a.txt"}},
    SplitCase{"TitleWithoutItsValue", {"-title"}, {"-title"}, {}},
    SplitCase{"StyleWithoutItsValue", {"a.txt", "-style"}, {}, {"a.txt", "-style"}},
    SplitCase{"DisplayWithoutItsValue", {"--display"}, {}, {"--display"}},
    SplitCase{"NameWithoutItsValue", {"-name"}, {}, {"-name"}},
    SplitCase{"SessionWithoutItsValue", {"-session"}, {}, {"-session"}},
    // A name only like a switch of Qt's is ours (and refused as an unknown option).
    SplitCase{"LookAlikes", {"-styles", "---style", "-Style", "style", "-", "-Display", ":1"}, {},
              {"-styles", "---style", "-Style", "style", "-", "-Display", ":1"}},
    SplitCase{"NothingAfterDashDash", {"-reverse", "--", "-style", "fusion"}, {"-reverse"},
              {"--", "-style", "fusion"}},
};

class QtSwitchTest : public testing::TestWithParam<SplitCase> {};

TEST_P(QtSwitchTest, TakesQtsOwn) {
    const SplitCase& c = GetParam();
    const SplitArguments split = splitQtSwitches(c.args);
    QStringList qt;
    for (const qsizetype position : split.qtPositions) qt << c.args[position];
    EXPECT_EQ(qt, c.qt);
    EXPECT_EQ(split.own, c.own);
    EXPECT_EQ(split.platform, c.platform);
    EXPECT_EQ(split.display, c.display);
}

INSTANTIATE_TEST_SUITE_P(Table, QtSwitchTest, testing::ValuesIn(splitCases),
                         [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

// Run by the shell.x11_tray test under Xvfb: the same rows through a bare QApplication on
// X11, where its X11 switches count. A display named in a row becomes the test's own, so
// that Qt can connect.
class QtSwitchX11 : public testing::TestWithParam<SplitCase> {};

TEST_P(QtSwitchX11, DISABLED_LeavesWhatABareQApplicationLeaves) {
    const SplitCase& c = GetParam();
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
    if (c.args.contains(QStringLiteral("--"))) GTEST_SKIP() << "Qt reads past \"--\"; only its own switches reach it";
    const QString display = qEnvironmentVariable("DISPLAY");
    QStringList args = c.args;
    for (qsizetype i = 1; i < args.size(); ++i)
        if (args[i - 1] == QLatin1String("-display") || args[i - 1] == QLatin1String("--display")) args[i] = display;

    QProcess bare;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    bare.setProcessEnvironment(environment);
    bare.start(test::DesktopPeer::programPath(QStringLiteral("ferrywell-test-bare-qt-arguments")), args);
    ASSERT_TRUE(bare.waitForFinished(30000)) << bare.errorString().toStdString();
    ASSERT_EQ(bare.exitCode(), 0) << bare.readAllStandardError().toStdString();
    QStringList left = QString::fromLocal8Bit(bare.readAllStandardOutput()).split(QLatin1Char('\n'));
    left.removeLast();  // after the last line's end

    QStringList own = splitQtSwitches(args).own;
    EXPECT_EQ(own, left);
}

INSTANTIATE_TEST_SUITE_P(Table, QtSwitchX11, testing::ValuesIn(splitCases),
                         [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

struct PlatformCase {
    const char* name;
    DisplayEnvironment environment;
    bool xwayland;
    bool display;
};

void PrintTo(const PlatformCase& c, std::ostream* os) { *os << c.name; }

class DisplayPlatformTest : public testing::TestWithParam<PlatformCase> {};

TEST_P(DisplayPlatformTest, Chooses) {
    const PlatformCase& c = GetParam();
    EXPECT_EQ(prefersXWayland(c.environment), c.xwayland);
    EXPECT_EQ(hasDisplay(c.environment), c.display);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DisplayPlatformTest,
    testing::Values(
        PlatformCase{"WaylandSessionWithXWayland", {"", "wayland", "wayland-0", ":0", "", ""}, true, true},
        PlatformCase{"WaylandDisplayOnly", {"", "", "wayland-0", ":1", "", ""}, true, true},
        PlatformCase{"UserChoseWayland", {"wayland", "wayland", "wayland-0", ":0", "", ""}, false, true},
        PlatformCase{"UserPassedPlatform", {"", "wayland", "wayland-0", ":0", "wayland", ""}, false, true},
        PlatformCase{"NoXWayland", {"", "wayland", "wayland-0", "", "", ""}, false, true},
        PlatformCase{"X11Session", {"", "x11", "", ":0", "", ""}, false, true},
        PlatformCase{"Headless", {"", "", "", "", "", ""}, false, false},
        PlatformCase{"Offscreen", {"offscreen", "", "", "", "", ""}, false, true},
        // Qt's documented way to choose a platform counts as much as the variable.
        PlatformCase{"HeadlessWithPlatformSwitch", {"", "", "", "", "offscreen", ""}, false, true},
        // Qt's X11 platform goes to the display of the -display switch, DISPLAY or not.
        PlatformCase{"HeadlessWithDisplaySwitch", {"", "", "", "", "", ":57"}, false, true},
        PlatformCase{"WaylandWithDisplaySwitchOnly", {"", "wayland", "wayland-0", "", "", ":57"}, true, true}),
    [](const testing::TestParamInfo<PlatformCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fw
