#pragma once
// Removing a file or a folder with everything in it, in a folder that other processes
// may change meanwhile (a shared download folder, a sync client): the removal never
// leaves the tree it was given. It walks by descriptors: each folder is opened
// relative to its parent's descriptor without following a link, and entered only when
// it is the folder that was listed there (device and inode); entries are removed
// relative to the folder that holds them, and the walk never goes up by "..". A folder
// moved out of the tree while the walk is in it is no longer part of the tree once
// the walk leaves it; what stood around its new place is never reached.

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace fw {

// Removes item (a folder with everything in it; a file or a link itself). The folders
// above item are reached as the path names them, links included (a download folder
// behind a link), item itself never through a link. Errors are ignored: what cannot
// be removed stays.
void removeTree(const std::filesystem::path& item);

// Removes the entry name of the folder open at parent (name a single component), as
// removeTree does; when expected is given, only while the entry is still that file or
// folder (its device and inode).
void removeTreeAt(int parent, const std::string& name, const struct stat* expected = nullptr);

}  // namespace fw
