// Return on a focused button presses it in every window of ours, as Space does: the main
// window, the tray panel, Settings and the sign-in sheet, with real keys in the assembled
// application (push buttons, tool buttons and the tray's link rows alike).

#include "screens/send/send_view.h"
#include "screens/settings/account_settings.h"
#include "screens/settings/general_settings.h"
#include "screens/settings/settings_view.h"
#include "shell/tray/tray_panel.h"
#include "views/sign_in_sheet.h"
#include "whole_window_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace fw::test {
namespace {

// Drives one assembled application through a table of buttons in its main window, tray panel,
// Settings and sign-in sheet. For each row, reach brings up the button's window, makes it active
// and returns the button; the loop then focuses it, sends a real Return, and checks both the
// clicked signal and the effect that done looks for. The rows share one model and one set of
// windows, so their order matters: the sheet that Cancel closes is the one the Sign In… row left
// open.
class ReturnPressesFocusedButtonTest : public WholeWindowFixture {
protected:
    static void activate(QWidget* window) {
        QApplication::setActiveWindow(window);
        window->activateWindow();
        // Activation is granted by the window system later, and until it arrives the window's
        // widgets cannot hold the application's focus.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    }
    SettingsView& settingsOn(int tab) {
        app_->showSettingsWindow();
        auto* settings = qobject_cast<SettingsView*>(app_->settingsWindow());
        EXPECT_NE(settings, nullptr);
        settings->tabs()->setCurrentIndex(tab);
        activate(settings);
        return *settings;
    }
    TrayPanel& panel() {
        // Toggled only when absent or hidden, so a panel still open from the previous row is
        // reused.
        if (!app_->panel() || !app_->panel()->isVisible()) app_->togglePanel(QRect());
        activate(app_->panel());
        return *app_->panel();
    }
    SignInSheet* shownSheet() {
        // The application's top-level widgets include hidden ones, so visibility is checked as
        // well as the type.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* sheet = qobject_cast<SignInSheet*>(window); sheet && sheet->isVisible()) return sheet;
        return nullptr;
    }
};

TEST_F(ReturnPressesFocusedButtonTest, InEveryWindow) {
    start();
    // Gives the tray panel a recent row to reach; the id "live" ends the link expected on the
    // clipboard.
    ViewTestAccess::setHistory(model(), {historyEntry(QStringLiteral("live"), QStringLiteral("notes.txt"), 3600)});
    int chosen = 0;
    const struct Case {
        const char* what;
        std::function<QAbstractButton*()> reach;  // the button, its window active
        std::function<bool()> done;                // what its press does
    } cases[] = {
        {"the main window: Paste",
         [this] {
             activate(&window());
             return screen<SendView>()->pasteButton();
         },
         [this] { return model().notice().has_value(); }},
        {"the tray panel: a recent link's Copy link",
         [this] { return static_cast<QAbstractButton*>(panel().recentRows().front()); },
         [this] { return fakes().clipboard->text == QStringLiteral("https://x.test/d/live"); }},
        {"the tray panel: Receive…", [this] { return panel().footerButton(QStringLiteral("Receive…")); },
         [this] { return model().tab() == AppTab::receive && !app_->panel()->isVisible(); }},
        {"Settings: Choose…",
         [this, &chosen] {
             GeneralSettings* general = settingsOn(0).general();
             // Answers in place of a folder dialog, which would hold up the test; nullopt means
             // nothing was picked, and the count proves it was asked once.
             general->setFolderChooser([&chosen](QWidget*, const QString&) -> std::optional<QString> {
                 ++chosen;
                 return std::nullopt;
             });
             return general->downloadFolderRow()->chooseButton();
         },
         [&chosen] { return chosen == 1; }},
        {"Settings: Sign In…", [this] { return static_cast<QAbstractButton*>(settingsOn(1).account()->signInButton()); },
         [this] {
             return settle([this] {
                 return model().signIn() && model().signIn()->kind == SignInState::Kind::waiting && shownSheet();
             });
         }},
        {"the sign-in sheet: Cancel",
         [this] {
             SignInSheet* sheet = shownSheet();
             EXPECT_NE(sheet, nullptr);
             if (sheet) activate(sheet);
             // With no sheet, the null button stops the test at the assertion in the loop.
             return sheet ? static_cast<QAbstractButton*>(sheet->cancelButton()) : nullptr;
         },
         [this] { return !model().signIn().has_value() && settle([this] { return shownSheet() == nullptr; }); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QAbstractButton* button = c.reach();
        ASSERT_NE(button, nullptr);
        button->setFocus(Qt::TabFocusReason);
        // Without this check, Return could go to another widget and the failure would blame the
        // button.
        ASSERT_EQ(QApplication::focusWidget(), button);
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        press(Qt::Key_Return);
        // Exactly one click: a key handled twice fails as surely as one ignored.
        EXPECT_EQ(clicked.count(), 1) << "Return did not press the focused button";
        EXPECT_TRUE(c.done());
    }
    EXPECT_TRUE(waitForIdle());
}

}  // namespace
}  // namespace fw::test
