// The walk behind removeTree. It holds the descriptors of the folders it is in, so it
// never has to find a folder again by a path that someone may have changed. A tree
// deeper than the open-file limit (an archive can hold one) still goes: only the
// deepest few folders stay open, and a folder closed on the way down is opened again
// from the nearest one still open, by its name and checked by its device and inode;
// when it is no longer there, the walk stops and leaves the rest.

#include "transfer/remove_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

namespace fw {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Folders held open below the top of the tree; deeper walks close the highest of them.
constexpr size_t kHeldFolders = 16;

struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
};

Identity identityOf(const struct stat& info) { return {info.st_dev, info.st_ino}; }

bool isSame(const struct stat& info, const Identity& identity) {
    return info.st_dev == identity.device && info.st_ino == identity.inode;
}

// Removes the folder name of parent, once emptied, if it is still that folder.
void removeEmptied(int parent, const std::string& name, const Identity& identity) {
    struct stat now {};
    if (::fstatat(parent, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && isSame(now, identity))
        ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

struct Subfolder {
    std::string name;
    Identity identity;
};

// A folder the walk is in.
struct Level {
    int fd = -1;  // -1 while closed
    std::string name;  // in the folder above
    Identity identity;
    std::vector<Subfolder> pending;  // listed, not yet walked
};

class Walk {
public:
    // top: the folder whose contents go, open, owned by the caller.
    Walk(int top, const Identity& identity) { levels_.push_back(Level{top, {}, identity, {}}); }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;
    ~Walk() {
        for (size_t i = 1; i < levels_.size(); ++i) close(levels_[i]);
    }

    void run() {
        list(levels_.front());
        while (true) {
            Level& here = levels_.back();
            if (!here.pending.empty()) {
                enter(here, here.pending.back());
                continue;
            }
            if (levels_.size() == 1) return;
            Level done = std::move(levels_.back());
            levels_.pop_back();
            close(done);
            if (!reopen(levels_.size() - 1)) return;
            removeEmptied(levels_.back().fd, done.name, done.identity);
        }
    }

private:
    // Removes what is not a folder and keeps the folders for later, with the identity
    // each had when listed.
    static void list(Level& level) {
        const int listing = ::fcntl(level.fd, F_DUPFD_CLOEXEC, 0);
        if (listing < 0) return;
        DIR* dir = ::fdopendir(listing);
        if (!dir) {
            ::close(listing);
            return;
        }
        ::rewinddir(dir);
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            // A plain entry goes without a look; should it have become a folder meanwhile,
            // unlinkat refuses it.
            if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN) {
                ::unlinkat(level.fd, name.c_str(), 0);
                continue;
            }
            struct stat info {};
            if (::fstatat(level.fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (S_ISDIR(info.st_mode)) level.pending.push_back(Subfolder{name, identityOf(info)});
            else ::unlinkat(level.fd, name.c_str(), 0);
        }
        ::closedir(dir);
    }

    // Goes down into the next listed subfolder of here, if it is still the one listed.
    void enter(Level& here, Subfolder next) {
        here.pending.pop_back();
        const int child = ::openat(here.fd, next.name.c_str(), kFolderFlags);
        if (child < 0) {
            // A folder we may not list can still go when it is empty.
            if (errno == EACCES) removeEmptied(here.fd, next.name, next.identity);
            return;
        }
        struct stat opened {};
        if (::fstat(child, &opened) != 0 || !isSame(opened, next.identity)) {
            ::close(child);  // swapped for another folder since it was listed: not ours
            return;
        }
        levels_.push_back(Level{child, std::move(next.name), next.identity, {}});
        ++open_;
        letGoOfTheHighest();
        list(levels_.back());
    }

    void close(Level& level) {
        if (level.fd < 0) return;
        ::close(level.fd);
        level.fd = -1;
        --open_;
    }

    // Keeps at most kHeldFolders open below the top, closing the highest ones (never
    // the one just entered).
    void letGoOfTheHighest() {
        for (size_t i = 1; open_ > kHeldFolders && i + 1 < levels_.size(); ++i) close(levels_[i]);
    }

    // Makes sure the folder at depth is open: walks down to it from the nearest one still
    // open, each by its name and checked by its identity. False when one of them is no
    // longer where it was.
    bool reopen(size_t depth) {
        if (levels_[depth].fd >= 0) return true;
        size_t from = depth;
        while (levels_[from].fd < 0) --from;  // the top is always open
        for (size_t i = from + 1; i <= depth; ++i) {
            Level& level = levels_[i];
            level.fd = ::openat(levels_[i - 1].fd, level.name.c_str(), kFolderFlags);
            if (level.fd < 0) return false;
            ++open_;
            struct stat opened {};
            if (::fstat(level.fd, &opened) != 0 || !isSame(opened, level.identity)) return false;
            for (size_t j = 1; open_ > kHeldFolders && j + 1 < i; ++j) close(levels_[j]);
        }
        return true;
    }

    std::vector<Level> levels_;
    size_t open_ = 0;  // open levels below the top
};

}  // namespace

void removeTreeAt(int parent, const std::string& name, const struct stat* expected) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return;
    struct stat listed {};
    if (::fstatat(parent, name.c_str(), &listed, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (expected && !isSame(listed, identityOf(*expected))) return;
    if (!S_ISDIR(listed.st_mode)) {
        ::unlinkat(parent, name.c_str(), 0);
        return;
    }
    const Identity identity = identityOf(listed);
    const int top = ::openat(parent, name.c_str(), kFolderFlags);
    if (top < 0) {
        if (errno == EACCES) removeEmptied(parent, name, identity);
        return;
    }
    struct stat opened {};
    if (::fstat(top, &opened) == 0 && isSame(opened, identity)) {
        Walk(top, identity).run();
        removeEmptied(parent, name, identity);
    }
    ::close(top);
}

void removeTree(const std::filesystem::path& item) {
    const std::filesystem::path path = item.has_filename() ? item : item.parent_path();
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    const int parent = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) return;
    removeTreeAt(parent, path.filename().string());
    ::close(parent);
}

}  // namespace fw
