#pragma once
// Gives a finished download its final place: its cleaned name (file_names.h), free in the
// download folder, reached by a rename when possible and a copy otherwise.

#include <QString>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>

namespace fw {

// The first of name, "base (2).ext", "base (3).ext", ... in folder under which
// nothing exists yet (a dangling symbolic link counts as something). Never fails.
std::filesystem::path uniqueURL(const std::filesystem::path& folder, const QString& name);
// "base (n).ext" of name, as uniqueURL numbers it.
QString numberedFileName(const QString& name, unsigned long long n);

// Told where the file lies once it has its name there and the name is on the disk,
// before anything slow happens (the partial file of a copy is removed after it).
using OnNamed = std::function<void(const std::filesystem::path&)>;

// Moves (or, across file systems, copies) partial into folder under the cleaned
// name and returns where it now lies, the name synced to the disk. Where the file system
// refuses a character of that name that Linux takes (exFAT, FAT: " * < > ? \ |), each
// becomes "_". A copy gets the modes a partial file is made with, not executable ones. Never replaces an
// existing file, and the name never holds a part of the file: a copy is written under a
// hidden temporary name in folder (see hidden_temporary.h), flushed, and then renamed.
// Where the file system can neither link nor refuse a replace, the name holds an empty
// placeholder for the instant of the claim (renameByClaimingTheName); one that a kill
// leaves is removed at the next start once its record names it. Throws std::filesystem::filesystem_error; on failure, and when the process
// ends before the file has its name, partial stays where it was, whole. The partial
// file of a copy is removed only once onNamed has returned.
std::filesystem::path placeDownloadedFile(const std::filesystem::path& partial, const QString& name,
                                          const std::filesystem::path& folder, const OnNamed& onNamed = {});

// exFAT and FAT refuse some characters in names that Linux takes (" * < > ? \ |), and
// answer a name holding one as missing (ENOENT; exfat-fuse) or invalid (EINVAL). Given
// the answer to a name, that name with each of them made "_"; none when the answer was
// another or the name holds none.
std::optional<QString> nameTheFileSystemMayTake(int answer, const QString& name);

// Copies source to a file that this call creates itself, with the source's
// permissions, flushed to the disk; file_exists when the name is taken. A copy that
// fails is removed.
std::error_code copyToNewFile(const std::filesystem::path& source, const std::filesystem::path& target);

// Whether link(2)'s answer means only that no hard link can be made here: every answer
// but a taken name (FAT and exFAT say EPERM, FUSE file systems without links ENOSYS or
// EOPNOTSUPP, another volume EXDEV, a file with too many names EMLINK).
inline bool meansNoHardLinkHere(int linkError) { return linkError != EEXIST; }

// rename(2) that refuses to replace an existing target. Returns 0 or an errno value
// (EEXIST when the target is taken).
int renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// The same where the file system cannot refuse a replace itself: the target name is
// claimed first, so nothing that was there is ever replaced. A file is claimed by a hard
// link to it; a folder, or a file where there are no hard links, by an empty placeholder
// that the rename replaces, recorded first as ours (hidden_temporary.h), so that one a
// kill leaves behind is removed at the next start.
int renameByClaimingTheName(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace fw
