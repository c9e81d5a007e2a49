// ScreensGallery.DevicesHistorySettings: with FERRYWELL_SCREENSHOT_DIR set, renders the My devices
// and History screens in their states and the three Settings tabs, light and dark, into
// PNG files there; otherwise does nothing. (The tray panel's renders are in the shell's
// tests, PanelGallery.)

#include "screens/settings/about_settings.h"
#include "screens/settings/account_settings.h"
#include "screens/devices/devices_view.h"
#include "screens/settings/general_settings.h"
#include "screens/history/history_row.h"
#include "screens/history/history_view.h"
#include "screens/settings/settings_view.h"
#include "scripted_states.h"
#include "views/style/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace fw::test {
namespace {

// The size of the main window's detail column at the window's default size.
constexpr QSize kScreenSize(640, 560);

// Scripted states go straight into the model through ViewTestAccess. A view built on that model is
// then grabbed into a PNG by save, so one picture depends on the states set before it and on
// nothing that a load would bring.
class ScreensGallery : public ScreenTest {
protected:
    void SetUp() override {
        // The base set-up runs before the skip, because GoogleTest calls TearDown even after a
        // skipped SetUp and the base tear-down then finds its set-up done.
        ScreenTest::SetUp();
        folder_ = qEnvironmentVariable("FERRYWELL_SCREENSHOT_DIR");
        // An unset variable and an empty one both read as an empty string, so both skip.
        // GTEST_SKIP returns from SetUp and GoogleTest leaves out the test body, so folder_ is not
        // empty wherever save runs.
        if (folder_.isEmpty()) GTEST_SKIP() << "FERRYWELL_SCREENSHOT_DIR is not set";
        // Missing parent folders are created too and an existing folder is left as it is, so a
        // second run can write into the same place.
        QDir().mkpath(folder_);
    }
    void TearDown() override {
        // The theme loop ends on "dark". Passing no theme here keeps that choice from carrying
        // over into tests that run later in the same process.
        applyTheme(std::nullopt);
        ScreenTest::TearDown();
    }
    // Screens are rendered without being shown, so that their appear actions (polls,
    // loads) leave the scripted states alone.
    void save(QWidget* widget, const QString& name, const QString& theme) {
        // Callers change the model right before saving, so the view gets to settle first and the
        // picture holds the new state, not the one before it.
        settle();
        // The state and the theme make up the file name: "devices-empty" in the light pass becomes
        // screens-devices-empty-light.png. Two renders with the same name in one pass would
        // overwrite each other.
        const QString path = folder_ + "/screens-" + name + "-" + theme + ".png";
        // grab paints a widget that was never shown. A failed write is a non-fatal failure with
        // the path in its message, so the remaining pictures are still made.
        EXPECT_TRUE(widget->grab().save(path)) << path.toStdString();
    }
    // Brings the model back to signed out, with empty lists and no errors. Without it the dark
    // pass would start with the token and the rows that the light pass left behind.
    void reset() {
        ViewTestAccess::setToken(model(), std::nullopt);
        ViewTestAccess::setMe(model(), std::nullopt);
        ViewTestAccess::setJobs(model(), {});
        ViewTestAccess::setInbox(model(), {});
        ViewTestAccess::setInboxError(model(), std::nullopt);
        ViewTestAccess::setInboxUpdated(model(), std::nullopt);
        ViewTestAccess::setHistory(model(), {});
        ViewTestAccess::setAccount(model(), {});
        ViewTestAccess::setAccountError(model(), std::nullopt);
        ViewTestAccess::setAccountLoading(model(), false);
    }
    void renderDevices(const QString& theme);
    QString folder_;
};

// Relies on the caller's reset for the signed-out start, then only adds to the state: a token,
// then jobs, inbox rows and a download, then an error. The order of the blocks is therefore part
// of the result.
void ScreensGallery::renderDevices(const QString& theme) {
    // The local takes the name of the member function, and inside its own initialiser the bare
    // name already means the local, so this-> is needed. The same goes for now and save below.
    AppModel& model = this->model();
    const QDateTime now = this->now();
    auto save = [&](QWidget* w, const QString& name) { this->save(w, name, theme); };
    {
        // The view lives in its own scope, so it is gone before the next state is set and the next
        // picture starts from a newly built one.
        DevicesView view(model);
        view.resize(kScreenSize);
        save(&view, "devices-signed-out");
    }
    ViewTestAccess::setToken(model, "token");
    {
        DevicesView view(model);
        view.resize(kScreenSize);
        save(&view, "devices-empty");
    }
    const SendJobPtr running =
        sendJob("Site photos.zip", true, SendJob::Origin::devices, SendJobState::of(SendJobState::Kind::uploading));
    running->setProgress(700 * 1024, 380 * 1024);
    HistoryEntry sent = historyEntry("s1", "Boarding pass.pdf", now.addDays(3), "904211");
    // One job is still uploading and one is done, so that both kinds of job are in the model for
    // the same picture.
    ViewTestAccess::setJobs(model, {running, sendJob("Boarding pass.pdf", true, SendJob::Origin::devices,
                                                     SendJobState::done(sent))});
    TransferMeta photo = transferMeta("i1", "IMG_2231.HEIC", 3 * 1024 * 1024 + 200000);
    photo.device = "iPhone";
    // createdAt is a count of milliseconds since the epoch held in a double. Taking it from the
    // fixture's now() keeps the age at twenty minutes.
    photo.createdAt = static_cast<double>(now.addSecs(-20 * 60).toMSecsSinceEpoch());
    TransferMeta titled = transferMeta("i2", "scan-0042.pdf", 480 * 1024);
    titled.title = "Lease agreement";
    titled.device = "Web";
    titled.createdAt = static_cast<double>(now.addDays(-1).toMSecsSinceEpoch());
    TransferMeta locked = transferMeta("i3", "tax-return.zip", 12 * 1024 * 1024);
    locked.hasPassword = true;
    locked.createdAt = static_cast<double>(now.addDays(-2).toMSecsSinceEpoch());
    ViewTestAccess::setInbox(model, {photo, titled, locked});
    ViewTestAccess::setInboxUpdated(model, now.addSecs(-40));
    // The job carries the photo's id, "i1", which ties the download to the first inbox row and not
    // to the other two.
    auto download = std::make_shared<DownloadJob>("i1", photo.name, photo.size);
    download->setState(DownloadJobState::of(DownloadJobState::Kind::downloading));
    download->setProgress(photo.size / 3, 1.2 * 1024 * 1024);
    ViewTestAccess::setDownload(model, download);
    {
        DevicesView view(model);
        view.resize(kScreenSize);
        save(&view, "devices-inbox");
        // The error is set with the same view open and the three rows still in the inbox, so this
        // is a failed refresh of a filled list, not a failed first load.
        ViewTestAccess::setInboxError(model, "Couldn't reach the service. Check your connection.");
        save(&view, "devices-inbox-error");
    }
}

TEST_F(ScreensGallery, DevicesHistorySettings) {
    for (const QString& theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        applyTheme(theme);
        reset();
        auto saveAs = [&](QWidget* w, const QString& name) { save(w, name, theme); };

        renderDevices(theme);

        // History, this computer.
        reset();
        {
            HistoryView view(model());
            view.resize(kScreenSize);
            saveAs(&view, "history-local-empty");
        }
        HistoryEntry live = historyEntry("h1", "Wedding photos.zip", now().addDays(2), "418093");
        live.size = 734 * 1024 * 1024;
        HistoryEntry toSelf = historyEntry("h2", "Invoice March.pdf", now().addSecs(5 * 3600), "220571");
        toSelf.toSelf = true;
        HistoryEntry extended = historyEntry("h3", "Keynote draft.key", now().addDays(6), "771204");
        extended.extended = true;
        // This entry expired a day before now(), which makes it the one dead row among the four.
        HistoryEntry dead = historyEntry("h4", "old-backup.tar.gz", now().addDays(-1), "550132");
        ViewTestAccess::setHistory(model(), {live, toSelf, extended, dead});
        {
            HistoryView view(model());
            view.resize(kScreenSize);
            saveAs(&view, "history-local");
            view.localRows()[0]->menuAction("Delete…")->trigger();
            settle();
            // The dialog is dereferenced next, so a missing one has to end the test here. That
            // also gives up the renders that would follow.
            ASSERT_NE(view.deleteDialog(), nullptr);
            saveAs(view.deleteDialog(), "history-delete-dialog");
            // Cancelling closes the question without deleting, before the view that opened it goes
            // out of scope.
            view.deleteDialog()->button(QMessageBox::Cancel)->click();
        }

        // History, Account: signed out, failed, empty, loading, with rows.
        {
            HistoryView view(model());
            view.resize(kScreenSize);
            // The source is switched while no token is set, so the switch starts no load. One view
            // then goes through the account states, each reached by changing the model under it.
            view.setSource(HistoryView::Source::account);
            saveAs(&view, "history-account-signed-out");
            ViewTestAccess::setToken(model(), "token");
            ViewTestAccess::setAccountError(model(), "The service answered 503.");
            saveAs(&view, "history-account-error");
            ViewTestAccess::setAccountError(model(), std::nullopt);
            saveAs(&view, "history-account-empty");
            ViewTestAccess::setAccountLoading(model(), true);
            saveAs(&view, "history-account-loading");
            ViewTestAccess::setAccountLoading(model(), false);
            TransferMeta web = transferMeta("a1", "poster-final.png", 9 * 1024 * 1024);
            web.title = "Poster (final)";
            web.code = "339018";
            web.status = "active";
            web.expiresAt = static_cast<double>(now().addDays(4).toMSecsSinceEpoch());
            TransferMeta phone = transferMeta("a2", "VID_0193.MOV", 220 * 1024 * 1024);
            phone.code = "602447";
            phone.toSelf = true;
            phone.status = "uploading";
            phone.expiresAt = static_cast<double>(now().addSecs(30 * 60).toMSecsSinceEpoch());
            TransferMeta gone = transferMeta("a3", "draft.docx", 40 * 1024);
            gone.code = "118820";
            gone.status = "deleted";
            // The expiry is still a day ahead, so this row is dead by its status alone.
            gone.expiresAt = static_cast<double>(now().addDays(1).toMSecsSinceEpoch());
            ViewTestAccess::setAccount(model(), {web, phone, gone});
            saveAs(&view, "history-account");
        }

        // Settings: each tab, signed out and signed in.
        reset();
        {
            SettingsView view(model());
            view.adjustSize();
            saveAs(&view, "settings-general");
            settings().setValue(keys::downloadFolder, QString::fromStdString((root() / "Incoming").string()));
            saveAs(&view, "settings-general-folder-chosen");
            // reset does not touch the settings, so a folder left here would also appear in the
            // dark pass's settings-general picture.
            settings().setValue(keys::downloadFolder, QString());
            view.tabs()->setCurrentIndex(1);
            saveAs(&view, "settings-account-signed-out");
            ViewTestAccess::setToken(model(), "token");
            MeResponse me;
            me.signedIn = true;
            UserInfo user;
            user.id = "u1";
            user.email = "ann@example.com";
            me.user = user;
            me.plans = std::map<QString, QString>{{"transfer", "pro"}, {"media", "free"}};
            // 50 GB is 53,687,091,200 bytes, more than a 32-bit int holds, so the first factor is
            // made 64-bit before the multiplication.
            me.limits = Limits{int64_t(50) * 1024 * 1024 * 1024, {3600, 86400, 604800, 2592000}};
            ViewTestAccess::setMe(model(), me);
            saveAs(&view, "settings-account-signed-in");
            view.tabs()->setCurrentIndex(2);
            saveAs(&view, "settings-about");
        }
    }
}

}  // namespace
}  // namespace fw::test
