// The window thread under load: a 1 GiB send and a 1 GiB download run through the
// application model (its workers, its 250 ms monitors, the outcome coming back to the
// main thread) while a 10 ms timer on the main thread measures how late it fires. The
// same send and download run by the engine alone (a plain worker thread, no model) give
// the times and the timer's lateness to compare with, in the same run.
//
// Each side runs in a child process of its own, so the peak resident memory that wait4
// reports for it is that side's alone; the local test service runs in this process and
// stores the uploaded bytes on disk, and each side downloads the transfer it sent.
//
// Usage: model_bench WORK_DIR [SIZE_MIB] [ROUNDS]
//        model_bench --child model|engine BASE_URL TOKEN WORK_DIR SOURCE   (one side)

#include "local_service.h"
#include "median.h"
#include "random_file.h"
#include "model/app_model.h"
#include "platform/settings.h"
#include "service/api_client.h"
#include "service/errors.h"
#include "service/transport.h"
#include "transfer/background_tasks.h"
#include "transfer/download/downloader.h"
#include "transfer/download/place_download.h"
#include "transfer/self_test.h"
#include "transfer/upload/uploader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// 64 bits wide so that products stay in range: 4 * 1024 * kMiB is 4294967296, more than a 32-bit
// int holds.
constexpr int64_t kMiB = 1 << 20;

// Ends the process with status 1. In a child this is also how a failure reaches the parent:
// runSide sees the nonzero status and dies in turn, while the message has already gone to the
// shared stderr.
[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "model_bench: %s\n", what.c_str());
    std::exit(1);
}

// ---- The probe on the main thread ----

// A 10 ms timer; each tick's lateness is the gap since the previous tick minus 10 ms,
// which is how long the main thread was kept from its events.
class LatenessProbe {
public:
    LatenessProbe() {
        // A coarse timer, Qt's default, may fire some percent off its interval, which would blur
        // the lateness being measured.
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const int64_t now = clock_.nsecsElapsed();
            // The first tick after a start only sets the base. Ticks at 30 ms and 65 ms are 35 ms
            // apart and count as 25 ms late; an early tick gives a negative value, which max
            // drops.
            if (last_ >= 0) worst_ = std::max(worst_, now - last_ - 10'000'000);
            last_ = now;
        });
    }
    // Clears the worst value and the last tick, so one probe can measure the send and then the
    // download without the pause between them counting as lateness.
    void start() {
        worst_ = 0;
        last_ = -1;
        clock_.start();
        timer_.start();
    }
    double stopWorstMs() {
        timer_.stop();
        return static_cast<double>(worst_) / 1e6;
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    int64_t last_ = -1;
    int64_t worst_ = 0;
};

// Times are in seconds, lateness in milliseconds. The child prints the four values in this order
// and runSide reads them back in the same order, so the three places must change together.
struct Side {
    double sendSeconds = 0, sendWorstMs = 0, downloadSeconds = 0, downloadWorstMs = 0;
};

// Runs the event loop (and so the probe) until done() holds, checked on every change.
void runUntil(const std::function<bool()>& done, QObject* signaller, const char* signal) {
    // The condition is tested before the first wait, so a state already reached returns at once.
    // The signal only wakes the loop for another test; if it stops coming while done() is false,
    // this waits forever.
    QEventLoop loop;
    QObject::connect(signaller, signal, &loop, SLOT(quit()));
    while (!done()) loop.exec();
}

// ---- The model's side: the desktop layers it needs, reduced to what a benchmark needs ----

class BenchTokens : public fw::TokenStore {
public:
    explicit BenchTokens(QString token) : token_(std::move(token)) {}
    std::optional<QString> load() override { return token_; }
    bool save(const QString& token) override {
        token_ = token;
        return true;
    }
    void remove() override { token_.reset(); }

private:
    std::optional<QString> token_;
};

class SilentNotifications : public fw::Notifications {
public:
    bool isRunningAsApp() const override { return false; }
    void requestPermission() override {}
    void post(const QString&, const QString&, const std::optional<QString>&, bool) override {}
};

class ActiveApp : public fw::AppActivity {
public:
    bool isActive() const override { return true; }
};

class TimerClock : public fw::Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    CallHandle callAfter(std::chrono::milliseconds delay, std::function<void()> fn) override {
        auto handle = std::make_shared<Call>();
        // Cancelling does not stop the timer: the shot still fires, finds the handle cancelled and
        // does nothing. The lambda shares ownership of the handle, so the test is valid even if
        // the caller has dropped its own. With qApp as the context, fn runs on the application's
        // thread.
        QTimer::singleShot(delay, qApp, [handle, fn = std::move(fn)] {
            if (!handle->cancelled()) fn();
        });
        return handle;
    }
};

