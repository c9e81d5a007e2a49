// What a screen reader is told over the accessibility bus (AT-SPI), read with pyatspi, the
// library the Orca screen reader is written with: run by the ctest test
// shell.x11_accessibility on an Xvfb display, in a session whose bus starts at-spi2-core's
// accessibility bus when the application asks for it.

#include "screens/history/history_view.h"
#include "screens/send/send_view.h"
#include "screens/settings/settings_view.h"
#include "screens/send/staged_list.h"
#include "screens/send/staging_panel.h"
#include "shell/tray/tray_panel.h"
#include "whole_window_fixture.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace fw::test {
namespace {

constexpr int kBound = 20000;  // generous: the test only waits for answers

// The windows of the application named "Ferrywell" and its controls of these names, one
// line each: role, name, and "checked" when checked. Our event loop serves the questions
// while the reader asks them.
const char* const kReader = R"(
import sys, pyatspi
names = set(sys.argv[1:])
def walk(node, depth):
    for child in node:
        if child is None:
            continue
        states = child.getState()
        if depth == 0 or child.name in names:
            line = [child.getRoleName(), child.name]
            if states.contains(pyatspi.STATE_CHECKED):
                line.append('checked')
            print('\t'.join(line))
        if depth < 40 and states.contains(pyatspi.STATE_SHOWING):
            walk(child, depth + 1)
for app in pyatspi.Registry.getDesktop(0):
    if app is not None and app.name == 'Ferrywell':
        walk(app, 0)
)";

class AccessibilityBusX11 : public WholeWindowFixture {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
        if (QProcess::execute(QStringLiteral("/usr/bin/python3"), {"-c", "import pyatspi"}) != 0)
            GTEST_SKIP() << "pyatspi (Debian python3-pyatspi) is not installed";
        WholeWindowFixture::SetUp();
        ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, kBound))
            << "Qt did not join the accessibility bus (is at-spi2-core installed?)";
    }

    static QStringList heard(const QStringList& names) {
        QProcess reader;
        reader.start(QStringLiteral("/usr/bin/python3"), QStringList{"-c", kReader} + names);
        if (!reader.waitForStarted(10000)) return {};
        if (!QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, kBound)) reader.kill();
        return QString::fromUtf8(reader.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }
};

TEST_F(AccessibilityBusX11, DISABLED_SettingsIsAFrameAndHistorysPickerARadioGroup) {
    start();
    model().setTab(AppTab::history);
    app_->showSettingsWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app_->settingsWindow()));
    const QStringList lines = heard({QStringLiteral("This Computer"), QStringLiteral("Account")});
    SCOPED_TRACE(lines.join(QStringLiteral(" | ")).toStdString());
    EXPECT_TRUE(lines.contains(QStringLiteral("frame\tSettings")));
    EXPECT_TRUE(lines.contains(QStringLiteral("radio button\tThis Computer\tchecked")));
    EXPECT_TRUE(lines.contains(QStringLiteral("radio button\tAccount")));
}

// The staged files: the list says what it holds, each row reads its item's name, and the
// remove button that takes the focus after the list is there to be found and named.
TEST_F(AccessibilityBusX11, DISABLED_TheStagedListIsNamedAndItsRemoveButtonIsInTheTree) {
    start();
    model().stage({fileURL("first.txt", "a"), fileURL("second.txt", "b")}, std::nullopt);
    ASSERT_TRUE(settle([this] { return !model().planning() && model().stagedPlan(); }));
    StagingPanel* panel = screen<SendView>()->stagingPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([panel] { return panel->removeButton()->isVisible(); }, kBound));
    const QStringList lines = heard({QStringLiteral("Items to send"), QStringLiteral("first.txt"),
                                     QStringLiteral("second.txt"), QStringLiteral("Remove first.txt")});
    SCOPED_TRACE(lines.join(QStringLiteral(" | ")).toStdString());
    EXPECT_TRUE(lines.contains(QStringLiteral("list\tItems to send")));
    EXPECT_TRUE(lines.contains(QStringLiteral("list item\tfirst.txt")));
    EXPECT_TRUE(lines.contains(QStringLiteral("list item\tsecond.txt")));
    EXPECT_TRUE(lines.contains(QStringLiteral("push button\tRemove first.txt")));
}

// The tray's panel is a window ("frame", as AT-SPI calls one) named as the application, not
// a "filler", and the cards of the staged files and of the options are groups named by
// what they hold.
TEST_F(AccessibilityBusX11, DISABLED_TheTrayPanelIsAWindowAndTheStagingCardsNamedGroups) {
    start();
    model().stage({fileURL("first.txt", "a")}, std::nullopt);
    ASSERT_TRUE(settle([this] { return !model().planning() && model().stagedPlan(); }));
    app_->togglePanel(QRect());
    ASSERT_NE(app_->panel(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app_->panel()));
    const QStringList lines = heard({QStringLiteral("Files to send"), QStringLiteral("Send options")});
    SCOPED_TRACE(lines.join(QStringLiteral(" | ")).toStdString());
    EXPECT_TRUE(lines.contains(QStringLiteral("frame\tFerrywell")));
    EXPECT_TRUE(lines.filter(QStringLiteral("filler")).isEmpty());
    EXPECT_TRUE(lines.contains(QStringLiteral("panel\tFiles to send")));
    EXPECT_TRUE(lines.contains(QStringLiteral("panel\tSend options")));
    app_->panel()->hide();
}

}  // namespace
}  // namespace fw::test
