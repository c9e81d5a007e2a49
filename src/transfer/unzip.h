#pragma once
// Unzips a downloaded ZIP archive next to itself, safely: entries from an
// archive of unknown origin never reach outside the folder they are unzipped into.

#include <filesystem>

namespace fw {

// Extracts the ZIP archive zip into destination, creating destination (and its
// parents) when missing. True exactly when every entry was extracted. Refuses
// (returns false) an archive with an absolute or ".." path, a link, a device or
// other special entry, or data that fails its CRC-32; set-id bits are never
// restored (files 0644, or 0755 when executable, folders 0755, minus the umask).
// Whatever was written before a failure stays.
bool extractZip(const std::filesystem::path& zip, const std::filesystem::path& destination);

// Unzips zip into a folder beside it named like the archive without its
// extension (made free with a " (n)" suffix), deletes the archive and returns
// the folder. A lone top-level entry named like that folder takes the folder's
// place. Unzipping happens in a hidden ".fw-unzip-" folder, so on failure
// nothing but the archive stays: throws AppError "Couldn't unzip <name>.".
std::filesystem::path unzip(const std::filesystem::path& zip);

}  // namespace fw
