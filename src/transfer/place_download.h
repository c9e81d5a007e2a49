#pragma once
// Gives a finished download its final place: a safe name that is free in the
// download folder, reached by a rename when possible and a copy otherwise.

#include <QString>

#include <filesystem>
#include <string_view>
#include <system_error>

namespace fw {

// The transfer's name as a file name that stays inside its folder and that a
// Linux file system can hold, with room left for a " (n)" suffix.
QString cleanedFileName(const QString& name);

// A name from outside with every character that hides what it says made "_": control
// characters, and the bidirectional controls that reorder the text on screen
// ("report\u202Etxt.exe" shows as "reportexe.txt"). Every name from outside that
// becomes a file name goes through this.
QString withControlCharactersReplaced(QString name);

// A name from outside as every view, menu and notification shows it: with the same
// replacement as the file it becomes, so that it never reads differently on screen.
QString displayedName(const QString& name);

// Whether name, as the bytes given to the file system, names something inside its
// folder: not empty, not "." or "..", no "/" and no NUL.
bool isPlainFileName(std::string_view name);

// A single name cut (between characters, the extension kept when short) to fit a Linux
// file name, with room left for a " (n)" suffix.
QString fitNameToFileSystem(const QString& name);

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

// Splits a single file name into base and extension the way uniqueURL numbers
// it: the extension follows the last "." that is neither first nor last.
struct NameParts {
    QString base;
    QString extension;  // without the dot; empty when there is none
};
NameParts splitFileName(const QString& name);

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
