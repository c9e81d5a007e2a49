#pragma once
// Getting what was written, and the names given in a folder, onto the disk before anything
// relies on them (a record that says "placed", the removal of what they replace). A file
// system that cannot sync at all (EINVAL: some FUSE and network mounts) has nothing more to
// give, so that counts as done.

#include <filesystem>

namespace fw {

// fsync(2) of fd; false with errno telling why.
bool syncToDisk(int fd);
// The same for a folder, opened by its path; false with errno telling why.
bool syncFolder(const std::filesystem::path& folder);

}  // namespace fw
