// Pulls a whole ZIP stream over a folder of files and drops the chunks, against the
// floor for the same work: reading the same files with read(2) into a 1 MiB buffer and
// dropping them. Prints MB/s of each and their ratio.
//
//   zip_stream_bench [folder] [file count] [total bytes]
//   defaults: a new folder under the system temporary folder, 1000 files, 1 GiB

#include "transfer/upload/send_plan.h"
#include "transfer/upload/zip_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Fills the folder with count files that hold total bytes together, all cut from one random block
// of 1 MiB. The seed is fixed, so a later run would make the same bytes and can keep files already
// there. count must be at least 1, which main checks first; a file that cannot be created ends the
// program.
void makeFiles(const std::filesystem::path& folder, int64_t count, int64_t total) {
    std::filesystem::create_directories(folder);
    std::mt19937_64 engine(7);
    std::vector<char> block(1 << 20);
    for (auto& byte : block) byte = static_cast<char>(engine());
    const int64_t each = total / count;
    for (int64_t i = 0; i < count; ++i) {
        // The last file takes the remainder: 1 GiB over 1000 files gives 1073741 bytes each and
        // 1074565 for the last.
        const int64_t size = i + 1 == count ? total - each * (count - 1) : each;
        const auto path = folder / ("file-" + std::to_string(i) + ".bin");
        // Only name and size are compared, not the contents.
        if (std::filesystem::exists(path) && static_cast<int64_t>(std::filesystem::file_size(path)) == size) continue;
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (!out) {
            std::perror(path.c_str());
            std::exit(1);
        }
        for (int64_t left = size; left > 0;) {
            const size_t chunk = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(block.size())));
            // Writes the block rotated by i % 13 bytes, so that neighbouring files differ: for
            // file 1 a full chunk is bytes 1 to 1048575, then byte 0 from the next call. The min
            // keeps the lengths right when a chunk is shorter than the rotation.
            std::fwrite(block.data() + (i % 13), 1, chunk - std::min<size_t>(chunk, i % 13), out);
            std::fwrite(block.data(), 1, std::min<size_t>(chunk, i % 13), out);
            left -= static_cast<int64_t>(chunk);
        }
        std::fclose(out);
    }
}

double seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The floor: every byte read once and dropped, nothing else.
uint64_t rawRead(const std::vector<fw::SendItem>& items, uint64_t& touched) {
    std::vector<char> buffer(1 << 20);
    uint64_t bytes = 0;
    for (const auto& item : items) {
        const int fd = ::open(item.url.c_str(), O_RDONLY | O_CLOEXEC);
        // A file that cannot be opened is left out of the byte count, and so out of the rate.
        if (fd < 0) continue;
        for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) {
            // One byte of each read goes into a sum that main prints, so the buffer's contents
            // have a use.
            touched += static_cast<unsigned char>(buffer[static_cast<size_t>(n) - 1]);
            bytes += static_cast<uint64_t>(n);
        }
        ::close(fd);
    }
    return bytes;
}

// An empty chunk marks the end of the stream. The count covers the whole archive, its headers
// included, so it exceeds the files' own data.
uint64_t pullZip(const std::vector<fw::SendItem>& items) {
    fw::ZipStream stream(items);
    uint64_t bytes = 0;
    for (auto chunk = stream.next(); !chunk.empty(); chunk = stream.next()) bytes += chunk.size();
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path folder =
        argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path() / "fw-zip-bench";
    const int64_t count = argc > 2 ? std::atoll(argv[2]) : 1000;
    const int64_t total = argc > 3 ? std::atoll(argv[3]) : int64_t{1} << 30;
    // Text that is no number becomes 0 in atoll and is refused here too. With total >= count each
    // file gets at least one byte.
    if (count < 1 || total < count) {
        std::fprintf(stderr, "usage: %s [folder] [file count >= 1] [total bytes >= count]\n", argv[0]);
        return 2;
    }

    makeFiles(folder / "data", count, total);
    const fw::SendPlan plan = fw::SendPlan::build({folder / "data"});
    std::printf("%lld files, %lld bytes of data, archive %lld bytes, in %s\n", static_cast<long long>(plan.items.size()),
                static_cast<long long>(total), static_cast<long long>(plan.size), folder.c_str());

    // One warm-up pass each, so both measure the page cache rather than the disk.
    uint64_t touched = 0;
    rawRead(plan.items, touched);
    pullZip(plan.items);

    constexpr int rounds = 3;
    // Starts above any real time, so the first round replaces both.
    double rawBest = 1e100, zipBest = 1e100;
    uint64_t rawBytes = 0, zipBytes = 0;
    for (int round = 0; round < rounds; ++round) {
        auto start = Clock::now();
        rawBytes = rawRead(plan.items, touched);
        rawBest = std::min(rawBest, seconds(start));
        start = Clock::now();
        zipBytes = pullZip(plan.items);
        zipBest = std::min(zipBest, seconds(start));
    }
    // Each side's rate uses its own byte count and best time: 1073741824 bytes in 0.5 s print as
    // 2147.5 MB/s.
    const double rawRate = static_cast<double>(rawBytes) / rawBest / 1e6;
    const double zipRate = static_cast<double>(zipBytes) / zipBest / 1e6;
    std::printf("plain read   : %9.1f MB/s  (%.3f s best of %d)\n", rawRate, rawBest, rounds);
    std::printf("ZipStream    : %9.1f MB/s  (%.3f s best of %d)\n", zipRate, zipBest, rounds);
    std::printf("ratio        : %9.3f  (ZipStream / plain read)\n", zipRate / rawRate);
    std::printf("(%llu)\n", static_cast<unsigned long long>(touched));
    return 0;
}
