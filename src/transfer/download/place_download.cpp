#include "transfer/download/place_download.h"
#include "transfer/download/disk_sync.h"

#include "transfer/file_names.h"
#include "transfer/download/hidden_temporary.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace fw {

namespace {

namespace fs = std::filesystem;

// Each failed attempt means the chosen name was taken in the meantime.
constexpr int kMaxNameAttempts = 1000;

fs::path toPath(const QString& name) { return fs::path(name.toStdString()); }

// Where the file system refused the name, the name it may take instead: true when it
// was changed.
bool replaceCharactersRefused(int answer, QString& name) {
    std::optional<QString> other = nameTheFileSystemMayTake(answer, name);
    if (other) name = *other;
    return other.has_value();
}

bool nothingExistsAt(const fs::path& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) != 0;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

std::error_code lastError() { return std::error_code(errno, std::generic_category()); }

std::error_code copyAll(int from, int to) {
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got == 0) return {};
        if (got < 0) {
            if (errno == EINTR) continue;
            return lastError();
        }
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = ::write(to, buffer.data() + written, static_cast<size_t>(got - written));
            if (put < 0) {
                if (errno == EINTR) continue;
                return lastError();
            }
            written += put;
        }
    }
}

// Copies the file open at input into output and flushes output to the disk.
std::error_code copyAndFlush(int input, int output) {
    std::error_code error = copyAll(input, output);
    // Some file systems report a failed write only here.
    if (!error && ::fsync(output) != 0) error = lastError();
    return error;
}

[[noreturn]] void failToCopy(const fs::path& partial, const fs::path& target, std::error_code error) {
    throw fs::filesystem_error("Couldn't copy the download", partial, target, error);
}

