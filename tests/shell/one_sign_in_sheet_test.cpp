// The sign-in sheet in the assembled application, with the main window and the Settings
// window both able to present it: a sign-in shows one sheet, over the window it was asked
// from, and a sheet whose window goes away while the sign-in runs moves to the main window.

#include "screens/settings/account_settings.h"
#include "screens/devices/devices_view.h"
#include "screens/settings/settings_view.h"
#include "views/sign_in_sheet.h"
#include "whole_window_fixture.h"

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace fw::test {
namespace {

class OneSignInSheetTest : public WholeWindowFixture {
protected:
    // Every sign-in sheet on screen, in any window.
    static std::vector<SignInSheet*> shownSheets() {
        std::vector<SignInSheet*> shown;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* sheet = qobject_cast<SignInSheet*>(window); sheet && sheet->isVisible()) shown.push_back(sheet);
        return shown;
    }
    static QWidget* overWindow(const SignInSheet* sheet) { return sheet->parentWidget()->window(); }

    // The Settings window on its Account tab, shown and active as a click leaves it.
    SettingsView& accountTabActive() {
        app_->showSettingsWindow();
        auto* settings = qobject_cast<SettingsView*>(app_->settingsWindow());
        EXPECT_NE(settings, nullptr);
        settings->tabs()->setCurrentIndex(1);
        EXPECT_TRUE(settings->account()->isVisible());
        activate(settings);
        return *settings;
    }
    static void activate(QWidget* window) {
        QApplication::setActiveWindow(window);
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    }
    // Waits until the sign-in shows its code, so every presenter has had its say.
    bool waitingWithSheets() {
        return settle([this] {
            return model().signIn() && model().signIn()->kind == SignInState::Kind::waiting && !shownSheets().empty();
        });
    }
    void endSignIn() {
        model().cancelSignIn();
        EXPECT_TRUE(settle([] { return shownSheets().empty(); }));
        EXPECT_TRUE(waitForIdle());
    }
};

TEST_F(OneSignInSheetTest, SignInFromSettingsShowsOneSheetOverSettingsThenOverTheWindowWhenSettingsCloses) {
    MainWindow& main = start();
    SettingsView& settings = accountTabActive();
    QTest::mouseClick(settings.account()->signInButton(), Qt::LeftButton);
    ASSERT_TRUE(waitingWithSheets());
    ASSERT_EQ(shownSheets().size(), 1u) << "one sheet, not one per window";
    EXPECT_EQ(overWindow(shownSheets().front()), static_cast<QWidget*>(&settings));

    // Settings closes while the sign-in goes on: its code and Cancel stay within reach.
    settings.close();
    ASSERT_TRUE(settle([] { return shownSheets().size() == 1; }));
    QCoreApplication::processEvents();
    ASSERT_EQ(shownSheets().size(), 1u);
    EXPECT_EQ(overWindow(shownSheets().front()), static_cast<QWidget*>(&main));
    EXPECT_TRUE(model().signIn().has_value());

    // Its Cancel ends the sign-in, and no sheet is left anywhere.
    QTest::mouseClick(shownSheets().front()->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(model().signIn().has_value());
    EXPECT_TRUE(settle([] { return shownSheets().empty(); }));
    EXPECT_TRUE(waitForIdle());
}

TEST_F(OneSignInSheetTest, SignInFromTheWindowWithSettingsOpenShowsOneSheetOverTheWindow) {
    MainWindow& main = start();
    accountTabActive();
    model().setTab(AppTab::devices);
    activate(&main);
    auto* prompt = screen<DevicesView>()->findChild<SignInPrompt*>();
    ASSERT_NE(prompt, nullptr);
    QTest::mouseClick(prompt->signInButton(), Qt::LeftButton);
    ASSERT_TRUE(waitingWithSheets());
    ASSERT_EQ(shownSheets().size(), 1u) << "one sheet, not one per window";
    EXPECT_EQ(overWindow(shownSheets().front()), static_cast<QWidget*>(&main));
    endSignIn();
}

}  // namespace
}  // namespace fw::test
