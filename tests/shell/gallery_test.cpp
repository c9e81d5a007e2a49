// Gallery.Shell: with FERRYWELL_SCREENSHOT_DIR set, renders the main window's frame in its
// states and the About panel, light and dark, into PNG files there; otherwise does nothing.

#include "platform/settings.h"
#include "shell/about_panel.h"
#include "shell/content_view.h"
#include "shell/main_window.h"
#include "shell_fixture.h"
#include "views/style/theme.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>

#include <gtest/gtest.h>

namespace fw::test {
namespace {

// Renders the shell into PNG files, one per window state and theme, for a person to look at; the
// only checks are that each image could be written. The fixture reads the target folder and skips
// the test when it is unset, so the body can rely on a non-empty folder_. The test then drives the
// live model through its states, saving after each one, and repeats the sequence for the second
// theme with the state the first pass left behind.
class Gallery : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        folder_ = qEnvironmentVariable("FERRYWELL_SCREENSHOT_DIR");
        // GTEST_SKIP returns from SetUp and keeps the body from running, but TearDown still runs,
        // so it must cope with a fixture that stopped here.
        if (folder_.isEmpty()) GTEST_SKIP() << "FERRYWELL_SCREENSHOT_DIR is not set";
        QDir().mkpath(folder_);
    }
    void TearDown() override {
        applyTheme(std::nullopt);
        ShellTest::TearDown();
    }
    void save(QWidget* widget, const QString& name, const QString& theme) {
        // Handling one event can post others, such as a layout followed by a repaint, so several
        // rounds run before the grab.
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        // For example, "main-send" in the light theme becomes shell-main-send-light.png.
        const QString path = folder_ + "/shell-" + name + "-" + theme + ".png";
        EXPECT_TRUE(widget->grab().save(path)) << path.toStdString();
    }
    TransferMeta inboxItem(const QString& id) {
        TransferMeta meta;
        meta.id = id;
        meta.name = id;
        meta.size = 1;
        return meta;
    }
    QString folder_;
};

TEST_F(Gallery, Shell) {
    for (const QString& theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        applyTheme(theme);
        app().openMainWindow();
        MainWindow* window = app().mainWindow();

        // The light pass ends with the token still set, so the dark pass needs this reset to begin
        // from the same state.
        ViewTestAccess::setToken(model(), std::nullopt);
        ViewTestAccess::setNotice(model(), std::nullopt);
        ViewTestAccess::setUpdate(model(), std::nullopt);
        model().setTab(AppTab::send);
        save(window, "main-send", theme);

        model().setTab(AppTab::receive);
        ViewTestAccess::setToken(model(), QStringLiteral("token"));
        ViewTestAccess::setInbox(model(), {inboxItem("a"), inboxItem("b"), inboxItem("c")});
        // An empty seen set leaves all three inbox items unseen.
        ViewTestAccess::setSeenInbox(model(), {});
        ViewTestAccess::setNotice(model(), QStringLiteral("Extended by 3 days."));
        UpdateInfo update;
        update.version = QStringLiteral("1.4.0");
        update.notes = QStringLiteral("Faster uploads of large folders.");
        ViewTestAccess::setUpdate(model(), update);
        save(window, "main-banners-badge", theme);

        model().setTab(std::nullopt);
        ViewTestAccess::setNotice(model(), std::nullopt);
        ViewTestAccess::setUpdate(model(), std::nullopt);
        save(window, "main-no-tab", theme);

        window->resize(MainWindow::kMinimumWidth, MainWindow::kMinimumHeight);
        model().setTab(AppTab::history);
        save(window, "main-minimum-size", theme);
        // Undoes the minimum size, which would otherwise carry over into the next theme's shots if
        // the window is reused.
        window->resize(MainWindow::kDefaultWidth, MainWindow::kDefaultHeight);

        AboutPanel about;
        about.show();
        save(&about, "about", theme);
    }
}

}  // namespace
}  // namespace fw::test
