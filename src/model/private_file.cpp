#include "model/private_file.h"

#include <QSaveFile>
#include <QString>

#include <unistd.h>

namespace fw {

bool writePrivateFileAtomically(const std::filesystem::path& path, const QByteArray& bytes) {
    QSaveFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::WriteOnly)) return false;
    // Before any byte: the temporary file starts with the old file's permissions (or
    // the process's default ones).
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    // Small contents wait in the file's buffer until here. QSaveFile does not count a
    // failed flush inside commit() as a write error and would put the cut-off file in
    // place of the good one (a full disk would leave a history that no longer reads).
    // Some file systems report a failed write only when the data is synced; commit()
    // syncs too but ignores the answer.
    if (!file.flush() || ::fsync(file.handle()) != 0) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace fw
