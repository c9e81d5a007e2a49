// The gallery of the Send and Receive screens: with FERRYWELL_SCREENSHOT_DIR set, every
// face of both screens is rendered there in light and dark ("send-*.png",
// "receive-*.png"); without it the test does nothing.
#include "send_receive_fixture.h"

#include "platform/settings.h"
#include "screens/receive/receive_view.h"
#include "screens/send/send_view.h"
#include "screens/receive/transfer_card.h"
#include "views/style/theme.h"

#include <QDir>
#include <QPixmap>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace fw::test {
namespace {

// Renders the Send and Receive screens in scripted states and saves each picture as a PNG, once
// per theme. A state is a script that writes straight into the model, so no upload, lookup or
// download has to run. For each picture the theme is applied and the model restarted before the
// script runs, and the screen is built last, so it starts out in the finished state. The output
// folder comes from the environment, and when it is empty the test returns before rendering.
class Gallery : public SendReceiveTest {
protected:
    void SetUp() override {
        SendReceiveTest::SetUp();
        dir_ = qEnvironmentVariable("FERRYWELL_SCREENSHOT_DIR");
        if (!dir_.isEmpty()) QDir().mkpath(dir_);
    }
    // The theme applies beyond this fixture, so the forced one is lifted before the base class
    // tears down; otherwise the last dark pass could carry over into a later test.
    void TearDown() override {
        applyTheme(std::nullopt);
        SendReceiveTest::TearDown();
    }

    // Builds the screen after `script` has put the model in its state, then renders it.
    template <class Screen>
    void render(const QString& name, const std::function<void()>& script, QSize size = {860, 720},
                const std::function<void(Screen&)>& after = {}) {
        // The script runs once per theme, each time on a restarted model, so it has to set up all
        // it needs and must not count on the pass before.
        for (const char* theme : {"light", "dark"}) {
            applyTheme(QString::fromLatin1(theme));
            resetModel();
            script();
            auto screen = std::make_unique<Screen>(model());
            show(screen, size);
            // An empty std::function throws when called, so the optional step is tested first. It
            // runs on the shown screen, before the events are processed and the picture is taken.
            if (after) after(*screen);
            QCoreApplication::processEvents();
            // For "receive-idle" this gives "receive-idle-light.png" and "receive-idle-dark.png"
            // in the output folder.
            const QString file = dir_ + "/" + name + "-" + theme + ".png";
            // A picture that cannot be saved is reported with its path, and the remaining ones are
            // still rendered.
            EXPECT_TRUE(screen->grab().save(file)) << file.toStdString();
        }
    }
    void resetModel() { restartModel(); }

