#include "model/private_file.h"

#include "transfer/download/place_download.h"

#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fw {

namespace {

bool fails(QSaveFile& file, QString* failure, const QString& reason) {
    if (failure) *failure = reason;
    file.cancelWriting();
    return false;
}

// Qt says "Unknown error" of a failed write (a full disk, a file too large); the
// system's own reason is in errno, when the call that failed set it.
QString writeFailure(const QSaveFile& file) {
    return errno != 0 ? QString::fromLocal8Bit(std::strerror(errno)) : file.errorString();
}

}  // namespace

bool writePrivateFileAtomically(const std::filesystem::path& path, const QByteArray& bytes, QString* failure) {
    QSaveFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::WriteOnly)) return fails(file, failure, file.errorString());
    // Before any byte: the temporary file starts with the old file's permissions (or
    // the process's default ones).
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return fails(file, failure, file.errorString());
    errno = 0;
    if (file.write(bytes) != bytes.size()) return fails(file, failure, writeFailure(file));
    // Small contents wait in the file's buffer until here. QSaveFile does not count a
    // failed flush inside commit() as a write error and would put the cut-off file in
    // place of the good one (a full disk would leave a history that no longer reads).
    // Some file systems report a failed write only when the data is synced; commit()
    // syncs too but ignores the answer.
    errno = 0;
    if (!file.flush() || ::fsync(file.handle()) != 0) return fails(file, failure, writeFailure(file));
    if (file.commit()) return true;
    if (failure) *failure = file.errorString();
    return false;
}

int keepPrivateCopy(const std::filesystem::path& from, const std::filesystem::path& to) {
    // A file kept behind a symbolic link (in a folder of dotfiles) is kept by the file
    // the link names: a second link to it would be replaced by the next save through it.
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        // Also where only the file's owner may link, and where the file a link names is
        // on another volume.
        if (!meansNoHardLinkHere(errno)) return errno;
        if (const std::error_code error = copyToNewFile(from, to)) return error.value();
    }
    // A hard link shares the permissions with the file at from, which the save that
    // follows replaces.
    ::chmod(to.c_str(), S_IRUSR | S_IWUSR);
    return 0;
}

}  // namespace fw
