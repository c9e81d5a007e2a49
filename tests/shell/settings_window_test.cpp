// The Settings window of the assembled application, reached and left by the keyboard alone
// and as a screen reader is told of it: a window named by its title, which Escape and
// Ctrl+W close on every tab (Escape in an open list closes the list first), while Ctrl+W
// hides the main window as its close button does.

#include "screens/settings/general_settings.h"
#include "screens/settings/settings_view.h"
#include "whole_window_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace fw::test {
namespace {

class SettingsWindowTest : public WholeWindowFixture {
protected:
    // Settings opened by its key in the main window, shown and active.
    SettingsView* openSettings() {
        QApplication::setActiveWindow(&window());
        press(Qt::Key_Comma, Qt::ControlModifier);
        auto* settings = qobject_cast<SettingsView*>(app_->settingsWindow());
        if (!settings || !QTest::qWaitForWindowActive(settings)) return nullptr;
        return settings;
    }
};

TEST_F(SettingsWindowTest, IsAWindowNamedAsItsTitle) {
    start();
    SettingsView* settings = openSettings();
    ASSERT_NE(settings, nullptr);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(settings);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Window);
    EXPECT_EQ(accessible->text(QAccessible::Name), settings->windowTitle());
    EXPECT_EQ(settings->windowTitle(), "Settings");
}

TEST_F(SettingsWindowTest, EscapeAndCtrlWCloseItOnEveryTab) {
    start();
    const std::pair<const char*, QKeyCombination> keys[] = {{"Escape", QKeyCombination(Qt::Key_Escape)},
                                                            {"Ctrl+W", Qt::CTRL | Qt::Key_W}};
    for (const auto& [name, key] : keys) {
        for (int tab = 0; tab < 3; ++tab) {
            SettingsView* settings = openSettings();
            ASSERT_NE(settings, nullptr);
            settings->tabs()->setCurrentIndex(tab);
            SCOPED_TRACE(std::string(name) + " on " + settings->tabs()->tabText(tab).toStdString());
            // The focus on the tabs, as Tab first takes it there.
            settings->tabs()->tabBar()->setFocus(Qt::TabFocusReason);
            press(key.key(), key.keyboardModifiers());
            EXPECT_FALSE(settings->isVisible());
            EXPECT_TRUE(window().isVisible()) << "the main window went with it";
        }
    }
}

// The Appearance picker's list takes Escape for itself; the next Escape closes the window.
TEST_F(SettingsWindowTest, EscapeInAnOpenListClosesTheListFirst) {
    start();
    SettingsView* settings = openSettings();
    ASSERT_NE(settings, nullptr);
    auto* appearance = settings->general()->findChild<QComboBox*>();
    ASSERT_NE(appearance, nullptr);
    appearance->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(waitUntil([] { return QApplication::activePopupWidget() != nullptr; }));
    press(Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([] { return QApplication::activePopupWidget() == nullptr; }));
    EXPECT_TRUE(settings->isVisible()) << "Escape in the list closed the window";
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
    press(Qt::Key_Escape);
    EXPECT_FALSE(settings->isVisible());
}

TEST_F(SettingsWindowTest, CtrlWHidesTheMainWindowAsItsCloseButtonDoes) {
    MainWindow& main = start();
    press(Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(main.isVisible());
    EXPECT_EQ(app_->mainWindow(), &main) << "closing destroyed the window";
    app_->openMainWindow();
    EXPECT_TRUE(main.isVisible());
}

}  // namespace
}  // namespace fw::test
