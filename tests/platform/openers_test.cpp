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

#include <elf.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

namespace fw {
namespace {

namespace fs = std::filesystem;

// Catches what QDesktopServices would hand to the desktop.
class OpenRecorder : public QObject {
    Q_OBJECT
public:
    // Handlers are set per scheme for the whole process. The slot is looked up by the name "open",
    // so it must stay a slot that takes a QUrl.
    explicit OpenRecorder(const QStringList& schemes) : schemes_(schemes) {
        for (const QString& scheme : schemes_) QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    // Gives the schemes back, so a later test in this process does not inherit handlers from this
    // one.
    ~OpenRecorder() override {
        for (const QString& scheme : schemes_) QDesktopServices::unsetUrlHandler(scheme);
    }
    QList<QUrl> opened;
signals:
    // Lets a test wait on the event loop for an open that arrives after the call that caused it
    // has returned.
    void didOpen(const QUrl& url);
public slots:
    // The list is filled before the signal goes out, so whoever wakes on the signal finds the URL
    // already there.
    void open(const QUrl& url) {
        opened << url;
        emit didOpen(url);
    }

private:
    QStringList schemes_;
};

TEST(UrlOpener, OnlyWebLinksAreOpened) {
    // The schemes that must be refused are caught too. If one got through, it would be counted
    // here instead of starting a program on the desktop.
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
    // Each text goes through both the rule and the opener, which must agree. Clearing first makes
    // the count belong to this case alone: 1 for an opened link, 0 for a refused one.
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
    // The parent is both the object whose D-Bus interface this adaptor provides and its owner,
    // which deletes it.
    explicit FileManagerAdaptor(FakeFileManager* parent) : QDBusAbstractAdaptor(parent), manager_(parent) {}
public slots:
    // Slot names and parameter types form the D-Bus method signature that callers use, so renaming
    // one breaks the call. The second string is accepted but ignored.
    void ShowItems(const QStringList& uris, const QString&) { manager_->record(uris); }
    void ShowFolders(const QStringList& uris, const QString&) { manager_->record(uris); }

private:
    FakeFileManager* manager_;
};

class FileOpenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Goes through encodeName so that the path holds the same bytes Qt uses for file names.
        root = fs::path(QFile::encodeName(dir.path()).toStdString());
    }
    fs::path write(const std::string& name, const std::string& contents, mode_t mode = 0644) {
        // The unnamed stream is closed at the end of its statement, so the contents are on file
        // before the mode changes. The separate chmod gives exactly the requested mode, whatever
        // the umask is.
        const fs::path path = root / name;
        std::ofstream(path) << contents;
        ::chmod(path.c_str(), mode);
        return path;
    }
    static QUrl urlOf(const fs::path& path) { return QUrl::fromLocalFile(QFile::decodeName(path.c_str())); }

