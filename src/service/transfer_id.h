#pragma once
// Transfer ids come from the service and end up in local paths ("upload-<id>",
// "downloads/<id>.part") that are created and removed recursively, so an id is checked
// before any path is made of it.

#include <QString>

namespace fw {

inline constexpr int kMaxTransferIdLength = 128;

// Letters and digits of ASCII, "-" and "_", 1 to kMaxTransferIdLength characters.
bool isSafeTransferId(const QString& id);

// Throws AppError("The service sent an unusable transfer id.") when the id is not safe.
void requireSafeTransferId(const QString& id);

}  // namespace fw
