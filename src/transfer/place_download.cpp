/*
 * Moves a finished download to a free name in its folder without replacing what is there.
 * placeDownloadedFile takes a name from uniqueURL, tries renameNoReplace, and turns to
 * copyToNewFile when renaming doesn't work. uniqueURL only looks, so another process may take the
 * name before it is used. The rename and the copy therefore each refuse a taken name, and the
 * loops around them then ask for a fresh one.
 */
#include "transfer/place_download.h"

#include "transfer/file_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>
#include <vector>

namespace fw {

namespace {

namespace fs = std::filesystem;

// Each failed attempt means the chosen name was taken in the meantime.
constexpr int kMaxNameAttempts = 1000;

fs::path toPath(const QString& name) { return fs::path(name.toStdString()); }

// Any lstat failure counts as free, not just a missing entry, so the search in uniqueURL ends even
// in a folder that can't be examined; the rename or copy that follows reports the error.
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
        // A write may take less than it was given: if 300000 of 1048576 bytes go out, the next
        // call starts at offset 300000 with 748576 left.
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

}  // namespace

std::error_code copyToNewFile(const fs::path& source, const fs::path& target) {
    FileDescriptor input(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (input.get() < 0) return lastError();
    struct stat info;
    if (::fstat(input.get(), &info) != 0) return lastError();
    // O_EXCL makes a taken name fail here, before the unlink below, so that unlink only ever meets
    // a file this call created.
    FileDescriptor output(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 0777));
    if (output.get() < 0) return lastError();
    std::error_code error = copyAll(input.get(), output.get());
    // A delayed write error may show only at close, so its result counts. release() hands over the
    // descriptor first, or the destructor would close it a second time.
    if (!error && ::close(output.release()) != 0) error = lastError();
    if (error) ::unlink(target.c_str());
    return error;
}

fs::path uniqueURL(const fs::path& folder, const QString& name) {
    const fs::path first = folder / toPath(name);
    if (nothingExistsAt(first)) return first;
    const NameParts parts = splitFileName(name);
    // With base "report" and extension "pdf" the candidates run "report (2).pdf", "report
    // (3).pdf"; without an extension, "report (2)".
    for (unsigned long long n = 2;; ++n) {
        QString candidate = parts.base + QStringLiteral(" (") + QString::number(n) + u')';
        if (!parts.extension.isEmpty()) candidate += u'.' + parts.extension;
        fs::path path = folder / toPath(candidate);
        if (nothingExistsAt(path)) return path;
    }
}

int renameByClaimingTheName(const fs::path& from, const fs::path& to) {
    struct stat info;
    if (::lstat(from.c_str(), &info) != 0) return errno;
    if (S_ISDIR(info.st_mode)) {
        // rename(2) replaces only an empty folder, and this one is ours.
        if (::mkdir(to.c_str(), 0700) != 0) return errno;
        if (::rename(from.c_str(), to.c_str()) == 0) return 0;
        // Saved before rmdir, which may overwrite errno.
        const int error = errno;
        ::rmdir(to.c_str());
        return error;
    }
    // Linking before unlinking keeps the file reachable under at least one name throughout.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
    return 0;
}

int renameNoReplace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // Some file systems (network shares, FUSE) know no RENAME_NOREPLACE.
    return errno == EINVAL ? renameByClaimingTheName(from, to) : errno;
}

fs::path placeDownloadedFile(const fs::path& partial, const QString& name, const fs::path& folder) {
    fs::create_directories(folder);
    const QString fileName = cleanedFileName(name);

    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
        fs::path destination = uniqueURL(folder, fileName);
        const int error = renameNoReplace(partial, destination);
        if (error == 0) return destination;
        if (error != EEXIST) break;  // another volume, or a rename the file system refuses: copy
    }

    // Starts as file_exists to let the first copy run; afterwards only a taken name leads to
    // another try.
    std::error_code error = std::make_error_code(std::errc::file_exists);
    fs::path destination;
    for (int attempt = 0; attempt < kMaxNameAttempts && error == std::errc::file_exists; ++attempt) {
        destination = uniqueURL(folder, fileName);
        error = copyToNewFile(partial, destination);
    }
    if (error) throw fs::filesystem_error("Couldn't copy the download", partial, destination, error);
    ::unlink(partial.c_str());
    return destination;
}

}  // namespace fw
