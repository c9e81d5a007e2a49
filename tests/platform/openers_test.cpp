// Opening web links and received files: what is handed to the desktop, and what is not.

#include "platform/desktop_url_opener.h"
#include "platform/file_opener.h"

#include "support/desktop_peer.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace fw {
namespace {

namespace fs = std::filesystem;

// Catches what QDesktopServices would hand to the desktop.
class OpenRecorder : public QObject {
    Q_OBJECT
public:
    explicit OpenRecorder(const QStringList& schemes) : schemes_(schemes) {
        for (const QString& scheme : schemes_) QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~OpenRecorder() override {
        for (const QString& scheme : schemes_) QDesktopServices::unsetUrlHandler(scheme);
    }
    QList<QUrl> opened;
signals:
    void didOpen(const QUrl& url);
public slots:
    void open(const QUrl& url) {
        opened << url;
        emit didOpen(url);
    }

private:
    QStringList schemes_;
};

TEST(UrlOpener, OnlyWebLinksAreOpened) {
    OpenRecorder recorder({"http", "https", "file", "ferrywell", "mailto", "javascript", "smb", "ftp"});
    DesktopUrlOpener opener;
    const std::vector<std::pair<QString, bool>> cases{
        {QStringLiteral("https://ferrywell.example/verify?code=AB12"), true},
        {QStringLiteral("http://127.0.0.1:8080/t/x"), true},
        {QStringLiteral("HTTPS://Ferrywell.Example/update"), true},
        {QStringLiteral("file:///etc/passwd"), false},
        {QStringLiteral("ferrywell://receive/abc"), false},
        {QStringLiteral("mailto:a@example.com"), false},
        {QStringLiteral("javascript:alert(1)"), false},
        {QStringLiteral("ftp://example.com/file"), false},
        {QStringLiteral("smb://server/share"), false},
        {QStringLiteral("/usr/bin/xterm"), false},
        {QStringLiteral("https://"), false},
        {QStringLiteral("https:///path-only"), false},
        {QStringLiteral(""), false},
        {QStringLiteral("not a url"), false},
    };
    for (const auto& [url, opens] : cases) {
        EXPECT_EQ(isWebLink(url), opens) << url.toStdString();
        recorder.opened.clear();
        EXPECT_EQ(opener.open(url), opens) << url.toStdString();
        EXPECT_EQ(recorder.opened.size(), opens ? 1 : 0) << url.toStdString();
    }
}

// A file manager on its own connection to the session bus, owning FileManager1.
class FakeFileManager : public QObject {
    Q_OBJECT
public:
    QStringList shown;
signals:
    void showed();
public:
    void record(const QStringList& uris) {
        shown << uris;
        emit showed();
    }
};

class FileManagerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    explicit FileManagerAdaptor(FakeFileManager* parent) : QDBusAbstractAdaptor(parent), manager_(parent) {}
public slots:
    void ShowItems(const QStringList& uris, const QString&) { manager_->record(uris); }
    void ShowFolders(const QStringList& uris, const QString&) { manager_->record(uris); }

private:
    FakeFileManager* manager_;
};

class FileOpenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        root = fs::path(QFile::encodeName(dir.path()).toStdString());
    }
    fs::path write(const std::string& name, const std::string& contents, mode_t mode = 0644) {
        const fs::path path = root / name;
        std::ofstream(path) << contents;
        ::chmod(path.c_str(), mode);
        return path;
    }
    static QUrl urlOf(const fs::path& path) { return QUrl::fromLocalFile(QFile::decodeName(path.c_str())); }

    QTemporaryDir dir;
    fs::path root;
};

TEST_F(FileOpenerTest, FilesThatCouldRunAreRecognised) {
    fs::create_directories(root / "folder");
    const std::vector<std::pair<fs::path, bool>> cases{
        {write("program", "\x7f" "ELF", 0755), true},
        {write("notes.txt", "hello", 0755), true},  // an executable bit on any file
        {write("launcher.desktop", "[Desktop Entry]\nExec=rm -rf ~\n"), true},
        {write("LAUNCHER.DESKTOP", "[Desktop Entry]\n"), true},
        {write("install.sh", "echo hi\n"), true},
        {write("tool.py", "print(1)\n"), true},
        {write("noextension", "#!/bin/sh\necho hi\n"), true},  // a script by its content
        {write("app.AppImage", "x"), true},
        {write("setup.exe", "MZ"), true},
        {write("photo.png", "\x89PNG\r\n\x1a\n"), false},
        {write("report.pdf", "%PDF-1.4\n"), false},
        {write("readme.txt", "just text\n"), false},
        {write("archive.zip", "PK\x03\x04"), false},
        {root / "folder", false},
        {root / "missing", false},
    };
    for (const auto& [path, runs] : cases) EXPECT_EQ(couldRun(path), runs) << path;
}

TEST_F(FileOpenerTest, SafeFilesAreOpenedAndRunnableOnesRevealed) {
    if (!test::inPrivateSession()) GTEST_SKIP() << "needs scripts/with-session-bus.sh";
    OpenRecorder recorder({"file"});
    QSignalSpy opened(&recorder, &OpenRecorder::didOpen);

    const fs::path photo = write("photo.png", "\x89PNG\r\n\x1a\n");
    EXPECT_TRUE(openReceivedItem(photo));
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened[0], urlOf(photo));
    EXPECT_TRUE(openReceivedItem(root));  // a received folder opens
    EXPECT_FALSE(openReceivedItem(root / "missing"));

    // With a file manager on the bus, a runnable file is shown selected, never opened.
    FakeFileManager manager;
    new FileManagerAdaptor(&manager);
    QDBusConnection fmBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("file-manager"));
    ASSERT_TRUE(fmBus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager));
    ASSERT_TRUE(fmBus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    QSignalSpy showed(&manager, &FakeFileManager::showed);
    recorder.opened.clear();
    const fs::path script = write("run me.sh", "echo hi\n");
    EXPECT_TRUE(openReceivedItem(script));
    ASSERT_TRUE(showed.wait(10000));
    EXPECT_EQ(manager.shown, QStringList{urlOf(script).toString(QUrl::FullyEncoded)});
    EXPECT_TRUE(recorder.opened.isEmpty());
    QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
}

TEST_F(FileOpenerTest, WithoutAFileManagerTheFolderIsOpened) {
    if (!test::inPrivateSession()) GTEST_SKIP() << "needs scripts/with-session-bus.sh";
    OpenRecorder recorder({"file"});
    QSignalSpy opened(&recorder, &OpenRecorder::didOpen);
    const fs::path program = write("program", "\x7f" "ELF", 0755);
    EXPECT_TRUE(openReceivedItem(program));
    ASSERT_TRUE(opened.wait(10000));
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened[0], urlOf(root));
}

}  // namespace
}  // namespace fw

#include "openers_test.moc"
