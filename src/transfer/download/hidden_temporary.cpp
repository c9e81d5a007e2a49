#include "transfer/download/hidden_temporary.h"

#include "transfer/remove_tree.h"

#include <QUuid>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace fw {

namespace fs = std::filesystem;

namespace {

// Each attempt that fails means a sweep took the new item before it was held, or the
// random name was taken.
constexpr int kMaxMakingAttempts = 100;

// A placeholder is made right after its record; its time may lag the record's by the
// file system's clock steps.
constexpr std::time_t kClaimSlackBefore = 2;
constexpr std::time_t kClaimSlackAfter = 60;

std::error_code lastError() { return std::error_code(errno, std::generic_category()); }

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Waits for the exclusive lock on the item just made at path (open at fd); where the file
// system keeps no locks, nothing is held, and sweeps there leave young items alone. False
// when path no longer names that item: a sweep reached it in the instant before the
// lock and removed it.
bool holdFromBirth(int fd, const fs::path& path) {
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    struct stat open {}, named {};
    return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && sameFile(open, named);
}

// Removes a folder of ours held through its lock file at lock, and lets the lock go.
// The lock file goes last, once it is closed (a FUSE file system keeps a file removed
// while open under a hidden name until it is closed, which would keep the folder): a
// folder that a kill leaves half removed is still held, or holds only its lock file.
void removeHeldFolder(const fs::path& folder, int lock) {
    std::vector<fs::path> inside;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->path().filename() != kFolderLockName) inside.push_back(it->path());
    for (const fs::path& entry : inside) removeTree(entry);
    ::close(lock);
    ::unlink((folder / kFolderLockName).c_str());
    ::rmdir(folder.c_str());
}

enum class Answer { free, held, unknown };

// Only a lock taken says that nobody holds the item.
Answer tryToTake(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        return errno == EWOULDBLOCK ? Answer::held : Answer::unknown;
    }
    return Answer::free;
}

bool isOld(const struct stat& info) {
    const auto age = std::chrono::seconds(std::time(nullptr) - info.st_mtime);
    return age > kUnreadableLeftoverAge;
}

bool mayGo(Answer answer, const struct stat& info) {
    return answer == Answer::free || (answer == Answer::unknown && isOld(info));
}

enum class Kind { none, placing, unzip, claim };

// A prefix of ours followed by a UUID exactly as hiddenTemporaryPath writes it (lower
// case, dashes in their places): a user's ".fw-place-notes" or upper-case UUID is not.
Kind kindOf(const std::string& name) {
    const std::pair<std::string_view, Kind> prefixes[] = {
        {kPlacingPrefix, Kind::placing}, {kUnzipPrefix, Kind::unzip}, {kClaimPrefix, Kind::claim}};
    for (const auto& [prefix, kind] : prefixes) {
        if (!name.starts_with(prefix)) continue;
        const std::string_view rest = std::string_view(name).substr(prefix.size());
        if (rest.size() != 36) return Kind::none;
        for (size_t i = 0; i < rest.size(); ++i) {
            const char c = rest[i];
            const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
            if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return Kind::none;
        }
        return kind;
    }
    return Kind::none;
}

// A claim that no process finishes any more: when its rename never happened (what was
// to be moved is still there), the placeholder under the name goes, if it is still the
// empty thing made right after the record.
void resolveDeadClaim(const fs::path& folder, int record, const struct stat& recordInfo) {
    std::string text(8192, '\0');
    const ssize_t got = ::pread(record, text.data(), text.size(), 0);
    if (got <= 0) return;
    text.resize(static_cast<size_t>(got));
    const size_t split = text.find('\0');
    if (split == std::string::npos) return;
    const std::string name = text.substr(0, split);
    const std::string from = text.substr(split + 1);
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos || from.empty()) return;
    struct stat source {}, placeholder {};
    if (::lstat(from.c_str(), &source) != 0) return;  // moved: the name holds the whole item
    const fs::path target = folder / name;
    if (::lstat(target.c_str(), &placeholder) != 0) return;
    if (sameFile(source, placeholder)) {
        // Claimed by a hard link and not yet moved: the name holds the whole file, and a
        // temporary of ours beside it is only a second name of it.
        if (S_ISREG(source.st_mode) && fs::path(from).parent_path() == folder &&
            kindOf(fs::path(from).filename().string()) == Kind::placing)
            ::unlink(from.c_str());
        return;
    }
    if (placeholder.st_mtime < recordInfo.st_mtime - kClaimSlackBefore ||
        placeholder.st_mtime > recordInfo.st_mtime + kClaimSlackAfter)
        return;
    if (S_ISREG(placeholder.st_mode) && placeholder.st_size == 0 && placeholder.st_nlink == 1)
        ::unlink(target.c_str());
    else if (S_ISDIR(placeholder.st_mode))
        ::rmdir(target.c_str());  // only an empty folder goes
}

