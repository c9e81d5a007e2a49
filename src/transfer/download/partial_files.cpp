/*
 * Makes empty partial files ahead of a download and clears out old ones. The clean-up first sorts
 * the ids in the downloads folder into three sets by suffix, leaving out those to keep, and then
 * deletes in three passes: partial files, lock files, placed marks. A partial or lock file goes
 * only while this process has its hold, so a running download keeps its files.
 */
#include "transfer/download/partial_files.h"

#include "transfer/download/partial_hold.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

namespace fw {

namespace {

constexpr std::string_view kPartialSuffix = ".part";
constexpr std::string_view kLockSuffix = ".lock";
constexpr std::string_view kPlacedSuffix = ".placed";

}  // namespace

void createPartialFileIfMissing(const std::filesystem::path& partial) {
    std::filesystem::create_directories(partial.parent_path());
    // With neither O_TRUNC nor O_EXCL, a file that already exists opens without error and keeps
    // its bytes.
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        throw std::filesystem::filesystem_error("Couldn't make the partial file", partial,
                                                std::error_code(errno, std::generic_category()));
    ::close(fd);
}

namespace {

// The id before one of our suffixes, empty when the name is not of that form.
QString idBefore(const std::string& name, std::string_view suffix) {
    // "a.part" gives "a"; a bare ".part" has no id and gives an empty string, which the caller
    // skips.
    if (name.size() <= suffix.size() || !name.ends_with(suffix)) return {};
    return QString::fromStdString(name.substr(0, name.size() - suffix.size()));
}

bool isOldRegularFile(const std::filesystem::path& path, std::time_t cutoff) {
    // lstat judges a link itself, not its target, so links fail S_ISREG. A file that cannot be
    // examined counts as not old and stays.
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_mtime < cutoff;
}

// The hold of a partial file, or null when another holder has it or it cannot be taken.
std::unique_ptr<PartialFileHold> holdIfFree(const std::filesystem::path& partial) {
    try {
        return PartialFileHold::take(partial);
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace

int removeStalePartialDownloads(const std::filesystem::path& tempRoot, std::chrono::seconds maxAge,
                                const QSet<QString>& keep) {
    namespace fs = std::filesystem;
    const fs::path folder = tempRoot / "downloads";
    const std::time_t cutoff = std::time(nullptr) - static_cast<std::time_t>(maxAge.count());
    QSet<QString> partials, locks, marks;
    std::error_code error;
    // A missing folder sets error and ends the loop at once, with nothing to remove.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        const std::pair<std::string_view, QSet<QString>*> kinds[] = {
            {kPartialSuffix, &partials}, {kLockSuffix, &locks}, {kPlacedSuffix, &marks}};
        for (const auto& [suffix, ids] : kinds)
            if (const QString id = idBefore(name, suffix); !id.isEmpty() && !keep.contains(id)) ids->insert(id);
    }
    const auto pathOf = [&folder](const QString& id, std::string_view suffix) {
        return folder / (id.toStdString() + std::string(suffix));
    };
    int removed = 0;
    for (const QString& id : partials) {
        const fs::path partial = pathOf(id, kPartialSuffix);
        if (!isOldRegularFile(partial, cutoff)) continue;
        // A download in progress in another instance is that instance's.
        const std::unique_ptr<PartialFileHold> hold = holdIfFree(partial);
        if (!hold) continue;
        // Both names go while the hold lasts: a taker that had already opened this lock file finds
        // in take() that the name no longer leads to it, and tries again.
        if (::unlink(partial.c_str()) == 0) ++removed;
        ::unlink(partialLockPath(partial).c_str());
        locks.remove(id);
    }
    // Holds and marks of downloads that ended long ago.
    for (const QString& id : locks) {
        const fs::path partial = pathOf(id, kPartialSuffix);
        if (partials.contains(id) && fs::exists(partial)) continue;
        // Tested before the hold is tried, because take() would create a lock file that is
        // missing.
        if (!isOldRegularFile(partialLockPath(partial), cutoff)) continue;
        if (const std::unique_ptr<PartialFileHold> hold = holdIfFree(partial)) ::unlink(partialLockPath(partial).c_str());
    }
    for (const QString& id : marks) {
        const fs::path mark = placedMarkPath(pathOf(id, kPartialSuffix));
        if (isOldRegularFile(mark, cutoff)) ::unlink(mark.c_str());
    }
    return removed;
}

}  // namespace fw
