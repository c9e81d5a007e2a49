#pragma once
// Writing a file that holds secrets (the history keeps every transfer's owner token).

#include <QByteArray>
#include <QString>

#include <filesystem>

namespace fw {

// Replaces the file at path in one step with these bytes. The new contents are written
// to a temporary file beside it that is made owner-only (0600) before its first byte,
// so no other user can ever read them, also not for a moment and not when the old file
// had wider permissions. False when anything failed; the old file then stays as it was,
// and failure (when given) receives the reason.
bool writePrivateFileAtomically(const std::filesystem::path& path, const QByteArray& bytes,
                                QString* failure = nullptr);

// Gives the file at from (the file it names, when from is a symbolic link) a second name,
// to, made owner-only, and leaves it in its place: a hard link where the file system has
// them and both names are on one volume, a copy otherwise.
// Never replaces anything at to. 0 or an errno value (ENOENT when from is gone,
// EEXIST when to is taken).
int keepPrivateCopy(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace fw
