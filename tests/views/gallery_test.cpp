// Gallery.Views: every shared view in each of its states, light and dark, as PNG files in
// $FERRYWELL_SCREENSHOT_DIR (nothing happens without it).

#include "platform/settings.h"
#include "view_test.h"
#include "views/account_footer.h"
#include "views/style/brand.h"
#include "views/card.h"
#include "views/download_job_view.h"
#include "views/drop_zone.h"
#include "views/file_icon.h"
#include "views/icons.h"
#include "views/notice_banner.h"
#include "views/preview_dialog.h"
#include "views/progress_line.h"
#include "views/qr_code_view.h"
#include "views/result_card.h"
#include "views/send_job_view.h"
#include "views/share_button.h"
#include "views/sign_in_sheet.h"
#include "views/update_banner.h"
#include "views/style/view_style.h"
#include "views/style/theme.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace fw::test {
namespace {

using Kind = SendJobState::Kind;
using DKind = DownloadJobState::Kind;

// Renders the shared views into picture files and holds no expectations about them. Views() sets
// the folder and the theme, then renderAll() builds each view in a chosen state and passes it to
// shoot() or shootWindow(). The two differ in ownership: shoot() takes a widget made with new and
// destroys it with the page, shootWindow() leaves a window to its caller.
class Gallery : public ViewTest {
protected:
    QString folder;
    // Only names the files, as in views-symbols-dark.png. The look itself comes from applyTheme(),
    // so the two must be set together.
    QString theme;

    // Lays the view out on a window-coloured page of the given width and saves it.
    void shoot(const QString& name, QWidget* view, int width = 620, int height = 0) {
        QWidget page;
        page.setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(&page);
        layout->setContentsMargins(20, 20, 20, 20);
        // From here the page owns the view and destroys it when this method returns. So the view
        // must be made with new, and the caller must not use it again.
        view->setParent(&page);
        layout->addWidget(view);
        page.setFixedWidth(width);
        // A height is for views that fill the room they get, such as a full drop zone; at 0 the
        // content decides.
        if (height > 0) page.setFixedHeight(height);
        page.show();
        page.adjustSize();
        // As a scroll area or a window gives it: the height its content needs at this width.
        if (height <= 0 && page.hasHeightForWidth()) page.setFixedHeight(page.heightForWidth(width));
        processEvents();
        page.grab().save(QStringLiteral("%1/views-%2-%3.png").arg(folder, name, theme));
    }

    void shootWindow(const QString& name, QWidget* window) {
        window->show();
        window->adjustSize();
        processEvents();
        window->grab().save(QStringLiteral("%1/views-%2-%3.png").arg(folder, name, theme));
        // Hidden, not deleted: the windows passed in are local variables of renderAll(), and one
        // left open would stay on screen while the next is drawn.
        window->hide();
    }

    // Only the name, the size and the state are needed; a job that is uploading adds bytes sent
    // and speed. toSelf and items are given when the job is made, the state and the progress are
    // set on it afterwards.
    SendJobPtr job(const QString& name, int64_t size, SendJobState state, int64_t sent = 0, double speed = 0,
                   bool toSelf = false, int items = 1) {
        auto j = sendJob(name, size, toSelf, items);
        j->setState(std::move(state));
        j->setProgress(sent, speed);
        return j;
    }

    // Stacks views for one picture. The box owns them and has no owner itself until shoot() takes
    // it. With a spacing of 0 the rows touch, as the banners do.
    QWidget* column(std::initializer_list<QWidget*> widgets, int spacing = 16) {
        auto* box = new QWidget;
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(spacing);
        for (QWidget* w : widgets) layout->addWidget(w);
        return box;
    }

