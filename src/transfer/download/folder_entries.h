#pragma once
// What a folder holds, read through a descriptor of it.

#include <string>
#include <vector>

namespace fw {

// The names in the folder open at folder, "." and ".." left out; none when it cannot be
// read. The descriptor's own position is left alone.
std::vector<std::string> entriesOf(int folder);

}  // namespace fw
