#pragma once
// Gives a finished download its final place: its cleaned name (file_names.h), free in the
// download folder, reached by a rename when possible and a copy otherwise.

#include <QString>

#include <filesystem>
#include <system_error>

namespace fw {

// The first of name, "base (2).ext", "base (3).ext", ... in folder under which
// nothing exists yet (a dangling symbolic link counts as something). Never fails.
std::filesystem::path uniqueURL(const std::filesystem::path& folder, const QString& name);

// Moves (or, across file systems, copies) partial into folder under the cleaned
// name and returns where it now lies, the name synced to the disk. Never replaces an
// existing file, and the name never holds less than the whole file: a copy is written
// under a hidden temporary name in folder (see hidden_temporary.h), flushed, and then
// renamed. Throws std::filesystem::filesystem_error; on failure, and when the process
// ends in the middle, partial stays where it was, whole.
std::filesystem::path placeDownloadedFile(const std::filesystem::path& partial, const QString& name,
                                          const std::filesystem::path& folder);

// Copies source to a file that this call creates itself, with the source's
// permissions, flushed to the disk; file_exists when the name is taken. A copy that
// fails is removed.
std::error_code copyToNewFile(const std::filesystem::path& source, const std::filesystem::path& target);

// rename(2) that refuses to replace an existing target. Returns 0 or an errno value
// (EEXIST when the target is taken).
int renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// The same where the file system cannot refuse a replace itself: the target name is
// claimed first (a new empty folder, a hard link to a file, or where there are no hard
// links an empty file of our own), so nothing that was there is ever replaced.
int renameByClaimingTheName(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace fw
