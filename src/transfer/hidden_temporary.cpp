#include "transfer/hidden_temporary.h"

#include "transfer/unzip.h"

#include <QUuid>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

namespace fw {

namespace fs = std::filesystem;

fs::path hiddenTemporaryPath(const fs::path& folder, std::string_view prefix) {
    return folder / (std::string(prefix) + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString());
}

bool holdTemporary(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        return errno != EWOULDBLOCK;
    }
    return true;
}

namespace {

// A prefix of ours followed by a UUID, exactly as hiddenTemporaryPath makes them: a
// user's own ".fw-something" is left alone.
bool isOurTemporary(const std::string& name) {
    for (const std::string_view prefix : {kPlacingPrefix, kUnzipPrefix}) {
        if (!name.starts_with(prefix)) continue;
        const QString rest = QString::fromStdString(name.substr(prefix.size()));
        return rest.size() == 36 && !QUuid::fromString(rest).isNull();
    }
    return false;
}

}  // namespace

void removeLeftoverTemporaries(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (isOurTemporary(it->path().filename().string())) found.push_back(it->path());
    for (const fs::path& path : found) {
        // Never through a link: only what lies here under our name is ours.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        // Held while it is removed, so a holder cannot come in between.
        if (holdTemporary(fd)) removeTree(path);
        ::close(fd);
    }
}

}  // namespace fw
