/*
 * Flushes a descriptor with fsync; a folder is opened read-only just to get one for the same call.
 */
#include "transfer/download/disk_sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace fw {

bool syncToDisk(int fd) { return ::fsync(fd) == 0 || errno == EINVAL; }

bool syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = syncToDisk(fd);
    // Saved because close may overwrite the errno that explains a failed sync.
    const int why = errno;
    ::close(fd);
    errno = why;
    return synced;
}

}  // namespace fw
