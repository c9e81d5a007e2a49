#include "transfer/upload/send_plan.h"

#include <QMimeDatabase>

namespace fw {

std::optional<QString> mimeType(const QString& pathExtension) {
    if (pathExtension.isEmpty()) return std::nullopt;
    // QMimeDatabase is safe to use from several threads at once.
    const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForFile(QStringLiteral("x.") + pathExtension, QMimeDatabase::MatchExtension);
    // The default type (application/octet-stream) is what an unknown extension gets.
    if (!type.isValid() || type.isDefault()) return std::nullopt;
    return type.name();
}

}  // namespace fw