void sweepFolder(const fs::path& path, const struct stat& info) {
    if (!S_ISDIR(info.st_mode)) return;
    const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return;
    struct stat opened {}, lockInfo {};
    if (::fstat(folder, &opened) == 0 && sameFile(opened, info)) {
        const std::string lockName(kFolderLockName);
        const int lock = ::openat(folder, lockName.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (lock < 0 && errno == ENOENT) {
            // Made this instant or by a process killed right after making it: nothing is
            // put inside before the lock file, and a maker that finds its folder gone
            // makes another. One with contents is not ours to judge until it is old.
            if (::rmdir(path.c_str()) != 0 && isOld(info)) removeTree(path);
        } else if (lock < 0 || ::fstat(lock, &lockInfo) != 0 || !S_ISREG(lockInfo.st_mode)) {
            if (isOld(info)) removeTree(path);
            if (lock >= 0) ::close(lock);
        } else if (mayGo(tryToTake(lock), info)) {
            // Held while it is removed, so a holder cannot come in between.
            removeHeldFolder(path, lock);
        } else {
            ::close(lock);
        }
    }
    ::close(folder);
}

void sweepFile(const fs::path& folder, const fs::path& path, const struct stat& info, Kind kind) {
    // A file with another name is somebody's file, whatever this name says.
    if (!S_ISREG(info.st_mode) || info.st_nlink != 1) return;
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat opened {};
    if (fd >= 0 && (::fstat(fd, &opened) != 0 || !sameFile(opened, info) || opened.st_nlink != 1)) {
        ::close(fd);
        return;
    }
    const Answer answer = fd >= 0 ? tryToTake(fd) : Answer::unknown;
    if (mayGo(answer, info)) {
        if (kind == Kind::claim && fd >= 0) resolveDeadClaim(folder, fd, info);
        ::unlink(path.c_str());
    }
    if (fd >= 0) ::close(fd);
}

}  // namespace

fs::path hiddenTemporaryPath(const fs::path& folder, std::string_view prefix) {
    return folder / (std::string(prefix) + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toStdString());
}

HeldTemporary HeldTemporary::createFile(const fs::path& folder, std::string_view prefix, mode_t mode,
                                        std::error_code& error) {
    error.clear();
    for (int attempt = 0; attempt < kMaxMakingAttempts; ++attempt) {
        fs::path path = hiddenTemporaryPath(folder, prefix);
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            error = lastError();
            break;
        }
        if (holdFromBirth(fd, path)) return HeldTemporary(std::move(path), fd, false);
        ::close(fd);
    }
    if (!error) error = std::make_error_code(std::errc::file_exists);
    return HeldTemporary({}, -1, false);
}

HeldTemporary HeldTemporary::createFolder(const fs::path& folder, std::string_view prefix, std::error_code& error) {
    error.clear();
    for (int attempt = 0; attempt < kMaxMakingAttempts; ++attempt) {
        fs::path path = hiddenTemporaryPath(folder, prefix);
        if (::mkdir(path.c_str(), 0755) != 0) {
            if (errno == EEXIST) continue;
            error = lastError();
            break;
        }
        const fs::path lock = path / kFolderLockName;
        const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == ENOENT) continue;  // swept before its lock file was made
            error = lastError();
            ::rmdir(path.c_str());
            break;
        }
        if (holdFromBirth(fd, lock)) return HeldTemporary(std::move(path), fd, true);
        ::close(fd);
    }
    if (!error) error = std::make_error_code(std::errc::file_exists);
    return HeldTemporary({}, -1, true);
}

HeldTemporary::HeldTemporary(HeldTemporary&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)), folder_(other.folder_) {}

HeldTemporary& HeldTemporary::operator=(HeldTemporary&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
        folder_ = other.folder_;
    }
    return *this;
}

HeldTemporary::~HeldTemporary() {
    if (fd_ >= 0) ::close(fd_);
}

void HeldTemporary::remove() {
    if (fd_ < 0) return;
    if (folder_) {
        removeHeldFolder(path_, std::exchange(fd_, -1));
    } else {
        ::unlink(path_.c_str());
        ::close(std::exchange(fd_, -1));
    }
}

ClaimRecord::ClaimRecord(const fs::path& from, const fs::path& to, std::error_code& error) {
    const fs::path folder = to.has_parent_path() ? to.parent_path() : fs::path(".");
    HeldTemporary record = HeldTemporary::createFile(folder, kClaimPrefix, 0600, error);
    if (error) return;
    std::string text = to.filename().string();
    text += '\0';
    text += fs::absolute(from, error).string();
    for (size_t written = 0; !error && written < text.size();) {
        const ssize_t put = ::write(record.fd(), text.data() + written, text.size() - written);
        if (put < 0 && errno != EINTR) error = lastError();
        if (put > 0) written += static_cast<size_t>(put);
    }
    // On the disk before the placeholder, or a power cut could leave a placeholder
    // without its record.
    if (!error && ::fdatasync(record.fd()) != 0) error = lastError();
    if (error) {
        record.remove();
        return;
    }
    path_ = record.path();
    fd_ = ::dup(record.fd());  // the lock belongs to the open file, which the copy shares
}

ClaimRecord::~ClaimRecord() {
    if (fd_ < 0) return;
    ::unlink(path_.c_str());
    ::close(fd_);
}

void removeLeftoverTemporaries(const fs::path& folder) {
    std::vector<std::pair<Kind, fs::path>> found;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (const Kind kind = kindOf(it->path().filename().string()); kind != Kind::none)
            found.emplace_back(kind, it->path());
    // Dead claims first: whether their rename happened is read from what was to be
    // moved, which may be one of the temporaries below.
    std::stable_partition(found.begin(), found.end(), [](const auto& item) { return item.first == Kind::claim; });
    for (const auto& [kind, path] : found) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) continue;
        if (kind == Kind::unzip) sweepFolder(path, info);
        else sweepFile(folder, path, info, kind);
    }
}

}  // namespace fw