Side runThroughModel(const QString& token, const fs::path& work, const fs::path& source) {
    // A home emptied before the run, so no settings or history of an earlier round carry over. The
    // variables below are set before the settings and the model exist, which keeps paths taken
    // from them inside the work folder.
    const fs::path home = work / "model-home";
    fs::remove_all(home);
    for (const char* sub : {"config", "data", "cache", "downloads"}) fs::create_directories(home / sub);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);

    auto settings = std::make_shared<fw::Settings>(QString::fromStdString((home / "settings.ini").string()));
    settings->setValue(fw::keys::downloadFolder, QString::fromStdString((home / "downloads").string()));
    // The account's limits, as a signed-in start restores them, allow a 1 GiB send.
    const QJsonObject me{{"signedIn", true},
                         {"user", QJsonObject{{"id", "user-1"}}},
                         {"limits", QJsonObject{{"maxBytes", static_cast<qint64>(4 * 1024 * kMiB)},
                                                {"expiries", QJsonArray{3600, 86400, 259200}}}}};
    settings->setData(fw::keys::cachedMe, QJsonDocument(me).toJson(QJsonDocument::Compact));

    // Filled by position, so the order must follow the members of Platform. The null entries are
    // the desktop services this run does not supply.
    fw::Platform platform{settings,  std::make_shared<BenchTokens>(token), std::make_shared<SilentNotifications>(),
                          nullptr,   nullptr, nullptr, nullptr, std::make_shared<ActiveApp>(), nullptr,
                          std::make_shared<TimerClock>()};
    fw::AppModel model(platform);
    Side side;

    // Staging and planning happen before the clock starts, as the engine's side also builds its
    // plan untimed.
    model.stage({QUrl::fromLocalFile(QString::fromStdString(source.string()))}, std::nullopt);
    runUntil([&] { return !model.planning(); }, &model, SIGNAL(changed()));
    // Planning also ends when it fails, so the plan itself has to be checked before the send.
    if (!model.stagedPlan()) die("no plan: " + model.stagedError().value_or("?").toStdString());

    LatenessProbe probe;
    probe.start();
    QElapsedTimer took;
    took.start();
    model.sendStaged();
    // sendStaged reports nothing here by return value; an empty job list is the sign that no send
    // began, and front() below needs at least one job.
    if (model.jobs().empty()) die("no send job: " + model.stagedError().value_or("?").toStdString());
    const fw::SendJobPtr job = model.jobs().front();
    runUntil([&] { return !job->state().isRunning(); }, job.get(), SIGNAL(changed()));
    side.sendSeconds = static_cast<double>(took.nsecsElapsed()) / 1e9;
    side.sendWorstMs = probe.stopWorstMs();
    if (job->state().kind != fw::SendJob::State::Kind::done) die("send: " + job->state().message.toStdString());
    const QString id = job->state().entry->id;

    // This call holds the main thread until the answer is there. It runs while the probe is
    // stopped and before the clock restarts, so it adds to neither the lateness nor the download
    // time.
    const fw::TransferMeta meta = fw::APIClient(token).fetchTransfer(id);
    probe.start();
    took.start();
    model.startDownload(meta, std::nullopt, false, false);
    const fw::DownloadJobPtr download = model.download(id);
    if (!download) die("no download job");
    runUntil([&] { return !download->state().isRunning(); }, download.get(), SIGNAL(changed()));
    side.downloadSeconds = static_cast<double>(took.nsecsElapsed()) / 1e9;
    side.downloadWorstMs = probe.stopWorstMs();
    if (download->state().kind != fw::DownloadJob::State::Kind::done)
        die("download: " + download->state().message.toStdString());
    const fs::path saved = download->state().savedURL.toLocalFile().toStdString();
    // Compares the size the service reports with that of the saved file; the contents are not
    // compared.
    if (static_cast<int64_t>(fs::file_size(saved)) != meta.size) die("the downloaded file has the wrong size");
    fs::remove_all(home);
    return side;
}

// ---- The engine alone: the same calls on a plain worker thread ----

