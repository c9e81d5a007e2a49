/*
 * Puts a download job into a state, builds the row that shows it and reads back the row's texts,
 * button titles and bar. Some tests set the state first and check what the new row starts with;
 * others change the job under a living row and check that it follows. Opening goes through the
 * desktop services, where a recorder takes the file URLs for the length of a test, so no program
 * starts. What passes through the event loop is read after processEvents().
 */
#include "views/download_job_view.h"

#include "view_test.h"
#include "views/elided_label.h"
#include "views/formatters.h"
#include "views/progress_line.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QDir>
#include <QFile>

namespace fw::test {
namespace {

using Kind = DownloadJobState::Kind;

// Records what the file opener hands to the desktop (it opens files and folders through
// the desktop services; without a session bus it reveals by opening the folder).
class OpenRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Called by its name through the meta-object system, so it must stay a slot that takes one
    // QUrl; renaming it means changing the string in SetUp() too.
    void open(const QUrl& url) { opened.append(url); }
};

class DownloadJobViewTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        // The handler holds for the whole process, not for this fixture, so TearDown() has to
        // remove it before the recorder is destroyed.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    }
    void TearDown() override {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        ViewTest::TearDown();
    }
    // The total of 4096 bytes is what the expected shares are worked out from: 1024 received is
    // 25%.
    DownloadJobPtr job = std::make_shared<DownloadJob>(QStringLiteral("t1"), QStringLiteral("photos.zip"), 4096);
    OpenRecorder recorder;
};

TEST_F(DownloadJobViewTest, ContentByState) {
    const QString downloads = tempPath(QStringLiteral("Downloads"));
    // Set once for all cases: changing the state keeps the progress, so the starting row shows 25%
    // as well. The rows that unzip or have ended leave it out.
    job->setProgress(1024, 512);
    struct Case {
        DownloadJobState state;
        QStringList texts;
        QStringList buttons;
    };
    const QString bytes = formatByteCount(1024) + QStringLiteral(" of ") + formatByteCount(4096);
    // 3072 bytes are left at 512 a second, which makes 6 s.
    const QString rate = QStringLiteral(" · ") + formatRate(512) + QStringLiteral(" · 6s left");
    const Case cases[] = {
        {DownloadJobState::of(Kind::starting), {QStringLiteral("Starting…") + rate, QStringLiteral("25%")},
         {QStringLiteral("Cancel")}},
        {DownloadJobState::of(Kind::downloading), {bytes + rate, QStringLiteral("25%")}, {QStringLiteral("Cancel")}},
        {DownloadJobState::of(Kind::unzipping), {QStringLiteral("Unzipping…")}, {}},
        {DownloadJobState::done(QUrl::fromLocalFile(downloads + QStringLiteral("/photos.zip"))),
         {QStringLiteral("Saved to Downloads")},
         {QStringLiteral("Preview"), QStringLiteral("Open"), QStringLiteral("Show in Folder")}},
        // A folder that unzipping produced names the folder that holds it, too.
        {DownloadJobState::done(QUrl::fromLocalFile(downloads + QStringLiteral("/photos/"))),
         {QStringLiteral("Saved to Downloads")},
         {QStringLiteral("Preview"), QStringLiteral("Open"), QStringLiteral("Show in Folder")}},
        {DownloadJobState::failed(QStringLiteral("Wrong password.")), {QStringLiteral("Wrong password.")}, {}},
        {DownloadJobState::of(Kind::cancelled), {QStringLiteral("Download cancelled")}, {}},
    };
    // A new row for each state, so this covers what the constructor builds, not how a row changes
    // from one state to the next.
    for (const Case& c : cases) {
        job->setState(c.state);
        DownloadJobView view(model(), job);
        EXPECT_EQ(view.texts(), c.texts) << static_cast<int>(c.state.kind);
        EXPECT_EQ(view.buttonTitles(), c.buttons) << static_cast<int>(c.state.kind);
    }
}

TEST_F(DownloadJobViewTest, BarIsEmptyForAnEmptyTransferAndNeverOverfull) {
    // With a total of 0 the share would be 100 / 0; the bar has to stay at 0 instead.
    auto empty = std::make_shared<DownloadJob>(QStringLiteral("e"), QStringLiteral("e"), 0);
    empty->setState(DownloadJobState::of(Kind::downloading));
    empty->setProgress(100, 0);
    DownloadJobView emptyView(model(), empty);
    EXPECT_EQ(emptyView.progressLine()->barValue(), 0);

    job->setState(DownloadJobState::of(Kind::downloading));
    DownloadJobView view(model(), job);
    const auto widgets = view.findChildren<QWidget*>();
    // Twice the total: 8192 of 4096 is 200%, held at the bar's full 1000 and at 100%. The widget
    // list was taken before this, so equal pointers afterwards show that the row was not rebuilt.
    job->setProgress(8192, 10);
    EXPECT_EQ(view.progressLine()->barValue(), 1000);
    EXPECT_EQ(view.progressLine()->percent(), QStringLiteral("100%"));
    EXPECT_EQ(view.findChildren<QWidget*>(), widgets);  // updated in place
}

