#include "platform/file_opener.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFile>
#include <QMimeDatabase>
#include <QUrl>

#include <sys/stat.h>

#include <array>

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
    if (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) return true;
    if (fromPath(item.filename()).endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive)) return true;
    const QMimeDatabase types;
    const QMimeType byName = types.mimeTypeForFile(fromPath(item), QMimeDatabase::MatchExtension);
    const QMimeType byContent = types.mimeTypeForFile(fromPath(item), QMimeDatabase::MatchContent);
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
