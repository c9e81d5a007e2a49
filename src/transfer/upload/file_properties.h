#pragma once
// The four facts a plan needs of a path, read in one lstat(2): symbolic links are
// examined themselves, never followed.

#include <QDateTime>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

#include <time.h>

namespace fw {

struct FileProperties {
    bool isRegularFile = false;
    bool isDirectory = false;
    int64_t size = 0;
    QDateTime mtime;  // content modification time
};

// A content modification time as the plan keeps it.
QDateTime modificationTime(const struct timespec& mtime);

// No value when lstat fails; `error` then holds why.
std::optional<FileProperties> readFileProperties(const std::filesystem::path& path, std::error_code& error);
// The same for a name inside an open folder (cheaper than a whole path in a big walk).
std::optional<FileProperties> readFileProperties(int folder, const char* name, std::error_code& error);

// Opens a planned file for reading without following a link and without blocking on a
// FIFO or device put in its place since planning. Returns the descriptor; -1 with errno
// set when it cannot be opened; -2 when the path no longer names a regular file.
inline constexpr int kNotARegularFile = -2;
int openPlannedFile(const std::filesystem::path& path);

}  // namespace fw
