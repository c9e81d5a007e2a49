#pragma once
// A ZIP archive written byte by byte, so that its entry names can be any bytes (NUL
// included), as a hostile archive's are. Stored files, names marked UTF-8, made on Unix.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fw::test {

// name → contents, in order.
std::string rawZip(const std::vector<std::pair<std::string, std::string>>& files);

// The same in the ZIP64 form, each entry declaring declaredSize bytes whatever it holds,
// as an archive that lies about its sizes does.
std::string rawZip64(const std::vector<std::pair<std::string, std::string>>& files, uint64_t declaredSize);

}  // namespace fw::test
