// Upload speed and memory: our uploader against `curl -T` sending the same bytes to the
// same local test service in the same run.
//
//   1. one 1 GiB file: our uploader (create, parts four at a time, complete) against one
//      curl PUT of the whole file as the single part of a transfer made for it;
//   2. a folder of 1,000 files totalling 1 GiB: our uploader zipping it on the fly
//      against curl PUTting the same archive, written to disk beforehand;
//   3. the peak resident memory of each of our runs, each run in a process of its own
//      (read from wait4), with a smaller file beside it to show it does not grow with size.
//
// The service runs in this process with part bodies counted, not stored; each upload
// runs in a child process, so the child's peak memory is the uploader's alone.
//
// Usage: upload_bench WORK_DIR [SIZE_MIB] [ROUNDS]
//        upload_bench --child BASE_URL TOKEN PART_SIZE PATH TEMP_ROOT   (one upload)

#include "local_service.h"
#include "random_file.h"
#include "service/api_client.h"
#include "service/errors.h"
#include "service/transport.h"
#include "transfer/background_tasks.h"
#include "transfer/progress_counter.h"
#include "transfer/upload/send_plan.h"
#include "transfer/upload/uploader.h"
#include "transfer/upload/zip_stream.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int64_t kMiB = 1 << 20;
// What a send job asks for a plan of a few GiB.
constexpr int64_t kWantedPartSize = 16 * kMiB;

struct Run {
    double seconds = 0;
    long maxRssKiB = 0;
};

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "upload_bench: %s\n", what.c_str());
    std::exit(1);
}

// Runs the program to its end; its wall time and peak resident memory.
Run measured(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) die("fork failed");
    if (child == 0) {
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) die("wait4 failed");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) die(arguments.front() + " failed");
    return Run{seconds, usage.ru_maxrss};
}

void writeBytes(const fs::path& path, int64_t size, uint64_t seed) {
    if (!bench::writeIncompressibleFile(path, size, seed)) die("cannot write " + path.string());
}

void writeArchive(const fs::path& to, const fw::SendPlan& plan) {
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    fw::ZipStream stream(plan.items);
    for (auto chunk = stream.next(); !chunk.empty(); chunk = stream.next())
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    if (!out) die("cannot write " + to.string());
}

int childUpload(int argc, char** argv) {
    if (argc != 7) die("--child BASE_URL TOKEN PART_SIZE PATH TEMP_ROOT");
    setenv("FERRYWELL_SERVICE_URL", argv[2], 1);
    fw::initTransport();
    try {
        const fw::SendPlan plan = fw::SendPlan::build({argv[5]});
        auto counter = std::make_shared<fw::ProgressCounter>();
        fw::Uploader uploader(fw::APIClient(QString::fromUtf8(argv[3])), plan, {}, argv[6], counter,
                              std::stoll(argv[4]));
        uploader.run();
        if (counter->total() != plan.size) die("the counter does not hold the plan's size");
    } catch (const std::exception& e) {
        die(fw::errorText(e).toStdString());
    }
    fw::shutdownBackgroundTasks();
    return 0;
}

struct Peer {
    std::string service;
    std::string token;
    std::string self;
    fs::path temp;

    Run ours(const fs::path& path, int64_t partSize) const {
        return measured({self, "--child", service, token, std::to_string(partSize), path.string(), temp.string()});
    }

    // One PUT of the whole file as part 1 of a transfer whose part size holds all of it.
    Run curl(const fs::path& path) const {
        const fw::APIClient api(QString::fromStdString(token));
        fw::CreateTransferBody body;
        body.name = QString::fromStdString(path.filename().string());
        body.size = static_cast<int64_t>(fs::file_size(path));
        body.files = {fw::FileEntry{body.name, body.size}};
        body.expiresIn = 86400;
        body.partSize = std::max<int64_t>(body.size, 1);
        const auto created = api.postJSON<fw::CreatedTransfer>("/api/transfers", body.toJson());
        if (created.partCount != 1) die("the peer's transfer is not one part");
        const std::string url = service + fw::transferPath(created.id) + "/parts/1";
        return measured({"curl", "-sS", "--fail", "-o", "/dev/null", "-T", path.string(),
                         "-H", "X-Owner-Token: " + created.ownerToken.toStdString(),
                         "-H", "Authorization: Bearer " + token,
                         "-H", "Content-Type: application/octet-stream",
                         // Both sides skip the 100-continue round trip.
                         "-H", "Expect:", url});
    }
};

