/*
 * Checks an id against a short list of permitted characters, so slashes and dots are refused, and
 * offers the same check as an exception for callers that cannot continue.
 */
#include "service/transfer_id.h"

#include "service/errors.h"

namespace fw {

bool isSafeTransferId(const QString& id) {
    if (id.isEmpty() || id.size() > kMaxTransferIdLength) return false;
    for (QChar c : id) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                        u == '-' || u == '_';
        if (!ok) return false;
    }
    return true;
}

void requireSafeTransferId(const QString& id) {
    if (!isSafeTransferId(id)) throw AppError(QStringLiteral("The service sent an unusable transfer id."));
}

}  // namespace fw
