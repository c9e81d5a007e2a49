#include "transfer/download/partial_hold.h"
#include "transfer/download/disk_sync.h"

#include "transfer/download/owner_liveness.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace fw {

namespace fs = std::filesystem;

namespace {

// Each retry means that a clean-up removed the lock file in the instant between our
// open and our lock.
constexpr int kMaxTakingAttempts = 100;

[[noreturn]] void throwFileError(const fs::path& path, int error) {
    throw fs::filesystem_error("Couldn't hold the partial file", path, std::error_code(error, std::generic_category()));
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

enum class Answer { taken, held, unknown };

Answer lockWithoutWaiting(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        return errno == EWOULDBLOCK ? Answer::held : Answer::unknown;
    }
    return Answer::taken;
}

}  // namespace

fs::path partialLockPath(const fs::path& partial) { return fs::path(partial).replace_extension(".lock"); }
fs::path placedMarkPath(const fs::path& partial) { return fs::path(partial).replace_extension(".placed"); }

std::unique_ptr<PartialFileHold> PartialFileHold::take(const fs::path& partial) {
    fs::create_directories(partial.parent_path());
    const fs::path lock = partialLockPath(partial);
    for (int attempt = 0; attempt < kMaxTakingAttempts; ++attempt) {
        const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) throwFileError(lock, errno);
        const Answer answer = lockWithoutWaiting(fd);
        bool ownerWritten = false;
        if (answer == Answer::unknown) {
            // No lock to prove it: the owner written in the file decides. Only one proved
            // gone (or none at all) gives the file up; one on another machine may live.
            struct stat info {};
            const bool claimed = ::fstat(fd, &info) != 0 || info.st_size > 0;
            if (claimed && ownerFileLiveness(fd) != Liveness::dead) {
                ::close(fd);
                return nullptr;
            }
            // Where this process cannot be named it holds without a record, as before.
            ownerWritten = !writeOwnerFile(fd);
        }
        if (answer == Answer::held) {
            ::close(fd);
            return nullptr;
        }
        // Held only while the name still leads to the file we locked: one that a clean-up
        // removed meanwhile would be held by us alone.
        struct stat open {}, named {};
        if (::fstat(fd, &open) == 0 && ::lstat(lock.c_str(), &named) == 0 && sameFile(open, named))
            return std::unique_ptr<PartialFileHold>(new PartialFileHold(partial, fd, ownerWritten));
        ::close(fd);
    }
    throwFileError(lock, EAGAIN);
}

PartialFileHold::~PartialFileHold() {
    if (fd_ < 0) return;
    // An empty lock file names no owner: free for the next taker.
    if (ownerWritten_ && ::ftruncate(fd_, 0) == 0) ::fdatasync(fd_);
    ::close(fd_);
}

bool PartialFileHold::wasPlaced() const {
    struct stat info {};
    return ::lstat(placedMarkPath(partial_).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void PartialFileHold::markPlaced() {
    const fs::path mark = placedMarkPath(partial_);
    const int fd = ::open(mark.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    ::close(fd);
    syncFolder(mark.parent_path());
}

}  // namespace fw