struct Figures {
    std::vector<Run> ours, curl;
    static double best(const std::vector<Run>& runs) {
        double b = runs.front().seconds;
        for (const Run& r : runs) b = std::min(b, r.seconds);
        return b;
    }
    static long peak(const std::vector<Run>& runs) {
        long p = 0;
        for (const Run& r : runs) p = std::max(p, r.maxRssKiB);
        return p;
    }
};

void printRow(const char* what, int64_t bytes, const Figures& f) {
    const double ours = Figures::best(f.ours), curl = Figures::best(f.curl);
    const double mib = static_cast<double>(bytes) / kMiB;
    std::printf("%-34s ours %7.3f s (%7.0f MiB/s)   curl -T %7.3f s (%7.0f MiB/s)   curl/ours %.2f\n", what, ours,
                mib / ours, curl, mib / curl, curl / ours);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--child") return childUpload(argc, argv);
    if (argc < 2) die("usage: upload_bench WORK_DIR [SIZE_MIB] [ROUNDS]");
    const fs::path work = fs::path(argv[1]) / "upload-bench";
    const int64_t size = (argc > 2 ? std::stoll(argv[2]) : 1024) * kMiB;
    const int rounds = argc > 3 ? std::stoi(argv[3]) : 3;
    constexpr int kFolderFiles = 1000;

    fw::initTransport();
    fs::remove_all(work);
    fs::create_directories(work / "folder" / "Photos");
    fs::create_directories(work / "temp");

    std::printf("preparing %lld MiB of files in %s\n", static_cast<long long>(size / kMiB), work.c_str());
    const fs::path single = work / "single.bin";
    const fs::path small = work / "small.bin";
    writeBytes(single, size, 1);
    writeBytes(small, size / 8, 2);
    for (int i = 0; i < kFolderFiles; ++i) {
        const int64_t each = size / kFolderFiles + (i < size % kFolderFiles ? 1 : 0);
        writeBytes(work / "folder" / "Photos" / ("img-" + std::to_string(1000 + i) + ".bin"), each,
                   static_cast<uint64_t>(i) + 10);
    }
    const fs::path folder = work / "folder" / "Photos";
    const fw::SendPlan folderPlan = fw::SendPlan::build({folder});
    const fs::path archive = work / "Photos.zip";
    writeArchive(archive, folderPlan);

    fw::local::Options options;
    options.discardPartBodies = true;
    fw::local::LocalService service(options);
    setenv("FERRYWELL_SERVICE_URL", service.baseURL().c_str(), 1);
    // An account lifts the anonymous size limit; the same token serves both sides.
    const Peer peer{service.baseURL(), service.addAccount(), fs::read_symlink("/proc/self/exe").string(),
                    work / "temp"};

    std::printf("service %s, our part size %lld MiB, %d rounds each, best time shown\n", service.baseURL().c_str(),
                static_cast<long long>(kWantedPartSize / kMiB), rounds);
    Figures singleFile, zipped, smallFile;
    for (int round = 0; round < rounds; ++round) {
        singleFile.ours.push_back(peer.ours(single, kWantedPartSize));
        singleFile.curl.push_back(peer.curl(single));
        zipped.ours.push_back(peer.ours(folder, kWantedPartSize));
        zipped.curl.push_back(peer.curl(archive));
        smallFile.ours.push_back(peer.ours(small, kWantedPartSize));
    }

    std::printf("\n");
    printRow("1 file", size, singleFile);
    printRow("1000 files zipped on the fly", folderPlan.size, zipped);
    std::printf("\npeak resident memory (KiB, highest of the rounds)\n");
    std::printf("  ours, 1 file of %5lld MiB       %8ld     curl -T %8ld\n", static_cast<long long>(size / kMiB),
                Figures::peak(singleFile.ours), Figures::peak(singleFile.curl));
    std::printf("  ours, 1 file of %5lld MiB       %8ld\n", static_cast<long long>(size / 8 / kMiB),
                Figures::peak(smallFile.ours));
    std::printf("  ours, 1000 files zipped         %8ld     curl -T %8ld\n", Figures::peak(zipped.ours),
                Figures::peak(zipped.curl));
    if (!fs::is_empty(work / "temp")) die("a spill folder was left behind");

    fs::remove_all(work);
    return 0;
}
