/*
 * Lists a folder's entry names through an already open descriptor.
 */
#include "transfer/download/folder_entries.h"

#include <dirent.h>
#include <unistd.h>

namespace fw {

std::vector<std::string> entriesOf(int folder) {
    std::vector<std::string> names;
    // closedir closes the descriptor its stream was given, so the stream gets a duplicate and the
    // caller's stays open.
    const int listing = ::dup(folder);
    if (listing < 0) return names;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return names;
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

}  // namespace fw