// Runs work on a thread while the main thread's event loop (and the probe) runs.
double onWorker(QCoreApplication& app, const std::function<void()>& work) {
    QElapsedTimer took;
    took.start();
    // Written by the worker and read only after join, which orders the two accesses without a
    // lock.
    std::string failure;
    std::thread worker([&] {
        // An exception leaving a thread's function would terminate the process, so its text is
        // carried to the main thread, which dies with it after the join.
        try {
            work();
        } catch (const std::exception& e) {
            failure = fw::errorText(e).toStdString();
        }
        // Queued, so that exit runs on the main thread inside exec. If the work ends before exec
        // begins, the call waits in the queue and is not lost.
        QMetaObject::invokeMethod(&app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    });
    QCoreApplication::exec();
    worker.join();
    if (!failure.empty()) die(failure);
    return static_cast<double>(took.nsecsElapsed()) / 1e9;
}

// Mirrors runThroughModel step by step, with the same untimed preparation, so that the difference
// between the two sides is the model's share.
Side runEngineAlone(QCoreApplication& app, const QString& token, const fs::path& work, const fs::path& source) {
    const fs::path temp = work / "engine-temp";
    const fs::path downloads = work / "engine-downloads";
    fs::remove_all(temp);
    fs::remove_all(downloads);
    fs::create_directories(temp);
    fs::create_directories(downloads);
    Side side;
    const fw::SendPlan plan = fw::SendPlan::build({source});
    fw::SendOptions options;
    // Three days in seconds, the longest of the expiries the model's side lists in its cached
    // account.
    options.expiresIn = 259200;
    auto counter = std::make_shared<fw::ProgressCounter>();
    fw::Uploader uploader(fw::APIClient(token), plan, options, temp, counter, fw::wantedPartSizeFor(plan.size));
    QString id;

    LatenessProbe probe;
    probe.start();
    // id is set on the worker and may be read here afterwards because onWorker joins the thread
    // before it returns.
    side.sendSeconds = onWorker(app, [&] { id = uploader.run().created.id; });
    side.sendWorstMs = probe.stopWorstMs();

    const fw::TransferMeta meta = fw::APIClient(token).fetchTransfer(id);
    fw::ProgressCounter received;
    probe.start();
    // The time includes moving the finished file to the downloads folder, since the model's
    // download also ends with a saved file.
    side.downloadSeconds = onWorker(app, [&] {
        const fs::path partial = fw::partialDownloadPath(temp, id);
        fw::downloadTransfer(token, id, std::nullopt, meta.size, partial, received);
        fw::placeDownloadedFile(partial, meta.name, downloads);
    });
    side.downloadWorstMs = probe.stopWorstMs();
    fs::remove_all(temp);
    fs::remove_all(downloads);
    return side;
}

int child(int argc, char** argv) {
    // Seven counts the program name, --child and the five values after it, in the order runSide
    // passes them.
    if (argc != 7) die("--child model|engine BASE_URL TOKEN WORK_DIR SOURCE");
    const std::string mode = argv[2];
    setenv("FERRYWELL_SERVICE_URL", argv[3], 1);
    QCoreApplication app(argc, argv);
    fw::initTransport();
    const QString token = QString::fromUtf8(argv[4]);
    Side side;
    try {
        // A mode other than "model" runs the engine alone.
        side = mode == "model" ? runThroughModel(token, argv[5], argv[6]) : runEngineAlone(app, token, argv[5], argv[6]);
    } catch (const std::exception& e) {
        die(fw::errorText(e).toStdString());
    }
    // The workers are shut down while app still exists; it is destroyed when this function
    // returns.
    fw::shutdownModelWorkers(std::chrono::seconds(5));
    fw::shutdownBackgroundTasks();
    // The parent parses stdout from its first character, so other output there ahead of this line
    // would make the figures unreadable. Messages belong on stderr.
    std::printf("%.6f %.3f %.6f %.3f\n", side.sendSeconds, side.sendWorstMs, side.downloadSeconds, side.downloadWorstMs);
    return 0;
}

// ---- The parent: the service, the source file, the two sides ----

void writeBytes(const fs::path& path, int64_t size) {
    if (!bench::writeIncompressibleFile(path, size, 0)) die("cannot write " + path.string());
}

struct Measured {
    Side side;
    long maxRssKiB = 0;
};

// Starts this program again as one side, collects its stdout through a pipe and returns its
// figures with its peak memory. A side that fails in whatever way ends the benchmark.
Measured runSide(const std::string& self, const std::string& mode, const std::string& service,
                 const std::string& token, const fs::path& work, const fs::path& source) {
    int out[2];
    if (pipe(out) != 0) die("pipe failed");
    const std::vector<std::string> arguments{self, "--child", mode, service, token, work.string(), source.string()};
    // These pointers refer into arguments, which must stay unchanged until execv. Both lists are
    // built before the fork, because the child of a process with several threads should not
    // allocate: another thread may have held the allocator's lock.
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) die("fork failed");
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execv(argv[0], argv.data());
        // Reached only if execv failed. _exit skips the exit handlers and the stdio buffers copied
        // from the parent, which would otherwise run or be written twice.
        _exit(127);
    }
    // While the parent kept its own write end open, the read loop below would not see the end of
    // the output.
    close(out[1]);
    std::string text;
    char buffer[256];
    // Reads to the end before waiting; the other order could hang with a child blocked on a full
    // pipe.
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) die("wait4 failed");
    if (WIFSIGNALED(status)) die("the " + mode + " side ended by signal " + std::to_string(WTERMSIG(status)));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) die("the " + mode + " side failed");
    Measured measured;
    // Linux reports this in KiB; the table divides by 1024 to print MiB.
    measured.maxRssKiB = usage.ru_maxrss;
    if (std::sscanf(text.c_str(), "%lf %lf %lf %lf", &measured.side.sendSeconds, &measured.side.sendWorstMs,
                    &measured.side.downloadSeconds, &measured.side.downloadWorstMs) != 4)
        die("unreadable figures from the " + mode + " side: " + text);
    return measured;
}