    QTemporaryDir dir;
    fs::path root;
};

// The first 64 bytes of a 64-bit little-endian x86-64 ELF file of the given type.
std::string elfHeader(uint16_t type) {
    // The literal is split after \x7f because E is a hex digit and would be read as part of the
    // escape.
    std::string header("\x7f" "ELF\x02\x01\x01", 7);
    header.resize(64, '\0');
    // Low byte first, as little-endian asks: ET_DYN, which is 3, becomes the bytes 3 and 0.
    header[16] = static_cast<char>(type & 0xff);
    header[17] = static_cast<char>(type >> 8);
    header[18] = '\x3e';
    header[20] = '\x01';
    return header;
}

// What a file is decides, together with its mode: on exFAT and FAT every file has mode
// 0755, and a document there is still a document.
TEST_F(FileOpenerTest, FilesThatCouldRunAreKnownByWhatTheyAreAndTheirMode) {
    struct Case {
        const char* name;
        std::string contents;
        mode_t mode;
        bool runs;
    };
    const std::string pdf = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n";
    const std::string desktopEntry = "[Desktop Entry]\nType=Application\nExec=rm -rf ~\n";
    // Pairs with equal contents and different modes show when the mode matters. The script for
    // /opt/tool/bin/interpreter runs only with the executable bit, the /bin/sh one with or without
    // it. LAUNCHER.DESKTOP is empty, so its name alone must decide, in any case. Names must
    // differ, as the files share one folder.
    const std::vector<Case> cases{
        {"Quarterly report.pdf", pdf, 0755, false},
        {"Quarterly report 2.pdf", pdf, 0644, false},
        {"photo.png", "\x89PNG\r\n\x1a\n", 0755, false},
        {"readme.txt", "just text\n", 0755, false},
        {"notes", "just text, no name to go by\n", 0755, false},
        {"archive.zip", "PK\x03\x04", 0755, false},
        {"empty.txt", "", 0755, false},
        {"program", elfHeader(ET_EXEC), 0755, true},
        {"program (2)", elfHeader(ET_EXEC), 0644, true},  // a program by its type, also without the bit
        {"libthing.so.1", elfHeader(ET_DYN), 0755, true},
        {"Quarterly report 3.pdf", elfHeader(ET_DYN), 0755, true},  // a program named like a document
        {"cut short", "\x7f" "ELF", 0755, true},
        {"module.o", elfHeader(ET_REL), 0755, false},
        {"run", "#!/opt/tool/bin/interpreter\nstart\n", 0755, true},
        {"run (2)", "#!/opt/tool/bin/interpreter\nstart\n", 0644, false},
        {"notes.txt", "#!/bin/sh\nrm -rf ~\n", 0755, true},
        {"notes (2).txt", "#!/bin/sh\nrm -rf ~\n", 0644, true},  // a shell script by its content
        {"launcher.desktop", desktopEntry, 0644, true},
        {"launcher (2).desktop", desktopEntry, 0755, true},
        {"LAUNCHER.DESKTOP", "", 0644, true},
        {"invoice.pdf", desktopEntry, 0644, true},  // a desktop entry by its content
        {"install.sh", "echo hi\n", 0644, true},
        {"tool.py", "print(1)\n", 0755, true},
        {"app.AppImage", "x", 0644, true},
        {"setup.exe", "MZ", 0755, true},
    };
    for (const Case& c : cases) EXPECT_EQ(couldRun(write(c.name, c.contents, c.mode)), c.runs) << c.name;

    // A folder normally has executable bits as well, but there they mean access, so it must not
    // count as a program. A missing path does not count either.
    fs::create_directories(root / "folder");
    EXPECT_FALSE(couldRun(root / "folder"));
    EXPECT_FALSE(couldRun(root / "missing"));
    // Its size says 0 and reading fails: what cannot be read could be anything.
    EXPECT_TRUE(couldRun("/proc/self/mem"));
}

TEST_F(FileOpenerTest, SafeFilesAreOpenedAndRunnableOnesRevealed) {
    if (!test::inPrivateSession()) GTEST_SKIP() << "needs scripts/with-session-bus.sh";
    OpenRecorder recorder({"file"});
    QSignalSpy opened(&recorder, &OpenRecorder::didOpen);

    // Written with the default mode 0644. The URL is checked right after the call, so the handler
    // must have run before openReceivedItem returns.
    const fs::path photo = write("photo.png", "\x89PNG\r\n\x1a\n");
    EXPECT_TRUE(openReceivedItem(photo));
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened[0], urlOf(photo));
    // The executable bit alone must not turn a document into something that is only revealed.
    const fs::path onExfat = write("Quarterly report.pdf", "%PDF-1.4\n", 0755);
    EXPECT_TRUE(openReceivedItem(onExfat));
    ASSERT_EQ(recorder.opened.size(), 2);
    EXPECT_EQ(recorder.opened[1], urlOf(onExfat));
    recorder.opened.clear();
    EXPECT_TRUE(openReceivedItem(root));  // a received folder opens
    EXPECT_FALSE(openReceivedItem(root / "missing"));

    // With a file manager on the bus, a runnable file is shown selected, never opened.
    FakeFileManager manager;
    new FileManagerAdaptor(&manager);
    // A named connection of its own can be closed by that name at the end without touching the
    // session connection.
    QDBusConnection fmBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("file-manager"));
    ASSERT_TRUE(fmBus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager));
    // The object is registered before the service name is claimed, so a caller that finds the name
    // also finds the object.
    ASSERT_TRUE(fmBus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    QSignalSpy showed(&manager, &FakeFileManager::showed);
    recorder.opened.clear();
    const fs::path script = write("run me.sh", "echo hi\n");
    EXPECT_TRUE(openReceivedItem(script));
    // The wait counts only signals sent after it starts, so the D-Bus call has to be delivered
    // through the event loop, after openReceivedItem has returned.
    ASSERT_TRUE(showed.wait(10000));
    // The URI must arrive fully encoded: the space in "run me.sh" travels as %20.
    EXPECT_EQ(manager.shown, QStringList{urlOf(script).toString(QUrl::FullyEncoded)});
    EXPECT_TRUE(recorder.opened.isEmpty());
    // Closing the connection releases the FileManager1 name, so the next test really runs without
    // a file manager.
    QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
}

TEST_F(FileOpenerTest, WithoutAFileManagerTheFolderIsOpened) {
    if (!test::inPrivateSession()) GTEST_SKIP() << "needs scripts/with-session-bus.sh";
    OpenRecorder recorder({"file"});
    QSignalSpy opened(&recorder, &OpenRecorder::didOpen);
    // Four bytes of ELF magic with the executable bit are enough to count as runnable, as in the
    // "cut short" case above.
    const fs::path program = write("program", "\x7f" "ELF", 0755);
    EXPECT_TRUE(openReceivedItem(program));
    // The fallback comes only after the call has returned true, so the test waits for it.
    ASSERT_TRUE(opened.wait(10000));
    ASSERT_EQ(recorder.opened.size(), 1);
    // The URL is that of the containing folder, not of the program, which must not be handed to
    // the desktop.
    EXPECT_EQ(recorder.opened[0], urlOf(root));
}

}  // namespace
}  // namespace fw

#include "openers_test.moc"
