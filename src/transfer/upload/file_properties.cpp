#include "transfer/upload/file_properties.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace fw {

std::optional<FileProperties> readFileProperties(const std::filesystem::path& path, std::error_code& error) {
    return readFileProperties(AT_FDCWD, path.c_str(), error);
}

std::optional<FileProperties> readFileProperties(int folder, const char* name, std::error_code& error) {
    struct stat st {};
    if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        error = std::error_code(errno, std::generic_category());
        return std::nullopt;
    }
    error.clear();
    FileProperties properties;
    properties.isRegularFile = S_ISREG(st.st_mode);
    properties.isDirectory = S_ISDIR(st.st_mode);
    properties.size = properties.isRegularFile ? static_cast<int64_t>(st.st_size) : 0;
    properties.mtime = modificationTime(st.st_mtim);
    return properties;
}

QDateTime modificationTime(const struct timespec& mtime) {
    // Some file systems (tmpfs) keep any 64-bit time a program sets; such times are held
    // at the far end of what milliseconds since 1970 can say instead of wrapping around.
    constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / 1000 - 1;
    const int64_t seconds = std::clamp<int64_t>(mtime.tv_sec, -kLimit, kLimit);
    const int64_t msecs = seconds * 1000 + mtime.tv_nsec / 1000000;
    // Kept in UTC: the conversion to local time happens once, where a DOS date is made.
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

int openPlannedFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return errno == ELOOP ? kNotARegularFile : -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return kNotARegularFile;
    }
    // Regular files never block; the flag only had to keep the open itself from waiting.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

}  // namespace fw
