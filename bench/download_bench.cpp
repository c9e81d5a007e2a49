// Download speed: our downloader against `curl -o`, both fetching the same 1 GiB
// transfer from the same local test service in the same run, then the resume of the
// last 10% of it (ours from a 90% partial file, curl with "-C -").
//
// Usage: download_bench WORK_DIR [SIZE_MIB]

#include "local_service.h"
#include "median.h"
#include "service/transport.h"
#include "transfer/download/downloader.h"
#include "transfer/progress_counter.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs work once and returns its wall time. The steady clock keeps a change of the system time
// during a long transfer out of the figure.
double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Blocks until curl has ended. A curl that does not start, crashes or returns a nonzero code ends
// the whole benchmark with status 1, so a failed transfer does not become a figure.
void runCurl(const QStringList& arguments) {
    QProcess curl;
    curl.setProgram(QStringLiteral("curl"));
    curl.setArguments(arguments);
    curl.setStandardOutputFile(QProcess::nullDevice());
    curl.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    curl.start();
    // The -1 switches off the default limit of 30 seconds, which a large transfer may exceed. The
    // exit status is tested before the exit code because the code has a meaning only after a
    // normal exit.
    if (!curl.waitForStarted(-1) || !curl.waitForFinished(-1) || curl.exitStatus() != QProcess::NormalExit ||
        curl.exitCode() != 0) {
        std::fprintf(stderr, "curl failed (exit %d)\n", curl.exitCode());
        std::exit(1);
    }
}

// Keeps the first `length` bytes of `from` in `to`, as an interrupted download would.
void copyPrefix(const fs::path& from, const fs::path& to, int64_t length) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    std::vector<char> buffer(8 << 20);
    while (length > 0) {
        // Steps of at most 8 MiB, the last one shorter: 20 MiB goes as 8, 8 and 4. The source must
        // hold at least length bytes, since n bytes are written whatever the read delivered.
        const auto n = std::min<int64_t>(length, static_cast<int64_t>(buffer.size()));
        in.read(buffer.data(), n);
        out.write(buffer.data(), n);
        length -= n;
    }
}

bool sameBytes(const fs::path& a, const fs::path& b) {
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    std::vector<char> bx(8 << 20), by(8 << 20);
    for (;;) {
        x.read(bx.data(), static_cast<std::streamsize>(bx.size()));
        y.read(by.data(), static_cast<std::streamsize>(by.size()));
        if (x.gcount() != y.gcount()) return false;
        // A short last read leaves the stream failed, so the next read yields 0 bytes. Files of
        // equal length get there together; unequal ones differ in the count above.
        if (x.gcount() == 0) return true;
        if (std::memcmp(bx.data(), by.data(), static_cast<size_t>(x.gcount())) != 0) return false;
    }
}

constexpr int kRounds = 3;

using bench::median;

struct Figures {
    // One value a round in each list. A curlFlushed value is the curl time of the same round plus
    // its flush, not a separate download.
    std::vector<double> ours, curl, curlFlushed;

    // mib is the amount one run moved: 1024 MiB in 2 s prints 512.0 MiB/s. A ratio below 1 means
    // that ours took less time.
    void print(double mib) const {
        const double o = median(ours), c = median(curl), f = median(curlFlushed);
        std::printf("  %-32s %8.3f s  %8.1f MiB/s\n", "ferrywell downloadTransfer", o, mib / o);
        std::printf("  %-32s %8.3f s  %8.1f MiB/s\n", "curl -o", c, mib / c);
        std::printf("  %-32s %8.3f s  %8.1f MiB/s\n", "curl -o, then fdatasync", f, mib / f);
        std::printf("  ratio ours / curl: %.2f   ours / (curl + fdatasync): %.2f\n", o / c, o / f);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s WORK_DIR [SIZE_MIB]\n", argv[0]);
        return 2;
    }
    // A subfolder of its own, because the remove_all below would otherwise wipe whatever else
    // WORK_DIR holds.
    const fs::path work = fs::absolute(argv[1]) / "download-bench";
    const int64_t sizeMiB = argc > 2 ? std::atoll(argv[2]) : 1024;
    const int64_t size = sizeMiB << 20;
    fs::remove_all(work);
    fs::create_directories(work);

    fw::local::Options options;
    options.storageDir = work / "service";
    fw::local::LocalService service(options);
    setenv("FERRYWELL_SERVICE_URL", service.baseURL().c_str(), 1);
    fw::initTransport();

