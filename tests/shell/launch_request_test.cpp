// How the executable's arguments become one request, and which windowing platform it asks
// Qt for.

#include "shell/display_platform.h"
#include "shell/launch_request.h"

#include "qt_printers.h"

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
// order.
struct SplitCase {
    const char* name;
    QStringList args;
    QStringList qt;
    QStringList own;
    QString platform = {};
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class QtSwitchTest : public testing::TestWithParam<SplitCase> {};

TEST_P(QtSwitchTest, TakesQtsOwn) {
    const SplitCase& c = GetParam();
    const SplitArguments split = splitQtSwitches(c.args);
    QStringList qt;
    for (const qsizetype position : split.qtPositions) qt << c.args[position];
    EXPECT_EQ(qt, c.qt);
    EXPECT_EQ(split.own, c.own);
    EXPECT_EQ(split.platform, c.platform);
}

INSTANTIATE_TEST_SUITE_P(
    Table, QtSwitchTest,
    testing::Values(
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
        SplitCase{"EqualsFormsQtIgnores", {"-platform=offscreen", "-reverse=1", "-session=s"}, {},
                  {"-platform=offscreen", "-reverse=1", "-session=s"}},
        SplitCase{"SwitchesWithoutValues", {"-widgetcount", "--testability", "-nograb", "-dograb", "-sync", "-cmap"},
                  {"-widgetcount", "--testability", "-nograb", "-dograb", "-sync", "-cmap"}, {}},
        SplitCase{"SwitchesWithValues",
                  {"-platformpluginpath", "/p", "-platformtheme", "gtk3", "-plugin", "evdev", "-qwindowgeometry",
                   "1x1", "-qwindowicon", "i", "-qwindowtitle", "t", "-session", "s", "-display", ":1", "-geometry",
                   "1x1", "-title", "t", "-icon", "i", "-name", "n", "-visual", "1", "-ncols", "3"},
                  {"-platformpluginpath", "/p", "-platformtheme", "gtk3", "-plugin", "evdev", "-qwindowgeometry",
                   "1x1", "-qwindowicon", "i", "-qwindowtitle", "t", "-session", "s", "-display", ":1", "-geometry",
                   "1x1", "-title", "t", "-icon", "i", "-name", "n", "-visual", "1", "-ncols", "3"},
                  {}},
        SplitCase{"SwitchWithoutItsValueAtTheEnd", {"a.txt", "-platform"}, {"-platform"}, {"a.txt"}},
        // A name only like a switch of Qt's is ours (and refused as an unknown option).
        SplitCase{"LookAlikes", {"-styles", "---style", "-Style", "style", "-"}, {},
                  {"-styles", "---style", "-Style", "style", "-"}},
        SplitCase{"NothingAfterDashDash", {"-reverse", "--", "-style", "fusion"}, {"-reverse"},
                  {"--", "-style", "fusion"}}),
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
        PlatformCase{"WaylandSessionWithXWayland", {"", "wayland", "wayland-0", ":0", ""}, true, true},
        PlatformCase{"WaylandDisplayOnly", {"", "", "wayland-0", ":1", ""}, true, true},
        PlatformCase{"UserChoseWayland", {"wayland", "wayland", "wayland-0", ":0", ""}, false, true},
        PlatformCase{"UserPassedPlatform", {"", "wayland", "wayland-0", ":0", "wayland"}, false, true},
        PlatformCase{"NoXWayland", {"", "wayland", "wayland-0", "", ""}, false, true},
        PlatformCase{"X11Session", {"", "x11", "", ":0", ""}, false, true},
        PlatformCase{"Headless", {"", "", "", "", ""}, false, false},
        PlatformCase{"Offscreen", {"offscreen", "", "", "", ""}, false, true},
        // Qt's documented way to choose a platform counts as much as the variable.
        PlatformCase{"HeadlessWithPlatformSwitch", {"", "", "", "", "offscreen"}, false, true}),
    [](const testing::TestParamInfo<PlatformCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fw
