// Removing a tree of any depth. std::filesystem::remove_all keeps one open directory
// per level, so a tree deeper than the open-file limit (an archive can hold one) makes
// it fail half-way. Here only one directory is open at a time: the walk goes down by
// name and back up through "..", remembering names rather than descriptors.

#include "transfer/download/unzip.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

namespace fw {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

struct Level {
    std::string name;              // this folder's name in its parent
    std::set<std::string> stuck;   // entries here that could not be removed
};

// Removes the plain entries of the folder and returns the name of one subfolder to go
// down into, or an empty name when none is left (apart from stuck ones).
std::string clearFilesAndFindFolder(int folder, Level& level) {
    const int listing = ::dup(folder);
    if (listing < 0) return {};
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return {};
    }
    ::rewinddir(dir);
    std::string subfolder;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || level.stuck.count(name)) continue;
        struct stat info {};
        if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            if (subfolder.empty()) subfolder = name;
        } else if (::unlinkat(folder, name.c_str(), 0) != 0) {
            level.stuck.insert(name);
        }
    }
    ::closedir(dir);
    return subfolder;
}

}  // namespace

void removeTree(const std::filesystem::path& root) {
    int current = ::open(root.c_str(), kFolderFlags);
    if (current < 0) {
        ::unlink(root.c_str());
        return;
    }
    std::vector<Level> path{Level{}};
    while (current >= 0) {
        Level& here = path.back();
        const std::string down = clearFilesAndFindFolder(current, here);
        if (!down.empty()) {
            const int child = ::openat(current, down.c_str(), kFolderFlags);
            if (child < 0) {
                if (::unlinkat(current, down.c_str(), AT_REMOVEDIR) != 0) here.stuck.insert(down);
                continue;
            }
            ::close(current);
            current = child;
            path.push_back(Level{down, {}});
            continue;
        }
        // This folder holds nothing more that can go: leave it for its parent to remove.
        if (path.size() == 1) {
            ::close(current);
            break;
        }
        const int parent = ::openat(current, "..", kFolderFlags);
        ::close(current);
        const std::string name = path.back().name;
        path.pop_back();
        if (parent >= 0 && ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0) path.back().stuck.insert(name);
        current = parent;
    }
    ::rmdir(root.c_str());
}

}  // namespace fw
