// The window in which a kill makes the download job fetch a placed file a second time:
// from the moment the file has its name in the download folder to the moment the mark
// that it was placed is on disk, for a file copied to another volume (the partial file
// on WORK_DIR's disk, the download folder on /dev/shm). Side by side in the same run:
// the mark written once placing has returned (the partial file removed first), and the
// mark written as soon as the file has its name (the partial file removed after).
//
// Usage: placing_bench WORK_DIR [SIZE_MIB] [RUNS]

#include "model/unfinished_downloads.h"
#include "platform/settings.h"
#include "transfer/download/place_download.h"

#include "median.h"
#include "random_file.h"

#include <QString>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// When a file first got a name in folder, seen through inotify from a thread of its own.
class NameWatch {
public:
    explicit NameWatch(const fs::path& folder) : fd_(::inotify_init1(IN_CLOEXEC)) {
        ::inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO);
        reader_ = std::thread([this] {
            alignas(inotify_event) char buffer[4096];
            if (::read(fd_, buffer, sizeof buffer) > 0) named_ = Clock::now();
        });
    }
    ~NameWatch() {
        if (reader_.joinable()) reader_.join();
        ::close(fd_);
    }
    Clock::time_point named() {
        reader_.join();
        return named_;
    }

private:
    int fd_;
    std::thread reader_;
    Clock::time_point named_{};
};

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// One placing; returns the window from the name to the mark, in milliseconds.
double placeOnce(const fs::path& work, const fs::path& folder, int64_t size, bool markWhenNamed, int run) {
    const fs::path partial = work / "placing.part";
    if (!bench::writeIncompressibleFile(partial, size, static_cast<uint64_t>(run) + 1)) std::exit(1);
    ::sync();
    const QString settingsFile = QString::fromStdString((work / "placing-settings.ini").string());
    fw::Settings settings(settingsFile);
    const QString id = QStringLiteral("bench-") + QString::number(run);
    fw::UnfinishedAutoDownloads(settings).add(id);
    const auto mark = [&] { fw::UnfinishedAutoDownloads::markPlacedIn(settingsFile, id); };

    Clock::time_point marked;
    NameWatch watch(folder);
    if (markWhenNamed) {
        fw::placeDownloadedFile(partial, QStringLiteral("movie.mp4"), folder, [&](const fs::path&) {
            mark();
            marked = Clock::now();
        });
    } else {
        fw::placeDownloadedFile(partial, QStringLiteral("movie.mp4"), folder);
        mark();
        marked = Clock::now();
    }
    const double window = millisecondsBetween(watch.named(), marked);
    fw::UnfinishedAutoDownloads(settings).remove(id);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return window;
}

using bench::median;

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: placing_bench WORK_DIR [SIZE_MIB] [RUNS]\n");
        return 2;
    }
    const fs::path work = fs::absolute(argv[1]);
    const int64_t mib = argc > 2 ? std::atoll(argv[2]) : 200;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    char pattern[] = "/dev/shm/fw-placing-bench-XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    const fs::path folder = fs::path(pattern) / "Downloads";
    fs::create_directories(work);
    fs::create_directories(folder);
    struct stat disk {}, memory {};
    if (::stat(work.c_str(), &disk) != 0 || ::stat(folder.c_str(), &memory) != 0 || disk.st_dev == memory.st_dev) {
        std::fprintf(stderr, "placing_bench: WORK_DIR must be on another volume than /dev/shm\n");
        return 1;
    }

    std::vector<double> afterPlacing, whenNamed;
    for (int run = 0; run < runs; ++run) {
        afterPlacing.push_back(placeOnce(work, folder, mib << 20, false, run));
        whenNamed.push_back(placeOnce(work, folder, mib << 20, true, run));
    }
    std::printf("%lld MiB copied to another volume, median of %d, from the name to the placed mark:\n",
                static_cast<long long>(mib), runs);
    std::printf("  mark once placing returned (partial removed first): %8.2f ms\n", median(afterPlacing));
    std::printf("  mark as soon as the file has its name:               %8.2f ms\n", median(whenNamed));
    fs::remove_all(pattern);
    fs::remove(work / "placing.part");
    fs::remove(work / "placing-settings.ini");
    return 0;
}
