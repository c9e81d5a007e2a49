#pragma once
// Writing a file that holds secrets (the history keeps every transfer's owner token).

#include <QByteArray>

#include <filesystem>

namespace fw {

// Replaces the file at path in one step with these bytes. The new contents are written
// to a temporary file beside it that is made owner-only (0600) before its first byte,
// so no other user can ever read them, also not for a moment and not when the old file
// had wider permissions. False when anything failed; the old file then stays as it was.
bool writePrivateFileAtomically(const std::filesystem::path& path, const QByteArray& bytes);

}  // namespace fw