// Across volumes. The copy is written as "copy" in a hidden folder of ours in the
// download folder, held from its first moment, flushed, and only then given its free name
// by a rename that replaces nothing; the partial file goes last, after onNamed. A quit,
// SIGTERM or kill at any moment leaves the partial file whole (the next download of the
// transfer places it again, unless onNamed recorded the placing) and at most a folder of
// ours that nobody holds, which the next start removes: a half-written copy never
// carries the transfer's name.
fs::path placeByCopying(const fs::path& partial, QString fileName, const fs::path& folder,
                        const OnNamed& onNamed) {
    const FileDescriptor input(::open(partial.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (input.get() < 0 || ::fstat(input.get(), &info) != 0) failToCopy(partial, folder, lastError());
    std::error_code error;
    HeldTemporary staging = HeldTemporary::createFolder(folder, kPlacingPrefix, error);
    if (error) failToCopy(partial, folder, error);
    const fs::path copy = staging.path() / kPlacingCopyName;
    {
        // The modes a partial file is made with, as a rename keeps them: exFAT and FAT give
        // every file every bit, executable ones included, that it was never given.
        const FileDescriptor output(::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 0666));
        if (output.get() < 0 || (error = copyAndFlush(input.get(), output.get()))) {
            if (!error) error = lastError();
            staging.remove();
            failToCopy(partial, copy, error);
        }
    }
    int moved = EEXIST;
    fs::path destination;
    for (int attempt = 0; attempt < kMaxNameAttempts && moved == EEXIST; ++attempt) {
        destination = uniqueURL(folder, fileName);
        moved = renameNoReplace(copy, destination);
        if (replaceCharactersRefused(moved, fileName)) moved = EEXIST;  // once: then there are none
    }
    if (moved != 0) {
        staging.remove();
        failToCopy(partial, destination, std::error_code(moved, std::generic_category()));
    }
    syncFolder(folder);
    if (onNamed) onNamed(destination);
    staging.remove();
    ::unlink(partial.c_str());
    return destination;
}

// Where the file system can neither refuse a replace nor make a hard link, the name is
// claimed with an empty placeholder (an empty folder for a folder) that the rename then
// replaces; the record learns the placeholder's identity before the rename.
int renameOverPlaceholder(const fs::path& from, const fs::path& to, bool folder, ClaimRecord& record) {
    if (folder && ::mkdir(to.c_str(), 0700) != 0) return errno;
    struct stat made {};
    int failure = 0;
    {
        // Closed before the rename: a FUSE file system keeps a replaced file that is still
        // open under a hidden name of its own.
        const FileDescriptor placeholder(folder ? ::open(to.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                                                : ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (placeholder.get() < 0) {
            failure = errno;
            if (folder) ::rmdir(to.c_str());
            return failure;
        }
        if (::fstat(placeholder.get(), &made) != 0) failure = errno;
    }
    if (!failure) {
        if (const std::error_code noted = record.notePlaceholder(made)) failure = noted.value();
    }
    // rename(2) replaces an empty folder and a file, and this one is ours.
    if (!failure) {
        if (::rename(from.c_str(), to.c_str()) == 0) return 0;
        failure = errno;
    }
    if (folder) ::rmdir(to.c_str());
    else ::unlink(to.c_str());
    return failure;
}

}  // namespace

std::error_code copyToNewFile(const fs::path& source, const fs::path& target) {
    const FileDescriptor input(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (input.get() < 0) return lastError();
    struct stat info {};
    if (::fstat(input.get(), &info) != 0) return lastError();
    FileDescriptor output(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 0777));
    if (output.get() < 0) return lastError();
    std::error_code error = copyAndFlush(input.get(), output.get());
    if (!error && ::close(output.release()) != 0) error = lastError();
    if (error) ::unlink(target.c_str());
    return error;
}

std::optional<QString> nameTheFileSystemMayTake(int answer, const QString& name) {
    if (answer != ENOENT && answer != EINVAL) return std::nullopt;
    QString other = name;
    for (QChar& c : other)
        if (QStringView(u"\"*<>?\\|").contains(c)) c = u'_';
    if (other == name) return std::nullopt;
    return other;
}

fs::path uniqueURL(const fs::path& folder, const QString& name) {
    const fs::path first = folder / toPath(name);
    if (nothingExistsAt(first)) return first;
    for (unsigned long long n = 2;; ++n) {
        fs::path path = folder / toPath(numberedFileName(name, n));
        if (nothingExistsAt(path)) return path;
    }
}

QString numberedFileName(const QString& name, unsigned long long n) {
    const NameParts parts = splitFileName(name);
    QString numbered = parts.base + QStringLiteral(" (") + QString::number(n) + u')';
    if (!parts.extension.isEmpty()) numbered += u'.' + parts.extension;
    return numbered;
}

int renameByClaimingTheName(const fs::path& from, const fs::path& to) {
    struct stat info {};
    if (::lstat(from.c_str(), &info) != 0) return errno;
    // Recorded first, so that what a kill leaves between the claim and the move (a
    // placeholder, or a second name of the file) is known as ours at the next start.
    std::error_code recorded;
    ClaimRecord record(to, recorded);
    if (recorded) return recorded.value();
    if (!S_ISDIR(info.st_mode)) {
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            return 0;
        }
        if (!meansNoHardLinkHere(errno)) return errno;
    }
    return renameOverPlaceholder(from, to, S_ISDIR(info.st_mode), record);
}

int renameNoReplace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // Some file systems (network shares, FUSE) know no RENAME_NOREPLACE.
    return errno == EINVAL ? renameByClaimingTheName(from, to) : errno;
}

fs::path placeDownloadedFile(const fs::path& partial, const QString& name, const fs::path& folder,
                             const OnNamed& onNamed) {
    fs::create_directories(folder);
    QString fileName = cleanedFileName(name);

    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
        fs::path destination = uniqueURL(folder, fileName);
        const int error = renameNoReplace(partial, destination);
        if (error == 0) {
            syncFolder(folder);
            if (onNamed) onNamed(destination);
            return destination;
        }
        if (replaceCharactersRefused(error, fileName)) continue;
        if (error != EEXIST) break;  // another volume, or a rename the file system refuses: copy
    }
    return placeByCopying(partial, fileName, folder, onNamed);
}

}  // namespace fw
