#pragma once
// Work in progress in a download folder lies under hidden names of our own, so that a
// user's name only ever names a whole result: a file copied from another volume (in
// ".fw-place-<uuid>", as "copy"), an archive being unzipped (in ".fw-unzip-<uuid>", as
// "contents"), and, where the file system can neither refuse a replace nor make a hard
// link, the record of a name about to be claimed (".fw-claim-<uuid>").
//
// The process that made one holds an exclusive flock(2) lock on it until it is done: a
// file through a descriptor open for writing (network file systems lock nothing else),
// locked before anything is written to it; a folder through the lock file ".fw-lock"
// inside it (a folder cannot be opened for writing). A folder is not held in the instant
// between its mkdir and its lock file: a sweep that comes then finds it empty and removes
// it, and its maker, finding it gone, makes another. The kernel drops the lock when the
// process ends, however it ends, so what nobody holds was left by a kill or a power cut,
// and the next start removes it. Where the file system cannot answer (no lock daemon, a
// refused lock), the maker's owner written with the item (owner_liveness.h) decides: only
// a maker proved gone lets it go, whatever the clock says of the item's age.
//
// A sweep removes a folder of ours under a new hidden name (".fw-tomb-<uuid>"), given while
// it holds the folder's lock: a maker that was waiting for that lock finds its name gone
// and makes another folder, so a folder it was told it holds is never removed under it.

#include <sys/types.h>

#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

struct stat;

namespace fw {

inline constexpr std::string_view kPlacingPrefix = ".fw-place-";
inline constexpr std::string_view kUnzipPrefix = ".fw-unzip-";
inline constexpr std::string_view kClaimPrefix = ".fw-claim-";
inline constexpr std::string_view kTombPrefix = ".fw-tomb-";
inline constexpr std::string_view kFolderLockName = ".fw-lock";
inline constexpr std::string_view kUnzipContentsName = "contents";
inline constexpr std::string_view kPlacingCopyName = "copy";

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
    // A new folder holding only its lock file, which names this process as its owner
    // (fd() is the lock file's).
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

// The record, beside `to`, that `to` is about to be claimed with an empty placeholder (a
// file, or for a folder an empty folder) for a rename over it. Made with this process as
// its owner and on the disk, its name included, before the placeholder is made; held
// while the claim lasts, removed by the destructor. The placeholder's device, inode and
// modification time are written into it as soon as the placeholder exists: a placeholder
// that a kill leaves under the name is removed at the next start only while it is still
// that empty file or folder (its device and inode, or on a FUSE file system, which may
// number its files afresh, its time), so a record can never name a user's item into
// being removed.
class ClaimRecord {
public:
    ClaimRecord(const std::filesystem::path& to, std::error_code& error);
    ClaimRecord(const ClaimRecord&) = delete;
    ClaimRecord& operator=(const ClaimRecord&) = delete;
    ~ClaimRecord();

    // Records the placeholder just made under the name (as fstat(2) describes it), on the
    // disk when it returns.
    std::error_code notePlaceholder(const struct stat& placeholder);

private:
    std::filesystem::path path_;
    int fd_ = -1;
};

// Removes every item of ours directly inside each folder that nobody holds: the files,
// the folders with their contents, and the empty placeholders that dead claims left under
// a user's name. A folder named twice (another spelling, a link to it) is swept once.
// Only the exact names we make, only regular files with no other name and real folders;
// nothing else is touched, and errors are ignored.
void removeLeftoverTemporaries(const std::vector<std::filesystem::path>& folders);
void removeLeftoverTemporaries(const std::filesystem::path& folder);

}  // namespace fw