TEST_F(DownloadJobViewTest, CancelAsksTheJobOnceAndTheRowFollowsItsState) {
    int cancels = 0;
    job->setState(DownloadJobState::of(Kind::starting));
    // Counts only and leaves the state alone, so the row must still say Starting… after both
    // clicks. It changes when the job itself is set to cancelled.
    job->setCanceller([&] { ++cancels; });
    DownloadJobView view(model(), job);
    view.button(QStringLiteral("Cancel"))->click();
    view.button(QStringLiteral("Cancel"))->click();
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(view.texts().first(), QStringLiteral("Starting…"));
    job->setState(DownloadJobState::of(Kind::cancelled));
    EXPECT_EQ(view.texts(), QStringList{QStringLiteral("Download cancelled")});
    EXPECT_TRUE(view.buttonTitles().isEmpty());
}

TEST_F(DownloadJobViewTest, QuickLookHandsTheSavedItemToThePreview) {
    const QUrl folder = QUrl::fromLocalFile(tempPath(QStringLiteral("unzipped")));
    job->setState(DownloadJobState::done(folder));
    DownloadJobView view(model(), job);
    view.button(QStringLiteral("Preview"))->click();
    EXPECT_EQ(model().previewURL(), std::optional<QUrl>(folder));
}

TEST_F(DownloadJobViewTest, OpenRunsNothingThatCameFromSomeoneElse) {
    // A document opens; a script with an executable bit and a desktop entry are revealed
    // in their folder instead.
    const QString folder = tempPath(QStringLiteral("Downloads"));
    QDir().mkpath(folder);
    auto write = [&](const QString& name, const QByteArray& bytes, bool executable) {
        QFile file(folder + QLatin1Char('/') + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        if (executable) file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser);
        return file.fileName();
    };
    const QString document = write(QStringLiteral("notes.txt"), "hello", false);
    const QString script = write(QStringLiteral("run.sh"), "#!/bin/sh\necho hi\n", true);
    // No executable bit here: the desktop entry has to be held back for what it is.
    const QString launcher = write(QStringLiteral("app.desktop"), "[Desktop Entry]\nExec=true\n", false);

    struct Case {
        QString file;
        QUrl expected;
    };
    const Case cases[] = {
        {document, QUrl::fromLocalFile(document)},
        {script, QUrl::fromLocalFile(folder)},
        {launcher, QUrl::fromLocalFile(folder)},
    };
    for (const Case& c : cases) {
        recorder.opened.clear();
        job->setState(DownloadJobState::done(QUrl::fromLocalFile(c.file)));
        DownloadJobView view(model(), job);
        view.button(QStringLiteral("Open"))->click();
        processEvents();
        ASSERT_EQ(recorder.opened.size(), 1) << c.file.toStdString();
        // A folder's URL may come with or without its closing slash; both count as the same place.
        EXPECT_EQ(recorder.opened.first().adjusted(QUrl::StripTrailingSlash), c.expected.adjusted(QUrl::StripTrailingSlash))
            << c.file.toStdString();
    }
}

TEST_F(DownloadJobViewTest, LongFolderNameGivesWayToTheButtons) {
    const QString folder = QStringLiteral("Downloads from the shared project drive of the design team, spring season");
    job->setState(DownloadJobState::done(QUrl::fromLocalFile(tempPath(folder) + QStringLiteral("/photos.zip"))));
    DownloadJobView view(model(), job);
    // The row reports the whole sentence; the label shortens it once it has a width, and keeps the
    // whole in its tooltip.
    EXPECT_EQ(view.texts(), QStringList{QStringLiteral("Saved to ") + folder});
    view.resize(420, view.sizeHint().height());
    // Widths are real only after the layout has run, so the row is shown and its events are
    // handled before the label and the buttons are measured.
    view.show();
    processEvents();
    EXPECT_LE(view.minimumSizeHint().width(), 420);
    // Shortened on its one line; the buttons keep their room.
    const auto* saved = view.findChild<ElidedLabel*>();
    ASSERT_NE(saved, nullptr);
    EXPECT_TRUE(saved->text().endsWith(QStringLiteral("…"))) << saved->text().toStdString();
    EXPECT_EQ(saved->toolTip(), QStringLiteral("Saved to ") + folder);
    for (const char* title : {"Preview", "Open", "Show in Folder"}) {
        const QAbstractButton* button = view.button(QString::fromUtf8(title));
        ASSERT_NE(button, nullptr);
        EXPECT_GE(button->width(), button->sizeHint().width()) << title;
        // Room either side of the title, a long one too.
        EXPECT_GE(button->width() - button->fontMetrics().horizontalAdvance(button->text()), 28) << title;
        EXPECT_LE(button->mapTo(&view, QPoint(button->width(), 0)).x(), view.width()) << title;
    }
}

TEST_F(DownloadJobViewTest, SavedFolderNameIsTheParentOfTheResult) {
    EXPECT_EQ(DownloadJobView::savedFolderName(QUrl::fromLocalFile(QStringLiteral("/home/a/Downloads/x.pdf"))),
              QStringLiteral("Downloads"));
    // The closing slash of an unzipped folder must not count as an empty last name, or the answer
    // would be unzipped instead of Downloads.
    EXPECT_EQ(DownloadJobView::savedFolderName(QUrl(QStringLiteral("file:///home/a/Downloads/unzipped/"))),
              QStringLiteral("Downloads"));
    EXPECT_EQ(DownloadJobView::savedFolderName(QUrl::fromLocalFile(QStringLiteral("/srv/In Box/a b"))),
              QStringLiteral("In Box"));
}

}  // namespace
}  // namespace fw::test

#include "download_job_view_test.moc"
