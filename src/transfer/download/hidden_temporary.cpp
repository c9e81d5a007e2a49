#include "transfer/download/hidden_temporary.h"
#include "transfer/download/disk_sync.h"
#include "transfer/download/folder_entries.h"

#include "transfer/download/owner_liveness.h"
#include "transfer/download/record_text.h"
#include "transfer/remove_tree.h"

#include <QUuid>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fw {

namespace fs = std::filesystem;

namespace {

// Each attempt that fails means a sweep took the new item before it was held, or the
// random name was taken.
constexpr int kMaxMakingAttempts = 100;

// What a claim record holds: a mark of this form, the claimed name, the owner, and once
// the placeholder exists, its identity; each field ends with a NUL. A record of the
// earlier form ("name", NUL, "source") has no mark and names no placeholder.
constexpr std::string_view kClaimMark = "fw-claim/2";
constexpr std::string_view kPlaceholderField = "placeholder ";
// More than any record of ours holds (a name is at most 255 bytes).
constexpr size_t kMaxClaimRecord = 8192;

// statfs(2)'s f_type of every FUSE file system (fuse and fuseblk).
constexpr decltype(statfs::f_type) kFuseMagic = 0x65735546;

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr int kLockFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

std::error_code lastError() { return std::error_code(errno, std::generic_category()); }

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { close(); }
    int get() const { return fd_; }
    void close() {
        if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    }

private:
    int fd_;
};

// Waits for the exclusive lock on the item just made at path (open at fd); where the file
// system keeps no locks, nothing is held, and the owner written with the item speaks
// for it. False when path no longer names that item: a sweep reached it in the instant
// before the lock and removed it, or took it away under another name.
bool holdFromBirth(int fd, const fs::path& path) {
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    struct stat open {}, named {};
    return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && sameFile(open, named);
}

// Removes a folder of ours, open at dir and named name in the folder open at parent,
// holding it through its lock file at lock; lets the lock go. The lock
// file goes last, once it is closed (a FUSE file system keeps a file removed while open
// under a hidden name until it is closed, which would keep the folder): a folder that a
// kill leaves half removed is still ours, or holds only its lock file.
void removeHeldFolder(int parent, const std::string& name, int dir, int lock) {
    for (const std::string& entry : entriesOf(dir))
        if (entry != kFolderLockName) removeTreeAt(dir, entry);
    ::close(lock);
    ::unlinkat(dir, std::string(kFolderLockName).c_str(), 0);
    ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

enum class Answer { free, held, unknown };

Answer tryToTake(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        return errno == EWOULDBLOCK ? Answer::held : Answer::unknown;
    }
    return Answer::free;
}

// Whether nobody holds the item whose lock is open at lock: a lock taken says so, unless
// its owner is seen alive (a maker whose own lock the file system refused); where no lock
// can be taken, only an owner proved gone does. owner() reads the owner's liveness.
template <typename OwnerLiveness>
bool nobodyHolds(int lock, const OwnerLiveness& owner) {
    switch (tryToTake(lock)) {
    case Answer::held:
        return false;
    case Answer::free:
        return owner() != Liveness::alive;
    case Answer::unknown:
        break;
    }
    return owner() == Liveness::dead;
}

enum class Kind { none, placing, unzip, claim, tomb };

