/*
 * Keeps a newest-first list of folders as text in the settings. Adding normalises the path, moves
 * it to the front and trims the tail; reading turns the text back into paths, and the sweep list
 * puts the current download folder before them. Changes share one process-wide lock, which plain
 * reads do not take.
 */
#include "model/placed_folders.h"

#include <QFile>
#include <QStringList>

#include <mutex>

namespace fw {

namespace {

std::mutex& listLock() {
    static std::mutex lock;
    return lock;
}

// One spelling per folder as far as the text tells ("a/./b/" is "a/b"); the sweep knows
// folders by their device and inode.
QString textOf(const std::filesystem::path& folder) {
    std::filesystem::path normal = folder.lexically_normal();
    // A trailing slash leaves an empty last component, so "a/b/" drops to "a/b"; "/" has no
    // relative path and stays whole.
    if (normal.has_relative_path() && normal.filename().empty()) normal = normal.parent_path();
    return QFile::decodeName(QByteArray(normal.c_str()));
}

std::filesystem::path pathOf(const QString& text) {
    return std::filesystem::path(QFile::encodeName(text).toStdString());
}

}  // namespace

std::vector<std::filesystem::path> PlacedFolders::folders() const {
    std::vector<std::filesystem::path> result;
    const std::optional<QStringList> stored = settings_.stringList(QLatin1String(keys::placedFolders));
    if (!stored) return result;
    for (const QString& text : *stored)
        if (!text.isEmpty() && static_cast<int>(result.size()) < kMaxPlacedFolders) result.push_back(pathOf(text));
    return result;
}

void PlacedFolders::add(const std::filesystem::path& folder) {
    // Held from read to write, so workers adding at once through separate Settings objects cannot
    // lose each other's folder.
    const std::lock_guard locked(listLock());
    const QString added = textOf(folder);
    QStringList list = settings_.stringList(QLatin1String(keys::placedFolders)).value_or(QStringList());
    if (!list.isEmpty() && list.front() == added) return;  // the usual case: nothing to write
    // Removing first keeps entries unique: adding C to A, B, C gives C, A, B.
    list.removeAll(added);
    list.prepend(added);
    while (list.size() > kMaxPlacedFolders) list.removeLast();
    settings_.setStringList(QLatin1String(keys::placedFolders), list);
}

std::vector<std::filesystem::path> PlacedFolders::toSweep() const {
    std::vector<std::filesystem::path> result{settings_.downloadFolder()};
    for (std::filesystem::path& folder : folders()) result.push_back(std::move(folder));
    return result;
}

void PlacedFolders::addIn(const QString& settingsFile, const std::filesystem::path& folder) {
    Settings own(settingsFile);
    PlacedFolders(own).add(folder);
}

}  // namespace fw
