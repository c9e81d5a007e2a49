// Start-up of the windowed application next to a minimal Qt Widgets program: the time
// from process start to the first paint of the main window, and the resident memory of
// the idle application two seconds later. Needs a display (bench/startup.sh runs it
// under Xvfb inside a private session bus).
//
//   startup_bench [RUNS]         the driver: starts each child RUNS times, alternating
//   startup_bench --child ferrywell | minimal
//                                one start; prints "painted" at the first paint, then
//                                "rss <kB>" after two idle seconds, and exits

#include "local_service.h"
#include "model/app_model.h"
#include "model/background.h"
#include "shell/app_delegate.h"
#include "shell/application_bus.h"
#include "shell/ferrywell_app.h"
#include "shell/main_window.h"
#include "transfer/background_tasks.h"
#include "service/transport.h"

#include <QApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

long residentKilobytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLong();
    return -1;
}

// Reports the first paint of the window, then its memory after two idle seconds.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* window) { window->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            std::printf("painted\n");
            std::fflush(stdout);
            QTimer::singleShot(2000, this, [] {
                std::printf("rss %ld\n", residentKilobytes());
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool painted_ = false;
};

// The application's own start path: one instance on the bus, the shared model, the
// scenes, the delegate's launch, the main window.
int ferrywellChild(int argc, char** argv) {
    fw::initTransport();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    fw::ApplicationBus bus(fw::ApplicationHandlers{});
    bus.claim(QDBusConnection::sessionBus());
    int status = 0;
    {
        fw::AppModel& model = fw::AppModel::shared();
        fw::FerrywellApp ferrywell(model);
        bus.setHandlers(ferrywell.delegate().busHandlers());
        ferrywell.delegate().applicationWillFinishLaunching();
        ferrywell.openMainWindow();
        ferrywell.delegate().applicationDidFinishLaunching();
        FirstPaint watch(ferrywell.mainWindow());
        status = QApplication::exec();
    }
    fw::shutdownModelWorkers(std::chrono::seconds(2));
    fw::shutdownBackgroundTasks(std::chrono::seconds(2));
    return status;
}

int minimalChild(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(fw::MainWindow::kDefaultWidth, fw::MainWindow::kDefaultHeight);
    window.setWindowTitle(QStringLiteral("Minimal"));
    FirstPaint watch(&window);
    window.show();
    return QApplication::exec();
}

struct Run {
    double startMs = -1;
    long rssKB = -1;
};

Run runChild(const QString& self, const char* which) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    child.start(self, {QStringLiteral("--child"), QString::fromLatin1(which)});
    Run run;
    while (child.waitForReadyRead(30000) || child.canReadLine()) {
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            if (line == "painted") run.startMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            if (line.startsWith("rss ")) run.rssKB = line.mid(4).toLong();
        }
        if (run.rssKB >= 0) break;
    }
    child.waitForFinished(30000);
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
        if (std::strcmp(argv[2], "ferrywell") == 0) return ferrywellChild(argc, argv);
        return minimalChild(argc, argv);
    }
    const int runs = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 10;
    QCoreApplication core(argc, argv);
    // The model's account refresh and update check go to a local service, as in run.sh.
    fw::local::LocalService service;
    qputenv("FERRYWELL_SERVICE_URL", QByteArray::fromStdString(service.baseURL()));
    const QString self = QCoreApplication::applicationFilePath();

    std::vector<double> ours, minimal;
    std::vector<double> oursRSS, minimalRSS;
    runChild(self, "minimal");  // warm the page cache for both
    runChild(self, "ferrywell");
    for (int i = 0; i < runs; ++i) {
        const Run a = runChild(self, "ferrywell");
        const Run b = runChild(self, "minimal");
        if (a.startMs < 0 || b.startMs < 0) {
            std::fprintf(stderr, "a start did not paint (is there a display?)\n");
            return 1;
        }
        ours.push_back(a.startMs);
        minimal.push_back(b.startMs);
        oursRSS.push_back(static_cast<double>(a.rssKB) / 1024.0);
        minimalRSS.push_back(static_cast<double>(b.rssKB) / 1024.0);
    }
    const double o = median(ours), m = median(minimal);
    std::printf("start to first paint (median of %d): ferrywell %.1f ms, minimal Qt Widgets window %.1f ms, "
                "ratio %.2f\n",
                runs, o, m, o / m);
    std::printf("idle resident memory (median): ferrywell %.1f MB, minimal %.1f MB\n", median(oursRSS),
                median(minimalRSS));
    return 0;
}