// A prefix of ours followed by a UUID exactly as hiddenTemporaryPath writes it (lower
// case, dashes in their places): a user's ".fw-place-notes" or upper-case UUID is not.
Kind kindOf(const std::string& name) {
    const std::pair<std::string_view, Kind> prefixes[] = {{kPlacingPrefix, Kind::placing},
                                                          {kUnzipPrefix, Kind::unzip},
                                                          {kClaimPrefix, Kind::claim},
                                                          {kTombPrefix, Kind::tomb}};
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

std::string newHiddenName(std::string_view prefix) { return hiddenTemporaryPath({}, prefix).filename().string(); }

// rename(2) within the folder open at folder, to a name of our own that is free.
bool renameToFreeName(int folder, const std::string& from, const std::string& to) {
    if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL) return false;
    // Without RENAME_NOREPLACE: the name is a new random one, looked at first.
    struct stat taken {};
    return ::fstatat(folder, to.c_str(), &taken, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT &&
           ::renameat(folder, from.c_str(), folder, to.c_str()) == 0;
}

// How a claim record names its placeholder: by its device and inode. A FUSE file system
// that numbers its files itself (exfat-fuse) numbers them afresh whenever the kernel lets
// go of them (memory pressure, the drive mounted again), so there its modification time
// names it, which the file system keeps on the disk and nothing changes in an empty
// placeholder.
struct Placeholder {
    dev_t device = 0;
    ino_t inode = 0;
    std::optional<std::pair<int64_t, int64_t>> modified;  // none in records of the earlier form

    bool names(const struct stat& item, bool inodesRenumbered) const {
        if (inodesRenumbered && modified)
            return item.st_mtim.tv_sec == modified->first && item.st_mtim.tv_nsec == modified->second;
        return item.st_dev == device && item.st_ino == inode;
    }
};

// Whether the file system that holds the folder open at fd is a FUSE one, whose inode
// numbers may be its own and last only while the kernel holds the file.
bool inodesMayBeRenumbered(int fd) {
    struct statfs info {};
    return ::fstatfs(fd, &info) == 0 && info.f_type == kFuseMagic;
}

// What a claim record says.
struct Claim {
    std::string name;
    std::string owner;
    std::optional<Placeholder> placeholder;
};

// "placeholder <device> <inode> <seconds> <nanoseconds>", or of the earlier form without
// the time.
std::optional<Placeholder> placeholderOf(std::string_view field) {
    if (!field.starts_with(kPlaceholderField)) return std::nullopt;
    field.remove_prefix(kPlaceholderField.size());
    std::vector<std::string_view> numbers;
    for (size_t space; (space = field.find(' ')) != std::string_view::npos; field.remove_prefix(space + 1))
        numbers.push_back(field.substr(0, space));
    numbers.push_back(field);
    if (numbers.size() != 2 && numbers.size() != 4) return std::nullopt;
    const auto device = decimalNumber<dev_t>(numbers[0]);
    const auto inode = decimalNumber<ino_t>(numbers[1]);
    if (!device || !inode) return std::nullopt;
    Placeholder placeholder{*device, *inode, std::nullopt};
    if (numbers.size() == 4) {
        const auto seconds = decimalNumber<int64_t>(numbers[2]);
        const auto nanoseconds = decimalNumber<int64_t>(numbers[3]);
        if (!seconds || !nanoseconds) return std::nullopt;
        placeholder.modified = std::pair(*seconds, *nanoseconds);
    }
    return placeholder;
}

// None for a record of the earlier form or any other text; a field cut short by a power
// cut counts as missing.
std::optional<Claim> claimOf(std::string_view text) {
    std::vector<std::string_view> fields;
    for (size_t end; (end = text.find('\0')) != std::string_view::npos; text.remove_prefix(end + 1))
        fields.push_back(text.substr(0, end));
    if (fields.size() < 3 || fields.size() > 4 || fields[0] != kClaimMark) return std::nullopt;
    Claim claim{std::string(fields[1]), std::string(fields[2]), std::nullopt};
    if (fields.size() == 4) claim.placeholder = placeholderOf(fields[3]);
    return claim;
}

// The placeholder a dead claim made under a user's name goes while it is still the empty
// file or folder that was made: the one the record names, a file of no bytes and no
// other name, a folder with nothing in it.
void removePlaceholder(int folder, const Claim& claim) {
    const std::string& name = claim.name;
    if (!claim.placeholder || name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return;
    struct stat now {};
    if (::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (!claim.placeholder->names(now, inodesMayBeRenumbered(folder))) return;
    if (S_ISREG(now.st_mode) && now.st_size == 0 && now.st_nlink == 1)
        ::unlinkat(folder, name.c_str(), 0);
    else if (S_ISDIR(now.st_mode))
        ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);  // only an empty folder goes
}

void sweepClaim(int folder, const std::string& name, const struct stat& info) {
    // A file with another name is somebody's file, whatever this name says.
    if (!S_ISREG(info.st_mode) || info.st_nlink != 1) return;
    const Descriptor record(::openat(folder, name.c_str(), kLockFlags));
    struct stat opened {};
    if (record.get() < 0 || ::fstat(record.get(), &opened) != 0 || !sameFile(opened, info) || opened.st_nlink != 1)
        return;
    const std::optional<Claim> claim = claimOf(readRecordFile(record.get(), kMaxClaimRecord).value_or(std::string()));
    const auto owner = [&claim] { return claim ? livenessOf(std::string_view(claim->owner)) : Liveness::unknown; };
    if (!nobodyHolds(record.get(), owner)) return;
    if (claim) removePlaceholder(folder, *claim);
    ::unlinkat(folder, name.c_str(), 0);
}

// A folder of ours (a copy's, an unzip's, or one a sweep was removing): it goes when
// nobody holds it, first under a new name of its own.
void sweepFolder(int parent, const std::string& name, const struct stat& info, Kind kind) {
    if (!S_ISDIR(info.st_mode)) return;
    const Descriptor dir(::openat(parent, name.c_str(), kFolderFlags));
    struct stat opened {}, lockInfo {};
    if (dir.get() < 0 || ::fstat(dir.get(), &opened) != 0 || !sameFile(opened, info)) return;
    const int lock = ::openat(dir.get(), std::string(kFolderLockName).c_str(), kLockFlags);
    if (lock < 0) {
        // Made this instant or by a process killed right after making it: nothing is put
        // inside before the lock file, and a maker that finds its folder gone makes
        // another. One with contents but no lock file is not ours to judge.
        if (errno == ENOENT) ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
        return;
    }
    const auto owner = [lock] { return ownerFileLiveness(lock); };
    if (::fstat(lock, &lockInfo) != 0 || !S_ISREG(lockInfo.st_mode) || !nobodyHolds(lock, owner)) {
        ::close(lock);
        return;
    }
    std::string removing = name;
    if (kind != Kind::tomb) {
        // Away from its name while the lock is held, so that a maker waiting for the lock
        // finds its folder gone, and makes another, instead of taking this one.
        removing = newHiddenName(kTombPrefix);
        if (!renameToFreeName(parent, name, removing)) {
            ::close(lock);
            return;
        }
        struct stat moved {};
        if (::fstatat(parent, removing.c_str(), &moved, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(moved, opened)) {
            // Another process put something else under the name meanwhile: it goes back.
            renameToFreeName(parent, removing, name);
            ::close(lock);
            return;
        }
    }
    removeHeldFolder(parent, removing, dir.get(), lock);
}

// A copy as earlier versions made it: a plain file, without an owner.
void sweepCopyFile(int folder, const std::string& name, const struct stat& info) {
    if (!S_ISREG(info.st_mode) || info.st_nlink != 1) return;
    const Descriptor copy(::openat(folder, name.c_str(), kLockFlags));
    struct stat opened {};
    if (copy.get() < 0 || ::fstat(copy.get(), &opened) != 0 || !sameFile(opened, info) || opened.st_nlink != 1)
        return;
    if (nobodyHolds(copy.get(), [] { return Liveness::unknown; })) ::unlinkat(folder, name.c_str(), 0);
}

void sweepOpenFolder(int folder) {
    for (const std::string& name : entriesOf(folder)) {
        const Kind kind = kindOf(name);
        if (kind == Kind::none) continue;
        struct stat info {};
        if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (kind == Kind::claim) sweepClaim(folder, name, info);
        else if (kind == Kind::placing && S_ISREG(info.st_mode)) sweepCopyFile(folder, name, info);
        else sweepFolder(folder, name, info, kind);
    }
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
        // Before the lock, which the file system may refuse. A maker that cannot name
        // itself writes nothing, and a sweep that cannot lock leaves its folder alone.
        (void)writeOwnerFile(fd);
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
    const int lock = std::exchange(fd_, -1);
    if (!folder_) {
        ::unlink(path_.c_str());
        ::close(lock);
        return;
    }
    // Only while the folder under this name is the one whose lock is held here: one that
    // another process moved there is not ours.
    const fs::path parentPath = path_.has_parent_path() ? path_.parent_path() : fs::path(".");
    const Descriptor parent(::open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const std::string name = path_.filename().string();
    const Descriptor dir(parent.get() < 0 ? -1 : ::openat(parent.get(), name.c_str(), kFolderFlags));
    struct stat held {}, named {};
    if (dir.get() < 0 || ::fstat(lock, &held) != 0 ||
        ::fstatat(dir.get(), std::string(kFolderLockName).c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !sameFile(held, named)) {
        ::close(lock);
        return;
    }
    removeHeldFolder(parent.get(), name, dir.get(), lock);
}

ClaimRecord::ClaimRecord(const fs::path& to, std::error_code& error) {
    const fs::path folder = to.has_parent_path() ? to.parent_path() : fs::path(".");
    HeldTemporary record = HeldTemporary::createFile(folder, kClaimPrefix, 0600, error);
    if (error) return;
    const std::optional<ProcessOwner>& owner = thisProcessOwner();
    std::string text(kClaimMark);
    text += '\0';
    text += to.filename().string();
    text += '\0';
    if (owner) text += ownerText(*owner);
    text += '\0';
    for (size_t written = 0; !error && written < text.size();) {
        const ssize_t put = ::write(record.fd(), text.data() + written, text.size() - written);
        if (put < 0 && errno != EINTR) error = lastError();
        if (put > 0) written += static_cast<size_t>(put);
    }
    // The record and its name on the disk before the placeholder, or a power cut could
    // leave a placeholder without its record. A folder that cannot be synced (EINVAL)
    // has nothing more to give.
    if (!error && ::fdatasync(record.fd()) != 0) error = lastError();
    if (!error && !syncFolder(folder)) error = lastError();
    if (error) {
        record.remove();
        return;
    }
    path_ = record.path();
    fd_ = ::dup(record.fd());  // the lock belongs to the open file, which the copy shares
}

std::error_code ClaimRecord::notePlaceholder(const struct stat& placeholder) {
    if (fd_ < 0) return std::make_error_code(std::errc::bad_file_descriptor);
    const std::string field = std::string(kPlaceholderField) + std::to_string(placeholder.st_dev) + ' ' +
                              std::to_string(placeholder.st_ino) + ' ' + std::to_string(placeholder.st_mtim.tv_sec) +
                              ' ' + std::to_string(placeholder.st_mtim.tv_nsec) + '\0';
    struct stat record {};
    if (::fstat(fd_, &record) != 0) return lastError();
    for (size_t written = 0; written < field.size();) {
        const ssize_t put = ::pwrite(fd_, field.data() + written, field.size() - written,
                                     record.st_size + static_cast<off_t>(written));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return put < 0 ? lastError() : std::make_error_code(std::errc::io_error);
        written += static_cast<size_t>(put);
    }
    if (::fdatasync(fd_) != 0) return lastError();
    return {};
}

ClaimRecord::~ClaimRecord() {
    if (fd_ < 0) return;
    ::unlink(path_.c_str());
    ::close(fd_);
}

void removeLeftoverTemporaries(const std::vector<fs::path>& folders) {
    std::vector<struct stat> swept;
    for (const fs::path& path : folders) {
        // The folder as the setting names it, links included (a download folder behind a
        // link); everything below it through its descriptor.
        const Descriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat info {};
        if (folder.get() < 0 || ::fstat(folder.get(), &info) != 0) continue;
        bool seen = false;
        for (const struct stat& earlier : swept) seen = seen || sameFile(earlier, info);
        if (seen) continue;
        swept.push_back(info);
        sweepOpenFolder(folder.get());
    }
}

void removeLeftoverTemporaries(const fs::path& folder) { removeLeftoverTemporaries(std::vector<fs::path>{folder}); }

}  // namespace fw