    QString dir_;
};

TEST_F(Gallery, SendReceive) {
    if (dir_.isEmpty()) return;
    // The first number is 2 × 1024³ bytes, which the Send screen words as 2 GB. The list holds the
    // expiry choices, among them the 604800 that the folder options below select.
    const auto account = [this] { signIn(std::pair<int64_t, std::vector<int64_t>>{2147483648, {3600, 86400, 259200, 604800}}); };
    const QUrl report = fileURL("Quarterly report.pdf", "pdf");
    const QUrl photos = QUrl::fromLocalFile(QString::fromStdString(files().folder("files/Holiday photos").string()));
    const QUrl notes = fileURL("notes.txt", "notes");

    // ---- Send ----
    render<SendView>("send-empty-signed-out", [] {});
    render<SendView>("send-empty-signed-in", account);
    render<SendView>("send-staging-one-file", [&] {
        Access::setStaged(model(), {report});
        // The plan is written in directly, so the size shown is the 2,400,000 given here and not
        // that of the few bytes in the file.
        Access::setStagedPlan(model(), singlePlan("Quarterly report.pdf", 2'400'000));
    });
    render<SendView>("send-staging-folder-options", [&] {
        account();
        Access::setStaged(model(), {photos, report, notes});
        // The plan's count is independent of the staged rows: three items are staged, while the
        // zip is said to hold 12 files.
        Access::setStagedPlan(model(), zipPlan("Holiday photos.zip", 12, 48'000'000));
        model().setOptions(SendOptions{604800, 5, "secret", "Holiday", "Here are the photos\nfrom the trip.", true});
    });
    render<SendView>("send-staging-counting", [&] {
        Access::setStaged(model(), {photos});
        Access::setPlanning(model(), true);
    });
    render<SendView>("send-staging-error", [&] {
        Access::setStaged(model(), {report, photos, notes});
        Access::setStagedError(model(), QStringLiteral("Holiday photos.zip is 3 GB; the limit is 500 MB per transfer "
                                                       "without an account. Sign in for free to send up to 2 GB."));
    });
    // Puts one job in the given state at the head of the list and focuses it. The job must be in
    // the list for its id to bring up the focused face. Its plan size is 1000, so a progress of
    // 400 stands at 40 percent.
    const auto focus = [this](SendJobState state, std::vector<SendJobPtr> others = {}) {
        const SendJobPtr focused = job(std::move(state), SendJob::Origin::window, "Quarterly report.pdf");
        focused->setProgress(400, 120'000);
        others.insert(others.begin(), focused);
        Access::setJobs(model(), others);
        Access::setFocusedJobID(model(), focused->id);
    };
    render<SendView>("send-job-uploading", [&] { focus(SendJobState::of(SendJobState::Kind::uploading)); });
    render<SendView>("send-job-done", [&] { focus(SendJobState::done(entry("482913"))); });
    render<SendView>("send-job-failed", [&] { focus(SendJobState::failed("The service did not answer.")); });
    render<SendView>("send-job-cancelled", [&] { focus(SendJobState::of(SendJobState::Kind::cancelled)); });
    // No job is focused here, so the staging panel shows with the list of other transfers. The
    // first job is listed because it is running, the two ended ones because they did not start
    // from the window.
    render<SendView>("send-other-transfers", [&] {
        const SendJobPtr running = job(SendJobState::of(SendJobState::Kind::uploading), SendJob::Origin::window, "video.mov");
        running->setProgress(600, 2'000'000);
        Access::setJobs(model(), {running, job(SendJobState::done(entry("123456")), SendJob::Origin::menuBar, "slides.key"),
                                  job(SendJobState::failed("Network is down."), SendJob::Origin::service, "draft.docx")});
        Access::setStaged(model(), {report});
        Access::setStagedPlan(model(), singlePlan("Quarterly report.pdf", 2'400'000));
    });

    // ---- Receive ----
    TransferMeta simple;
    simple.id = "t1";
    simple.name = "Quarterly report.pdf";
    simple.size = 2'400'000;
    simple.expiresAt = 1'800'000'000'000 + 2 * 86'400'000.0;
    TransferMeta zipped;
    zipped.id = "t2";
    zipped.name = "Holiday photos.zip";
    zipped.size = 48'000'000;
    zipped.isZip = true;
    zipped.fileCount = 250;
    // The file list is optional and must be given a vector before entries can be pushed through
    // the arrow.
    zipped.files = std::vector<FileEntry>();
    // Names run from IMG_1000 to IMG_1249. The sizes add up to 250 × 190,000 = 47,500,000, a
    // little under the 48,000,000 of the zip.
    for (int i = 0; i < 250; ++i) zipped.files->push_back({QStringLiteral("Holiday photos/IMG_%1.jpg").arg(1000 + i), 190'000});
    zipped.message = "Here are the photos from the trip.";
    zipped.hasPassword = true;
    zipped.expiresAt = 1'800'000'000'000 + 6 * 86'400'000.0;

    render<ReceiveView>("receive-idle", [] {});
    render<ReceiveView>("receive-loading", [&] {
        model().setReceiveInput("482 913");
        Access::setLookup(model(), LookupState::loading());
    });
    render<ReceiveView>("receive-failed", [&] {
        model().setReceiveInput("000 000");
        Access::setLookup(model(), LookupState::failed("No active transfer uses that code or link."));
    });
    render<ReceiveView>("receive-found", [&] {
        model().setReceiveInput("482 913");
        Access::setLookup(model(), LookupState::found(simple));
    });
    render<ReceiveView>(
        "receive-found-zip-protected-downloading",
        [&] {
            model().setReceiveInput("482 913");
            model().setReceivePassword("pw");
            Access::setLookup(model(), LookupState::found(zipped));
            // The job carries the transfer's own id, by which the model finds the download for a
            // card. Its progress is 19,000,000 of 48,000,000, about 40 percent.
            auto running = std::make_shared<DownloadJob>(zipped.id, zipped.name, zipped.size);
            running->setState(DownloadJobState::of(DownloadJobState::Kind::downloading));
            running->setProgress(19'000'000, 3'500'000);
            Access::setDownload(model(), running);
        },
        {860, 900},
        [](ReceiveView& view) {
            // Opens the file list before the picture is taken, hence the taller window. A missing
            // card or toggle is passed over, and the picture is still saved.
            if (view.transferCard() && view.transferCard()->filesToggle()) view.transferCard()->filesToggle()->click();
        });
    render<ReceiveView>("receive-found-done", [&] {
        model().setReceiveInput("482 913");
        Access::setLookup(model(), LookupState::found(simple));
        auto finished = std::make_shared<DownloadJob>(simple.id, simple.name, simple.size);
        // The path is only part of the state to display; nothing is downloaded to it here.
        finished->setState(DownloadJobState::done(QUrl::fromLocalFile("/home/user/Downloads/Quarterly report.pdf")));
        Access::setDownload(model(), finished);
    });
}

}  // namespace
}  // namespace fw::test