using bench::median;

}  // namespace

int main(int argc, char** argv) {
    // Must come before the parent's setup: a child that went on would delete the work folder with
    // the source file and the service's storage.
    if (argc > 1 && std::string(argv[1]) == "--child") return child(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s WORK_DIR [SIZE_MIB] [ROUNDS]\n", argv[0]);
        return 2;
    }
    const fs::path work = fs::absolute(argv[1]) / "model-bench";
    const int64_t sizeMiB = argc > 2 ? std::atoll(argv[2]) : 1024;
    // At least one round, because worst takes the largest element of a list and needs one to
    // exist.
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
    fs::remove_all(work);
    fs::create_directories(work);
    const fs::path source = work / "big.bin";
    writeBytes(source, sizeMiB * kMiB);

    fw::local::Options options;
    options.storageDir = work / "service";
    fw::local::LocalService service(options);
    // The resolved path of the running program. argv[0] may be a bare name found through PATH,
    // which execv does not search.
    const std::string self = fs::canonical("/proc/self/exe").string();

    struct Row {
        std::vector<double> send, sendLate, download, downloadLate;
        long maxRssKiB = 0;
        void add(const Measured& m) {
            send.push_back(m.side.sendSeconds);
            sendLate.push_back(m.side.sendWorstMs);
            download.push_back(m.side.downloadSeconds);
            downloadLate.push_back(m.side.downloadWorstMs);
            // The peak is the largest of all rounds, while the times are printed as medians.
            maxRssKiB = std::max(maxRssKiB, m.maxRssKiB);
        }
    } model, engine;
    for (int round = 0; round < rounds; ++round) {
        // Both sides run in each round, so a slow change in the machine's load falls on both and
        // not on one.
        for (const std::string mode : {"engine", "model"}) {
            // Each side starts from an empty service: its stored bytes are the ones it sent.
            service.reset();
            const std::string token = service.addAccount();
            ::sync();
            (mode == "model" ? model : engine).add(runSide(self, mode, service.baseURL(), token, work, source));
        }
    }

    auto worst = [](const std::vector<double>& values) { return *std::max_element(values.begin(), values.end()); };
    std::printf("send and download of %lld MiB (loopback, %d round(s)): median times, worst lateness of a "
                "10 ms main-thread timer, peak RSS of each side's process\n",
                static_cast<long long>(sizeMiB), rounds);
    std::printf("  %-26s %9s %13s %10s %13s %10s\n", "", "send", "worst late", "download", "worst late",
                "peak RSS");
    auto print = [&](const char* name, const Row& row) {
        std::printf("  %-26s %7.3f s %10.1f ms %8.3f s %10.1f ms %7.1f MiB\n", name, median(row.send),
                    worst(row.sendLate), median(row.download), worst(row.downloadLate),
                    static_cast<double>(row.maxRssKiB) / 1024.0);
    };
    print("through the model", model);
    print("engine alone (no model)", engine);
    // Above 1 the model is slower: medians of 2.2 s and 2.0 s print 1.10.
    std::printf("  ratio model / engine: send %.2f, download %.2f\n", median(model.send) / median(engine.send),
                median(model.download) / median(engine.download));
    fs::remove_all(work);
    return 0;
}
