#include "model/private_file.h"

#include <QSaveFile>
#include <QString>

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
    return file.commit();
}

}  // namespace fw
