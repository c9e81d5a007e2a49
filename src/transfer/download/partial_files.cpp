#include "transfer/download/partial_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string_view>
#include <system_error>

namespace fw {

namespace {

constexpr std::string_view kPartialSuffix = ".part";

}  // namespace

void createPartialFileIfMissing(const std::filesystem::path& partial) {
    std::filesystem::create_directories(partial.parent_path());
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        throw std::filesystem::filesystem_error("Couldn't make the partial file", partial,
                                                std::error_code(errno, std::generic_category()));
    ::close(fd);
}

int removeStalePartialDownloads(const std::filesystem::path& tempRoot, std::chrono::seconds maxAge,
                                const QSet<QString>& keep) {
    namespace fs = std::filesystem;
    const fs::path folder = tempRoot / "downloads";
    const std::time_t cutoff = std::time(nullptr) - static_cast<std::time_t>(maxAge.count());
    int removed = 0;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= kPartialSuffix.size() || !name.ends_with(kPartialSuffix)) continue;
        const QString id = QString::fromStdString(name.substr(0, name.size() - kPartialSuffix.size()));
        if (keep.contains(id)) continue;
        struct stat info {};
        if (::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        if (info.st_mtime >= cutoff) continue;
        if (::unlink(it->path().c_str()) == 0) ++removed;
    }
    return removed;
}

}  // namespace fw
