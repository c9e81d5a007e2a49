#pragma once
// Test data for the benchmarks: bytes that do not compress, written fast (xorshift).

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace bench {

// False when the file cannot be written.
inline bool writeIncompressibleFile(const std::filesystem::path& path, int64_t size, uint64_t seed) {
    constexpr int64_t kMiB = int64_t{1} << 20;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::vector<uint64_t> buffer(kMiB / 8);
    uint64_t x = seed * 0x9E3779B97F4A7C15ULL + 1;
    while (size > 0) {
        for (uint64_t& word : buffer) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            word = x;
        }
        const int64_t n = std::min<int64_t>(size, kMiB);
        out.write(reinterpret_cast<const char*>(buffer.data()), n);
        size -= n;
    }
    return static_cast<bool>(out);
}

}  // namespace bench
