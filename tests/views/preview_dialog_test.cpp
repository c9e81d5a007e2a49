/*
 * Builds preview dialogs on real files in the test's temporary folder and checks the kind chosen,
 * the model's preview URL after closing, and what the open button hands to the desktop. The
 * dialogs are never shown; reject() and click() drive them directly. Desktop requests are caught
 * by a URL handler, so no outside program starts.
 */
#include "views/preview_dialog.h"

#include "view_test.h"

#include <QDesktopServices>
#include <QFile>
#include <QImage>
#include <QPushButton>

namespace fw::test {
namespace {

// QDesktopServices calls its handler by slot name, which needs the meta-object; as the class lives
// in a .cpp file, the .moc include at the end supplies it.
class OpenedFiles : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

class PreviewDialogTest : public ViewTest {
protected:
    QString write(const QString& name, const QByteArray& bytes, bool executable = false) {
        QFile file(tempPath(name));
        // EXPECT, since ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        if (executable) file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser);
        return file.fileName();
    }
};

TEST_F(PreviewDialogTest, ShowsImagesAndTextAsTheyAreAndAnythingElseByItsIcon) {
    const QString picture = tempPath(QStringLiteral("photo.png"));
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(picture));
    const std::pair<QString, PreviewDialog::Kind> cases[] = {
        {picture, PreviewDialog::Kind::image},
        {write(QStringLiteral("notes.txt"), "hello\n"), PreviewDialog::Kind::text},
        {write(QStringLiteral("data.bin"), QByteArray(64, '\0')), PreviewDialog::Kind::other},
        {tempPath(QString()), PreviewDialog::Kind::other},  // a folder
        // A picture that is not one: shown by its icon, not as a broken image.
        {write(QStringLiteral("fake.png"), "not a picture"), PreviewDialog::Kind::other},
    };
    for (const auto& [path, kind] : cases)
        EXPECT_EQ(PreviewDialog(model(), QUrl::fromLocalFile(path)).kind(), kind) << path.toStdString();
}

TEST_F(PreviewDialogTest, ClosingClearsThePreviewUnlessAnotherFileTookItsPlace) {
    const QUrl first = QUrl::fromLocalFile(write(QStringLiteral("a.txt"), "a"));
    const QUrl second = QUrl::fromLocalFile(write(QStringLiteral("b.txt"), "b"));
    model().setPreviewURL(first);
    PreviewDialog dialog(model(), first);
    dialog.reject();
    EXPECT_EQ(model().previewURL(), std::nullopt);

    // The model now holds b.txt while the dialog was made for a.txt, so closing it must leave the
    // model's URL alone.
    model().setPreviewURL(second);
    PreviewDialog stale(model(), first);
    stale.reject();
    EXPECT_EQ(model().previewURL(), std::optional<QUrl>(second));
}

TEST_F(PreviewDialogTest, OpenRevealsAFileThatCouldRun) {
    OpenedFiles recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    const QString script = write(QStringLiteral("install.sh"), "#!/bin/sh\n", true);
    PreviewDialog dialog(model(), QUrl::fromLocalFile(script));
    dialog.openButton()->click();
    // The handler is global and points at a local object, so it is removed before the ASSERT,
    // which could return early.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_NE(recorder.opened.first(), QUrl::fromLocalFile(script));
    // The folder is opened instead of the script; a trailing slash makes no difference.
    EXPECT_EQ(recorder.opened.first().adjusted(QUrl::StripTrailingSlash), QUrl::fromLocalFile(tempPath(QString())).adjusted(QUrl::StripTrailingSlash));
}

}  // namespace
}  // namespace fw::test

#include "preview_dialog_test.moc"