    void renderAll();
};

// Runs once for each theme on the same model. The blocks that set the window drag, the account or
// the sign-in state therefore clear it again, or the next pictures and the dark round would start
// from it. These states are set before the view is built, so the pictures show what its
// constructor makes of them.
void Gallery::renderAll() {
    AppModel& m = model();

    // Symbols: every name of the table, in the text colour and in the brand colour.
    {
        auto* sheet = new QWidget;
        auto* grid = new QGridLayout(sheet);
        // A list of its own: a symbol added to the table of icons shows up here only once its name
        // is added too.
        const char* names[] = {
            "paperplane", "paperplane.fill", "paperplane.circle.fill", "arrow.down.circle", "arrow.down.circle.fill",
            "arrow.up.circle.fill", "arrow.down.app.fill", "arrow.clockwise", "arrow.uturn.backward",
            "laptopcomputer.and.iphone", "iphone.and.arrow.forward", "clock.arrow.circlepath", "info.circle.fill",
            "xmark", "xmark.circle", "xmark.circle.fill", "checkmark", "checkmark.circle.fill",
            "exclamationmark.triangle.fill", "wifi.exclamationmark", "person.crop.circle.fill",
            "person.crop.circle.badge.checkmark", "link", "number", "safari", "square.and.arrow.up",
            "doc.on.clipboard", "ellipsis.circle", "folder", "gearshape", "plus", "minus.circle.fill", "power",
            "qrcode", "tray", "tray.and.arrow.down.fill",
        };
        int i = 0;
        for (const char* name : names) {
            auto* cell = new QWidget;
            auto* v = new QVBoxLayout(cell);
            auto* icons = new QHBoxLayout;
            auto* a = new QLabel;
            // The same symbol by both ways of making one: as an icon in the text colour, and as a
            // pixmap of a given size and colour.
            a->setPixmap(primarySymbolIcon(QString::fromLatin1(name)).pixmap(24));
            auto* b = new QLabel;
            b->setPixmap(symbolPixmap(QString::fromLatin1(name), 32, brandGreen()));
            icons->addWidget(a);
            icons->addWidget(b);
            v->addLayout(icons);
            auto* caption = makeLabel(QString::fromLatin1(name), TextStyle::caption2);
            v->addWidget(caption);
            // Five to a row: index 7, arrow.clockwise, lands in row 1, column 2.
            grid->addWidget(cell, i / 5, i % 5);
            ++i;
        }
        shoot(QStringLiteral("symbols"), sheet, 900);
    }

    // Drop zones.
    {
        auto* full = new DropZone(m, QStringLiteral("paperplane"), QStringLiteral("Drop files to send"),
                                  QStringLiteral("Or choose them. Folders are zipped while they upload."), false, {});
        auto* choose = new QPushButton(QStringLiteral("Choose Files…"));
        makeProminent(choose);
        full->addAction(choose);
        shoot(QStringLiteral("drop-zone-full"), full, 620, 420);
        // Set before the two zones are made, so they have to read the flag at the start and not
        // wait for it to change. Only the full zone lights up; the compact one below it keeps its
        // plain look.
        m.setWindowDropTargeted(true);
        auto* lit = new DropZone(m, QStringLiteral("paperplane"), QStringLiteral("Drop files to send"),
                                 QStringLiteral("Or choose them."), false, {});
        auto* compactDuringWindowDrag = new DropZone(m, QStringLiteral("plus"), QStringLiteral("Drop more here"),
                                                     QString(), true, {});
        shoot(QStringLiteral("drop-zone-window-drag"), column({lit, compactDuringWindowDrag}), 620, 520);
        m.setWindowDropTargeted(false);
        auto* compact = new DropZone(m, QStringLiteral("iphone.and.arrow.forward"),
                                     QStringLiteral("Drop files to send to your devices"),
                                     QStringLiteral("They appear on your phone, the web and your other computers."),
                                     true, {});
        compact->addAction(new QPushButton(QStringLiteral("Choose Files…")));
        auto* bare = new DropZone(m, QStringLiteral("plus"), QStringLiteral("Drop more here"), QString(), true, {});
        shoot(QStringLiteral("drop-zone-compact"), column({compact, bare}));
    }

    // Card and progress lines.
    {
        auto* card = new Card;
        card->addWidget(makeLabel(QStringLiteral("A card with one line"), TextStyle::body));
        auto* lines = new Card;
        lines->contentLayout()->addWidget(new ProgressLine({0, 0, 0, 0, std::nullopt, QStringLiteral("Preparing…")}));
        // 44040192 of 104857600 is exactly 0.42, and the rest at 3355443 a second takes about 18
        // s. The line is given the share and the time, so they have to be made to agree by hand.
        lines->contentLayout()->addWidget(new ProgressLine({0.42, 44040192, 104857600, 3355443, 18.2, std::nullopt}));
        // The 4000 s does not follow from the other numbers, which would give under 3 s; it puts a
        // time of over an hour on the line.
        lines->contentLayout()->addWidget(new ProgressLine({0.97, 101711872, 104857600, 1200000, 4000, std::nullopt}));
        lines->contentLayout()->addWidget(new ProgressLine({1, 104857600, 104857600, 0, std::nullopt, QStringLiteral("Finishing…")}));
        shoot(QStringLiteral("card-progress"), column({card, lines}));
    }

    // Banners.
    {
        auto* notice = new NoticeBanner(m, QStringLiteral("Extended by 3 days."));
        auto* update = new UpdateBanner(
            m, UpdateInfo{QStringLiteral("1.4.0"), std::nullopt, QStringLiteral("Faster uploads and a new tray panel.")});
        // Without notes, so the banner has only the version to show.
        auto* bare = new UpdateBanner(m, UpdateInfo{QStringLiteral("1.4.1"), std::nullopt, std::nullopt});
        auto* box = column({update, bare, notice}, 0);
        shoot(QStringLiteral("banners"), box, 700);
    }

    // Account footer, both faces, at the sidebar's ideal width.
    {
        // Comes first, while the model has no token yet.
        auto* out = new AccountFooter(m);
        shoot(QStringLiteral("footer-signed-out"), out, 210);
        // The token and the answer about the account are both set before the footer is made.
        ViewTestAccess::setToken(m, QStringLiteral("token"));
        MeResponse me;
        me.signedIn = true;
        // The user is optional and has to exist before its address is written through the arrow.
        me.user = UserInfo{};
        me.user->email = QStringLiteral("jordan.lee.photography@example.org");
        me.plans = std::map<QString, QString>{{QStringLiteral("transfer"), QStringLiteral("pro")}};
        ViewTestAccess::setMe(m, me);
        auto* in = new AccountFooter(m);
        shoot(QStringLiteral("footer-signed-in"), in, 210);
        ViewTestAccess::setToken(m, std::nullopt);
        ViewTestAccess::setMe(m, std::nullopt);
    }

    // Result cards.
    {
        auto e = entry();
        shoot(QStringLiteral("result-card"), new ResultCard(m, e, [] {}), 720);
        e.toSelf = true;
        auto* copied = new ResultCard(m, e);
        // Called directly instead of through a click, and right before the picture, so that the
        // card is caught in its state after a copy.
        copied->copy(e.url, QStringLiteral("link"));
        shoot(QStringLiteral("result-card-to-self-copied"), copied, 720);
    }

    // Long texts: names that must stay within their lines, messages that wrap.
    {
        auto e = entry();
        // Underscores and no spaces leave a line break nowhere to go; the second name has spaces
        // and can break between words.
        e.name = QStringLiteral("Camera_roll_export_2026_03_10_full_resolution_originals_with_raw_sidecars_and_edits.zip");
        auto* unbroken = new ResultCard(m, e, [] {});
        e.name = QStringLiteral("The complete wedding album of Alex and Sam with every edited picture from the day and "
                                "the evening reception.zip");
        auto* words = new ResultCard(m, e);
        shoot(QStringLiteral("result-card-long-names"), column({unbroken, words}), 720);
        auto* notice = new NoticeBanner(m, QStringLiteral("Couldn't extend: The transfer could not be extended because "
                                                          "the service is being updated right now. Try again in a few "
                                                          "minutes."));
        auto* update = new UpdateBanner(
            m, UpdateInfo{QStringLiteral("1.5.0"), std::nullopt,
                          QStringLiteral("Faster uploads, a new tray panel, resumable downloads over flaky networks and "
                                         "many smaller fixes across the whole application.")});
        const QString longName = QStringLiteral(
            "Camera_roll_export_2026_03_10_full_resolution_originals_with_raw_sidecars_and_edits.zip");
        // 293601280 of 734003200 bytes is 40%; the other 440401920 at 9437184 a second take about
        // 47 s.
        auto* running = new SendJobView(m, job(longName, 734003200, SendJobState::of(Kind::uploading), 293601280, 9437184),
                                        false);
        auto* failed = new SendJobView(
            m, job(longName, 1000, SendJobState::failed(QStringLiteral("The network connection was lost while the last "
                                                                       "parts were being uploaded to the service."))),
            false);
        auto* compactFailed = new SendJobView(
            m, job(longName, 1000, SendJobState::failed(QStringLiteral("The network connection was lost while the last "
                                                                       "parts were being uploaded."))),
            true);
        shoot(QStringLiteral("long-texts"), column({update, notice, running, failed, compactFailed}), 560);
        ViewTestAccess::setSignIn(m, SignInState::failed(QStringLiteral(
                                         "The service could not be reached because the network connection was lost "
                                         "while the sign-in code was being requested.")));
        SignInSheet sheet(m);
        shootWindow(QStringLiteral("sign-in-sheet-failed-long"), &sheet);
        ViewTestAccess::setSignIn(m, std::nullopt);
    }

    // Send jobs, compact.
    {
        // Uploading, preparing, failed, cancelled and done in one narrow column. The first has
        // sent a third, 1048576 of 3145728 bytes, and has 4 s left at 524288 a second.
        auto* rows = column({
            new SendJobView(m, job(QStringLiteral("Quarterly report – final version with appendix.pdf"), 3145728,
                                   SendJobState::of(Kind::uploading), 1048576, 524288),
                            true),
            new SendJobView(m, job(QStringLiteral("Preparing.zip"), 3145728, SendJobState::of(Kind::preparing)), true),
            new SendJobView(m, job(QStringLiteral("Holiday.mov"), 1000,
                                   SendJobState::failed(QStringLiteral("The network connection was lost."))),
                            true),
            new SendJobView(m, job(QStringLiteral("Old draft.docx"), 1000, SendJobState::of(Kind::cancelled)), true),
            new SendJobView(m, job(QStringLiteral("Photos.zip"), 1000, SendJobState::done(entry())), true),
        });
        shoot(QStringLiteral("send-job-compact"), rows, 420);
    }

    // Send jobs, full.
    {
        // Three stages of a running job. The first is marked as sent to self and holds 12 items;
        // the second is at 40%; the third has sent all its bytes and is finishing, so its speed is
        // 0.
        auto* running = column({
            new SendJobView(m, job(QStringLiteral("Design assets.zip"), 734003200, SendJobState::of(Kind::preparing), 0, 0,
                                   true, 12),
                            false),
            new SendJobView(m, job(QStringLiteral("Interview.mp4"), 734003200, SendJobState::of(Kind::uploading),
                                   293601280, 9437184),
                            false),
            new SendJobView(m, job(QStringLiteral("Interview.mp4"), 734003200, SendJobState::of(Kind::finishing),
                                   734003200, 0),
                            false),
        });
        shoot(QStringLiteral("send-job-full-running"), running, 720);
        auto* ended = column({
            new SendJobView(m, job(QStringLiteral("Interview.mp4"), 1000,
                                   SendJobState::failed(QStringLiteral("Upload failed (HTTP 500)."))),
                            false),
            new SendJobView(m, job(QStringLiteral("Interview.mp4"), 1000, SendJobState::of(Kind::cancelled)), false),
        });
        shoot(QStringLiteral("send-job-full-ended"), ended, 720);
        shoot(QStringLiteral("send-job-full-done"),
              new SendJobView(m, job(QStringLiteral("Photos.zip"), 1000, SendJobState::done(entry())), false), 720);
    }

    // Download jobs.
    {
        auto make = [](DownloadJobState state, int64_t received, double speed) {
            auto d = std::make_shared<DownloadJob>(QStringLiteral("t"), QStringLiteral("Photos.zip"), 52428800);
            d->setState(std::move(state));
            d->setProgress(received, speed);
            return d;
        };
        // Only a path: no file is written there. The row takes the folder's name, Downloads, from
        // it.
        const QString saved = QDir::homePath() + QStringLiteral("/Downloads/Photos.zip");
        // The second row has 20971520 of 52428800 bytes, which is 40%; the rest at 4194304 a
        // second takes 7.5 s.
        auto* rows = column({
            new DownloadJobView(m, make(DownloadJobState::of(DKind::starting), 0, 0)),
            new DownloadJobView(m, make(DownloadJobState::of(DKind::downloading), 20971520, 4194304)),
            new DownloadJobView(m, make(DownloadJobState::of(DKind::unzipping), 52428800, 0)),
            new DownloadJobView(m, make(DownloadJobState::done(QUrl::fromLocalFile(saved)), 52428800, 0)),
            new DownloadJobView(m, make(DownloadJobState::failed(QStringLiteral("Wrong password.")), 0, 0)),
            new DownloadJobView(m, make(DownloadJobState::of(DKind::cancelled), 0, 0)),
        });
        shoot(QStringLiteral("download-job"), rows, 620);
        const QString deep = QDir::homePath() +
                             QStringLiteral("/Downloads from the shared project drive of the design team/Photos.zip");
        // The page's margins of 20 on each side leave the row 420, the width that the download
        // row's own test uses for a long folder name.
        shoot(QStringLiteral("download-job-long-folder"),
              new DownloadJobView(m, make(DownloadJobState::done(QUrl::fromLocalFile(deep)), 52428800, 0)), 460);
    }

    // Sign-in sheet in its three states, and the prompt.
    {
        // The name ends up in the file name, as in views-sign-in-sheet-waiting-light.png; the
        // state goes into the model.
        const std::pair<const char*, std::optional<SignInState>> states[] = {
            {"starting", SignInState::starting()},
            {"waiting", SignInState::waiting(QStringLiteral("WDJB-MJHT"), QStringLiteral("https://ferrywell.example/device"))},
            {"failed", SignInState::failed(QStringLiteral("The sign-in code expired. Try again."))},
        };
        for (const auto& [name, state] : states) {
            ViewTestAccess::setSignIn(m, state);
            // Inside the loop, so each sheet is gone before the state changes for the next.
            SignInSheet sheet(m);
            shootWindow(QStringLiteral("sign-in-sheet-") + QString::fromLatin1(name), &sheet);
        }
        ViewTestAccess::setSignIn(m, std::nullopt);
        shoot(QStringLiteral("sign-in-prompt"),
              new SignInPrompt(m, QStringLiteral("Sign in to send files to your phone and your other computers, and to "
                                                 "get what they send here.")),
              620, 420);
    }

    // QR code, share button, icons of files and types.
    {
        auto* box = new QWidget;
        auto* row = new QHBoxLayout(box);
        row->addWidget(new QRCodeView(QStringLiteral("https://ferrywell.example/d/abc123"), 150));
        row->addWidget(new QRCodeView(QStringLiteral("https://ferrywell.example/d/abc123"), 180));
        row->addWidget(new ShareButton(m, {QUrl(QStringLiteral("https://ferrywell.example/d/abc123"))}, QStringLiteral("Share…")));
        // Takes up the spare width, so the codes and the button keep to the left.
        row->addStretch(1);
        shoot(QStringLiteral("qr-share"), box, 620);

        auto* icons = new QWidget;
        auto* grid = new QGridLayout(icons);
        // A folder, an executable script and a path that leads nowhere. The first two are made
        // before the icons, which are given the path and not a kind; missing.pdf is never written.
        const QString sample = tempPath(QStringLiteral("sample"));
        QDir().mkpath(sample);
        QFile script(sample + QStringLiteral("/run.sh"));
        script.open(QIODevice::WriteOnly);
        script.write("#!/bin/sh\n");
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner);
        // Hides the column() helper until the end of this block.
        int column = 0;
        for (const QString& path : {sample, script.fileName(), sample + QStringLiteral("/missing.pdf")}) {
            grid->addWidget(new FileIcon(path, 28), 0, column);
            // Only the caption moves the column on, so icon and caption share one.
            grid->addWidget(makeLabel(QFileInfo(path).fileName(), TextStyle::caption2), 1, column++);
        }
        column = 0;
        for (const char* name : {"a.tar.gz", "photo.jpg", "Makefile", "movie.mov", "notes.txt", "report.pdf", "song.mp3",
                                 "sheet.xlsx"}) {
            // Given a bare name, with no file behind it: these icons can go by the name alone.
            grid->addWidget(new TypeIcon(QString::fromLatin1(name), 40), 2, column);
            grid->addWidget(makeLabel(QString::fromLatin1(name), TextStyle::caption2), 3, column++);
        }
        shoot(QStringLiteral("file-icons"), icons, 620);
    }

