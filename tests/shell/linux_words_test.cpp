// The words on screen are this desktop's: every window of the assembled application, in
// each screen and state a user meets signed out and signed in (the main window's tabs,
// the staging panel, the notice of an empty paste, Settings' tabs, the tray panel, the
// sign-in sheet, a saved download), is walked whole, and no text names a facility of the
// Mac (its file browser, its command key, its menu bar or Dock, "this Mac"). What the
// service shows to the user's other devices stays as it is sent: the device label.

#include "screens/history/history_view.h"
#include "screens/settings/settings_view.h"
#include "service/site_links.h"
#include "shell/tray/tray_panel.h"
#include "views/download_job_view.h"
#include "views/sign_in_sheet.h"
#include "whole_window_fixture.h"
#include "support/widgets/shown_texts.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace fw::test {
namespace {

// The Mac's own names for what Linux calls the file manager, Ctrl, the system tray, a
// preview and this computer.
const QRegularExpression kMacWords(QStringLiteral("\\bMac\\b|macOS|Finder|\u2318|\\bCmd\\b|\\bCommand\\b|"
                                                  "menu[ -]bar|\\bDock\\b|\\bOption\\b|Quick Look"),
                                   QRegularExpression::CaseInsensitiveOption);

class LinuxWordsTest : public WholeWindowFixture {
protected:
    // Walks every window on screen now, under the name of the state shown.
    void walk(const char* state) {
        QCoreApplication::processEvents();
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible()) continue;
            for (const QString& text : shownTexts(*window).all()) {
                walked_.insert(text);
                // The device label goes to the service, which shows it on the user's
                // other devices as it was sent.
                if (text == deviceLabel()) continue;
                EXPECT_FALSE(kMacWords.match(text).hasMatch())
                    << state << ", " << window->metaObject()->className() << ": \"" << text.toStdString() << "\"";
            }
        }
    }
    void everyTab(const char* state) {
        for (AppTab tab : kAllTabs) {
            model().setTab(tab);
            walk(state);
            if (auto* history = screen<HistoryView>())
                for (HistoryView::Source source : HistoryView::kAllSources) {
                    history->setSource(source);
                    walk(state);
                }
        }
    }
    std::set<QString> walked_;
};

TEST_F(LinuxWordsTest, NoWindowNamesAMacFacility) {
    start();
    everyTab("signed out");

    model().setTab(AppTab::send);
    stageFile("report.pdf");
    walk("staging");
    model().setStaged({});
    model().pasteFiles();  // nothing on the clipboard: the notice says where to copy from
    ASSERT_TRUE(model().notice().has_value());
    walk("the notice of an empty paste");
    Access::setNotice(model(), std::nullopt);

    app_->showSettingsWindow();
    auto* settings = qobject_cast<SettingsView*>(app_->settingsWindow());
    ASSERT_NE(settings, nullptr);
    for (int i = 0; i < settings->tabs()->count(); ++i) {
        settings->tabs()->setCurrentIndex(i);
        walk("settings, signed out");
    }
    settings->close();

    Access::setSignIn(model(), SignInState::waiting(QStringLiteral("WXYZ-1234"), QStringLiteral("https://x.test/d")));
    walk("the sign-in sheet");
    Access::setSignIn(model(), std::nullopt);

    Access::setToken(model(), QString::fromStdString(service().addAccount()));
    ASSERT_TRUE(waitForIdle());
    everyTab("signed in");
    app_->showSettingsWindow();
    for (int i = 0; i < settings->tabs()->count(); ++i) {
        settings->tabs()->setCurrentIndex(i);
        walk("settings, signed in");
    }
    settings->close();

    app_->togglePanel(QRect());
    ASSERT_NE(app_->panel(), nullptr);
    walk("the tray panel");
    app_->panel()->hide();

    // A saved download, as the Receive screen shows it.
    auto job = std::make_shared<DownloadJob>(QStringLiteral("t1"), QStringLiteral("photos.zip"), 4096);
    job->setState(DownloadJobState::done(QUrl::fromLocalFile(QStringLiteral("/tmp/photos.zip"))));
    DownloadJobView saved(model(), job);
    saved.show();
    walk("a saved download");

    // The walk reached the texts that once named the Mac's facilities.
    for (const char* text : {"Show in Folder", "This Computer", "This computer shows as", "Show in system tray",
                             "Copy files in the file manager (Ctrl+C), then paste them here."})
        EXPECT_TRUE(walked_.count(QString::fromUtf8(text))) << text;
}

}  // namespace
}  // namespace fw::test
