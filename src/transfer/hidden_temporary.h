#pragma once
// Work in progress in a download folder lies under hidden names of our own, so that a
// user's name only ever names a whole result: a file copied from another volume
// (".fw-place-..."), an archive being unzipped (".fw-unzip-..."). The process that made
// one holds an flock(2) lock on it while it works there; the kernel drops that lock when
// the process ends, however it ends, so a temporary that nobody holds is what a kill
// (or a power cut) left behind, and the next start removes it.

#include <filesystem>
#include <string_view>

namespace fw {

inline constexpr std::string_view kPlacingPrefix = ".fw-place-";
inline constexpr std::string_view kUnzipPrefix = ".fw-unzip-";

// folder / (prefix + a new random UUID).
std::filesystem::path hiddenTemporaryPath(const std::filesystem::path& folder, std::string_view prefix);

// Marks the temporary open at fd as in use for as long as fd stays open. False when
// another holder has it; a file system that keeps no locks marks nothing (true).
bool holdTemporary(int fd);

// Removes every temporary of ours directly inside folder that nobody holds: the files
// and the folders with their contents. Nothing else is touched; errors are ignored.
void removeLeftoverTemporaries(const std::filesystem::path& folder);

}  // namespace fw
