#include "transfer/file_properties.h"

#include <sys/stat.h>

#include <cerrno>

namespace fw {

std::optional<FileProperties> readFileProperties(const std::filesystem::path& path, std::error_code& error) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        error = std::error_code(errno, std::generic_category());
        return std::nullopt;
    }
    error.clear();
    FileProperties properties;
    properties.isRegularFile = S_ISREG(st.st_mode);
    properties.isDirectory = S_ISDIR(st.st_mode);
    properties.size = properties.isRegularFile ? static_cast<int64_t>(st.st_size) : 0;
    const int64_t msecs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    // Kept in UTC: the conversion to local time happens once, where a DOS date is made.
    properties.mtime = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
    return properties;
}

}  // namespace fw
