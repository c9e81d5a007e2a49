#include "platform/file_opener.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFile>
#include <QMimeDatabase>
#include <QUrl>

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>

namespace fw {

namespace {

QString fromPath(const std::filesystem::path& path) { return QFile::decodeName(QByteArray::fromStdString(path.native())); }

QUrl fileURL(const std::filesystem::path& path) { return QUrl::fromLocalFile(fromPath(path)); }

// Types the desktop runs, or hands to an interpreter, rather than shows.
constexpr std::array runnableTypes = {
    "application/x-executable",     "application/x-pie-executable", "application/x-sharedlib",
    "application/x-shellscript",    "application/x-desktop",        "application/x-ms-dos-executable",
    "application/x-msdownload",     "application/x-msi",            "application/vnd.appimage",
    "application/x-java-archive",   "application/x-perl",           "text/x-python",
    "text/x-python3",               "application/x-ruby",           "application/x-php",
    "application/x-csh",            "application/x-tcl",            "application/x-desktop-entry",
};

// What is read of a file to tell what it is: as much as the type database looks at.
constexpr qsizetype kHeadBytes = 16 * 1024;

// The first bytes of the file at item; nothing when they cannot be read.
std::optional<QByteArray> headOf(const std::filesystem::path& item) {
    const int fd = ::open(item.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    QByteArray head(kHeadBytes, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < head.size()) {
        const ssize_t n = ::pread(fd, head.data() + got, static_cast<size_t>(head.size() - got), got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n < 0) got = -1;
            break;
        }
        got += n;
    }
    ::close(fd);
    if (got < 0) return std::nullopt;
    head.truncate(got);
    return head;
}

// An ELF file that the system would load to run: anything but an object file or a core
// dump (a header too short to say counts as a program).
bool isElfProgram(const QByteArray& head) {
    if (!head.startsWith(QByteArrayView(ELFMAG, SELFMAG))) return false;
    constexpr qsizetype kTypeAt = EI_NIDENT;
    if (head.size() < kTypeAt + 2) return true;
    const auto byte = [&head](qsizetype at) { return static_cast<unsigned>(static_cast<unsigned char>(head[at])); };
    const unsigned type = head[EI_DATA] == ELFDATA2MSB ? (byte(kTypeAt) << 8) | byte(kTypeAt + 1)
                                                       : (byte(kTypeAt + 1) << 8) | byte(kTypeAt);
    return type != ET_REL && type != ET_CORE;
}

}  // namespace

void revealInFileManager(const std::filesystem::path& item) {
    const QUrl folder = fileURL(item.parent_path());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QDesktopServices::openUrl(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{fileURL(item).toString(QUrl::FullyEncoded)} << QString();
    // Asynchronous, so that a missing or slow file manager never holds the window; the
    // folder is opened instead when it does not answer.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [folder](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (w->isError()) QDesktopServices::openUrl(folder);
    });
}

bool couldRun(const std::filesystem::path& item) {
    struct stat info {};
    if (::stat(item.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    const QString name = fromPath(item.filename());
    // A desktop entry runs what it names, whatever its bits.
    if (name.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive)) return true;
    const std::optional<QByteArray> head = headOf(item);
    if (!head) return true;  // what cannot be read cannot be shown to be harmless
    // exFAT, FAT and NTFS give every file the executable bits: they make a program or a
    // script runnable, and say nothing of a document.
    const bool executable = (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
    if (executable && (isElfProgram(*head) || head->startsWith("#!"))) return true;
    const QMimeDatabase types;
    const QMimeType byName = types.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    const QMimeType byContent = types.mimeTypeForData(*head);
    for (const char* runnable : runnableTypes)
        if (byName.inherits(QLatin1String(runnable)) || byContent.inherits(QLatin1String(runnable))) return true;
    return false;
}

bool openReceivedItem(const std::filesystem::path& item) {
    std::error_code error;
    if (!std::filesystem::exists(item, error)) return false;
    if (couldRun(item)) {
        revealInFileManager(item);
        return true;
    }
    return QDesktopServices::openUrl(fileURL(item));
}

}  // namespace fw