    // Declared outside the block, whose end frees the generated bytes, as many as the transfer
    // has, before the first timing.
    std::string id;
    {
        std::mt19937_64 generator(42);
        fw::local::SeedSpec seedSpec;
        seedSpec.name = "big.bin";
        seedSpec.bytes.resize(static_cast<size_t>(size));
        for (size_t i = 0; i + 8 <= seedSpec.bytes.size(); i += 8) {
            const uint64_t word = generator();
            std::memcpy(seedSpec.bytes.data() + i, &word, 8);
        }
        id = service.seedTransfer(seedSpec).id;
    }
    const QString transferId = QString::fromStdString(id);
    const QString url = QString::fromStdString(service.baseURL() + "/dl/" + id);

    const fs::path ours = fw::partialDownloadPath(work / "ours", transferId);
    const fs::path theirs = work / "curl" / "big.bin";
    fs::create_directories(theirs.parent_path());
    fw::ProgressCounter counter;

    // A first fetch warms the page cache for the stored file, so no run pays for it.
    runCurl({QStringLiteral("-sS"), QStringLiteral("-o"), QStringLiteral("/dev/null"), url});

    // Our downloader flushes the partial file to disk before it returns; curl does not,
    // so curl is timed both plainly and followed by the same flush of its file.
    auto ourDownload = [&] { fw::downloadTransfer(std::nullopt, transferId, std::nullopt, size, ours, counter); };
    auto curlDownload = [&](bool resume) {
        QStringList arguments{QStringLiteral("-sS")};
        if (resume) arguments << QStringLiteral("-C") << QStringLiteral("-");
        arguments << QStringLiteral("-o") << QString::fromStdString(theirs.string()) << url;
        runCurl(arguments);
    };
    auto flushToDisk = [](const fs::path& file) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::fdatasync(fd);
            ::close(fd);
        }
    };

    // Dividing first leaves the rounding remainder to the resumed part: of 1073741824 bytes,
    // 966367638 are kept and 107374186 are fetched again.
    const int64_t kept = size / 10 * 9;
    const fs::path reference = work / "reference.bin";
    Figures full, resume;
    for (int round = 0; round < kRounds; ++round) {
        // Without both files gone, the next fetch of ours would find a partial file to resume
        // instead of starting from nothing.
        fs::remove(ours);
        fs::remove(theirs);
        // Dirty pages of an earlier run must not throttle the writes of the next one.
        ::sync();
        full.ours.push_back(secondsOf(ourDownload));
        ::sync();
        full.curl.push_back(secondsOf([&] { curlDownload(false); }));
        full.curlFlushed.push_back(full.curl.back() + secondsOf([&] { flushToDisk(theirs); }));
        if (!sameBytes(ours, theirs)) {
            std::fprintf(stderr, "the two downloads differ\n");
            return 1;
        }

        // Copied once, after the comparison has shown both downloads equal. Later rounds reuse it,
        // and copy_file would throw on an existing target.
        if (round == 0) fs::copy_file(theirs, reference);
        copyPrefix(reference, ours, kept);
        copyPrefix(reference, theirs, kept);
        ::sync();
        // The same call as for the full download; the prefix now lying at ours is what makes it a
        // resume.
        resume.ours.push_back(secondsOf(ourDownload));
        ::sync();
        resume.curl.push_back(secondsOf([&] { curlDownload(true); }));
        resume.curlFlushed.push_back(resume.curl.back() + secondsOf([&] { flushToDisk(theirs); }));
        // Each file is held against the reference, not against the other, so the same damage in
        // both would still show.
        if (!sameBytes(ours, reference) || !sameBytes(theirs, reference)) {
            std::fprintf(stderr, "a resumed download differs\n");
            return 1;
        }
    }

    const double mib = static_cast<double>(sizeMiB);
    std::printf("download of %lld MiB from the local service (loopback), median of %d rounds\n",
                static_cast<long long>(sizeMiB), kRounds);
    full.print(mib);
    std::printf("resume of the last 10%% (%lld MiB), median of %d rounds\n",
                static_cast<long long>((size - kept) >> 20), kRounds);
    // Divided as floating point, so the rate uses 102.4 MiB where the heading's shift prints 102.
    resume.print(static_cast<double>(size - kept) / 1048576.0);

    fs::remove_all(work);
    return 0;
}