    // Preview of a text file and of something it cannot show.
    {
        const QString text = tempPath(QStringLiteral("readme.txt"));
        QFile file(text);
        file.open(QIODevice::WriteOnly);
        file.write("Ferrywell\n\nThis text file is shown as it is in the preview.\n");
        // Closed first, so that the text has reached the file when the dialog reads it.
        file.close();
        PreviewDialog textPreview(m, QUrl::fromLocalFile(text));
        shootWindow(QStringLiteral("preview-text"), &textPreview);
        const QString binary = tempPath(QStringLiteral("archive.tar.gz"));
        QFile bin(binary);
        bin.open(QIODevice::WriteOnly);
        // The name says archive, the content is one control byte 4096 times over, so there is
        // neither a real archive nor readable text in it.
        bin.write(QByteArray(4096, '\x1f'));
        bin.close();
        PreviewDialog other(m, QUrl::fromLocalFile(binary));
        shootWindow(QStringLiteral("preview-other"), &other);
        const QString picture = tempPath(QStringLiteral("picture.png"));
        // A new image has undefined pixels; the gradient covers the whole of it, so none are left.
        QImage image(480, 320, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 480, 320);
        gradient.setColorAt(0, brandGreen());
        gradient.setColorAt(1, QColor(20, 60, 120));
        painter.fillRect(image.rect(), gradient);
        painter.end();
        image.save(picture);
        PreviewDialog imagePreview(m, QUrl::fromLocalFile(picture));
        shootWindow(QStringLiteral("preview-image"), &imagePreview);
    }
}

// The one test here. Without the variable it is skipped before the theme is touched; with an empty
// folder the file names would start at the root of the file system.
TEST_F(Gallery, Views) {
    folder = qEnvironmentVariable("FERRYWELL_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "FERRYWELL_SCREENSHOT_DIR is not set";
    QDir().mkpath(folder);
    for (const char* name : {"light", "dark"}) {
        theme = QString::fromLatin1(name);
        applyTheme(theme);
        renderAll();
    }
    // The theme belongs to the application, so the choice made here is taken back for the tests
    // that run after this one.
    applyTheme(std::nullopt);
}

}  // namespace
}  // namespace fw::test
