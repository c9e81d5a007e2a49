// Unzipping a downloaded archive of many small files, whose contents and their name are
// synced before the archive goes, side by side in the same run with Info-ZIP's unzip of
// the same archive: alone (nothing synced) and followed by a sync of the file system.
//
// Usage: unzip_bench WORK_DIR [FILES] [RUNS]

#include "transfer/download/unzip.h"
#include "transfer/remove_tree.h"

#include "median.h"

#include <archive.h>
#include <archive_entry.h>

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// main builds one archive with writeArchive, then times three ways of unpacking it in each run:
// fw::unzip in this process, and two command lines started through run. Each run gets a new
// folder, in which the three sides take turns with separate targets. A file system sync comes
// before each clock start, so that writes left by one side are not charged to the next. Only the
// medians of the collected times are printed.
extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr size_t kFileBytes = 8 * 1024;
constexpr int kFilesPerFolder = 50;

// A stored archive of files files of kFileBytes each, kFilesPerFolder to a folder.
bool writeArchive(const fs::path& zip, int files) {
    archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    archive_write_zip_set_compression_store(writer);
    bool written = archive_write_open_filename(writer, zip.c_str()) == ARCHIVE_OK;
    std::string bytes(kFileBytes, '\0');
    for (int i = 0; written && i < files; ++i) {
        // Neighbouring files differ: byte 1 is 31 in file 0 and 32 in file 1. File 256 repeats
        // file 0, but stored entries keep their full size all the same.
        for (size_t at = 0; at < bytes.size(); ++at) bytes[at] = static_cast<char>((at * 31 + static_cast<size_t>(i)) & 0xff);
        // File 120 becomes photos/album 2/photo 120.jpg.
        const std::string name =
            "photos/album " + std::to_string(i / kFilesPerFolder) + "/photo " + std::to_string(i) + ".jpg";
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
        // A failure here ends the loop through written, after the entry has been freed.
        written = archive_write_header(writer, entry) == ARCHIVE_OK &&
                  archive_write_data(writer, bytes.data(), bytes.size()) == static_cast<la_ssize_t>(bytes.size());
        archive_entry_free(entry);
    }
    // The close stands first so that it runs even after a failed entry; it writes the central
    // directory, so its result counts too.
    written = archive_write_close(writer) == ARCHIVE_OK && written;
    archive_write_free(writer);
    return written;
}

// Finds the program through PATH and waits for it; a failed start, a death by signal or a nonzero
// exit status gives false. The arguments come by value because argv needs non-const pointers into
// strings that outlive the spawn.
bool run(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    if (::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: unzip_bench WORK_DIR [FILES] [RUNS]\n");
        return 2;
    }
    const fs::path work = fs::path(argv[1]) / "unzip-bench";
    const int files = argc > 2 ? std::atoi(argv[2]) : 1000;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    fs::create_directories(work);
    const fs::path zip = work / "photos.zip";
    if (!writeArchive(zip, files)) {
        std::fprintf(stderr, "unzip_bench: cannot write %s\n", zip.c_str());
        return 1;
    }

    std::vector<double> ours, peer, peerSynced;
    for (int i = 0; i < runs; ++i) {
        const fs::path folder = work / ("run-" + std::to_string(i));
        fs::create_directories(folder / "dl");
        // Our side gets its own copy, since its archive goes once unpacked; the peers read the
        // original.
        fs::copy_file(zip, folder / "dl" / "photos.zip");
        ::sync();
        Clock::time_point start = Clock::now();
        fw::unzip(folder / "dl" / "photos.zip");
        ours.push_back(millisecondsSince(start));

        ::sync();
        start = Clock::now();
        // The peer's time includes starting its process; ours runs in this one.
        if (!run({"unzip", "-q", zip.string(), "-d", (folder / "peer").string()})) return 1;
        peer.push_back(millisecondsSince(start));

        ::sync();
        start = Clock::now();
        // Both commands share one clock, so the figure covers unpacking and flushing together.
        if (!run({"unzip", "-q", zip.string(), "-d", (folder / "peer-synced").string()}) ||
            !run({"sync", "--file-system", (folder / "peer-synced").string()}))
            return 1;
        peerSynced.push_back(millisecondsSince(start));
        fw::removeTree(folder);
    }
    fw::removeTree(work);

    std::printf("%d files of %zu KiB, median of %d:\n", files, kFileBytes / 1024, runs);
    std::printf("  ours (each file and folder synced, then the name): %8.1f ms\n", bench::median(ours));
    std::printf("  Info-ZIP unzip, nothing synced:                     %8.1f ms\n", bench::median(peer));
    std::printf("  Info-ZIP unzip, then sync --file-system:            %8.1f ms\n", bench::median(peerSynced));
    return 0;
}
