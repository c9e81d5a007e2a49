#pragma once
// Work in progress in a download folder lies under hidden names of our own, so that a
// user's name only ever names a whole result: a file copied from another volume
// (".fw-place-<uuid>"), an archive being unzipped (".fw-unzip-<uuid>", its contents in
// "contents" inside it), and, where the file system can neither refuse a replace nor
// make a hard link, the record of a name about to be claimed (".fw-claim-<uuid>").
//
// The process that made one holds an exclusive flock(2) lock on it from before anybody
// else can act on it until it is done: a file through a descriptor open for writing
// (network file systems lock nothing else), a folder through the lock file ".fw-lock"
// inside it (a folder cannot be opened for writing). The kernel drops the lock when the
// process ends, however it ends, so what nobody holds was left by a kill or a power cut,
// and the next start removes it. Only a lock actually taken means "nobody holds it":
// where the file system cannot answer (no lock daemon, a refused lock) the item stays
// until it is a day old, longer than any placing or unzip takes.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace fw {

inline constexpr std::string_view kPlacingPrefix = ".fw-place-";
inline constexpr std::string_view kUnzipPrefix = ".fw-unzip-";
inline constexpr std::string_view kClaimPrefix = ".fw-claim-";
inline constexpr std::string_view kFolderLockName = ".fw-lock";
inline constexpr std::string_view kUnzipContentsName = "contents";

// How old an item of ours must be before a sweep that cannot read its lock removes it.
inline constexpr std::chrono::hours kUnreadableLeftoverAge{24};

// folder / (prefix + a new random UUID, in lower case).
std::filesystem::path hiddenTemporaryPath(const std::filesystem::path& folder, std::string_view prefix);

// A new hidden file or folder of ours, held from its first moment: a sweep that reaches
// it before the lock is taken is waited for, and the item is made anew under another
// name. Letting go (the destructor) leaves the item where it is.
class HeldTemporary {
public:
    // A new regular file with these permissions, open for reading and writing at fd().
    static HeldTemporary createFile(const std::filesystem::path& folder, std::string_view prefix, mode_t mode,
                                    std::error_code& error);
    // A new folder holding only its lock file (fd() is the lock file's).
    static HeldTemporary createFolder(const std::filesystem::path& folder, std::string_view prefix,
                                      std::error_code& error);

    HeldTemporary(HeldTemporary&& other) noexcept;
    HeldTemporary& operator=(HeldTemporary&& other) noexcept;
    HeldTemporary(const HeldTemporary&) = delete;
    HeldTemporary& operator=(const HeldTemporary&) = delete;
    ~HeldTemporary();

    const std::filesystem::path& path() const { return path_; }
    int fd() const { return fd_; }
    // Removes the item (a folder with everything in it) while still holding it.
    void remove();

private:
    HeldTemporary(std::filesystem::path path, int fd, bool folder) : path_(std::move(path)), fd_(fd), folder_(folder) {}
    std::filesystem::path path_;
    int fd_ = -1;
    bool folder_ = false;
};

// The record, beside `to`, that `to` is about to be claimed with an empty placeholder
// (a file, or for a folder an empty folder) for a rename of `from` over it. Written and
// synced before the placeholder is made, held while the claim lasts, removed by the
// destructor: a placeholder that a kill leaves under the name is known as ours at the
// next start, and removed there.
class ClaimRecord {
public:
    ClaimRecord(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error);
    ClaimRecord(const ClaimRecord&) = delete;
    ClaimRecord& operator=(const ClaimRecord&) = delete;
    ~ClaimRecord();

private:
    std::filesystem::path path_;
    int fd_ = -1;
};

// Removes every item of ours directly inside folder that nobody holds: the files, the
// folders with their contents, and the placeholders that dead claims left under a
// user's name. Only the exact names we make, only regular files with no other name and
// real folders; nothing else is touched, and errors are ignored.
void removeLeftoverTemporaries(const std::filesystem::path& folder);

}  // namespace fw
