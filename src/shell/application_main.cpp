#include "shell/application_main.h"

#include "model/app_model.h"
#include "model/background.h"
#include "platform/tray/x11_display.h"
#include "shell/app_delegate.h"
#include "shell/application_bus.h"
#include "shell/display_platform.h"
#include "shell/ferrywell_app.h"
#include "shell/launch_request.h"
#include "service/site_links.h"
#include "transfer/background_tasks.h"
#include "views/input_policy.h"
#include "views/style/theme.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QSocketNotifier>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace fw {

namespace {

// An option we do not know ends the start before anything shows.
constexpr int usageErrorStatus = 2;

void printLine(const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); }

// Refuses what needs no instance to refuse: a verb without files, an unknown action.
std::optional<QString> refusal(const LaunchRequest& request) {
    if ((request.kind == LaunchRequest::Kind::getLink || request.kind == LaunchRequest::Kind::sendToDevices) &&
        request.items.isEmpty())
        return ServiceProvider::noFilesText();
    if (request.kind == LaunchRequest::Kind::action && request.action != QLatin1String(actions::sendFiles) &&
        request.action != QLatin1String(actions::receive))
        return noSuchActionText(request.action);
    return std::nullopt;
}

// SIGTERM and SIGINT (a logout, Ctrl+C in a terminal) end the event loop, so the
// background work is stopped the same way as after "Quit Ferrywell".
int signalPipe[2] = {-1, -1};
void onTerminationSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}
void quitOnTerminationSignals(QObject* context) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [] {
        char byte;
        [[maybe_unused]] const ssize_t read = ::read(signalPipe[0], &byte, 1);
        QApplication::closeAllWindows();
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// One start's arguments, read once: Qt's switches go to Qt and the rest is this start's
// request. Qt sees only its own switches, so a file named like one of them after "--"
// stays a file.
struct StartArguments {
    std::vector<char*> qt;  // for QApplication: the program name, then Qt's switches
    QString platform;       // a -platform switch's value
    QString display;        // a -display switch's value: the X display Qt connects to
    LaunchRequest request;
};

StartArguments readArguments(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    const SplitArguments split = splitQtSwitches(args);
    StartArguments start;
    start.qt.push_back(argv[0]);
    for (const qsizetype position : split.qtPositions) start.qt.push_back(argv[position + 1]);
    start.platform = split.platform;
    start.display = split.display;
    start.request = parseLaunchRequest(split.own, QDir::currentPath());
    return start;
}

// Whether a window can show at all; on a display, XWayland is asked for ahead of Qt's
// other switches when the session prefers it.
bool choosePlatform(StartArguments& start) {
    const DisplayEnvironment environment = DisplayEnvironment::current(start.platform, start.display);
    if (!hasDisplay(environment)) return false;
    // Our own X connections go where Qt's goes.
    useX11Display(start.display.toLocal8Bit());
    if (prefersXWayland(environment)) {
        static char platformFlag[] = "-platform";
        static char xcb[] = "xcb";
        start.qt.insert(start.qt.begin() + 1, {platformFlag, xcb});
    }
    return true;
}

// What the start answers without a display, the bus or the service: the usage, the
// version, an option we do not know, then what refusal() refuses. The lines about
// arguments that were left out go to standard error either way. Returns the exit status
// when the start ends here.
std::optional<int> answerEarly(const LaunchRequest& request) {
    switch (request.kind) {
    case LaunchRequest::Kind::help: std::fputs(qPrintable(usageText()), stdout); return 0;
    case LaunchRequest::Kind::version: std::fputs(qPrintable(versionText()), stdout); return 0;
    case LaunchRequest::Kind::badOption: printLine(request.error); return usageErrorStatus;
    default: break;
    }
    for (const QString& warning : request.warnings) printLine(warning);
    if (const std::optional<QString> refused = refusal(request)) {
        printLine(*refused);
        return 1;
    }
    return std::nullopt;
}

// A plain start and a start by the bus for a call; other starts are mostly requests that a
// running instance takes over, and that one holds the token already. (A plain start while
// an instance runs reads the token for nothing.)
bool likelyTheInstance(const LaunchRequest& request) {
    return request.kind == LaunchRequest::Kind::activate || request.kind == LaunchRequest::Kind::busActivation;
}

// Without a window system this start can only hand its request to a running instance.
int handOverWithoutDisplay(char* programName, const LaunchRequest& request) {
    int argc = 1;
    char* argv[] = {programName, nullptr};
    QCoreApplication core(argc, argv);
    if (const std::optional<int> status = forwardToRunningInstance(QDBusConnection::sessionBus(), request))
        return *status;
    printLine(QStringLiteral("ferrywell: no display to show a window on (neither DISPLAY nor WAYLAND_DISPLAY is "
                             "set, nor -display given); on a machine without one, run it under xvfb-run."));
    return 1;
}

// One instance per session: the first start owns the name, later ones hand over.
struct InstanceClaim {
    std::unique_ptr<ApplicationBus> bus;  // this process's, when it is the instance
    std::optional<int> status;            // set when this start ends here
};

InstanceClaim claimInstance(const LaunchRequest& request) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    InstanceClaim claim;
    if (!bus.isConnected()) {
        printLine(QStringLiteral("ferrywell: no session bus; running without the single-instance service."));
        return claim;
    }
    auto applicationBus = std::make_unique<ApplicationBus>(ApplicationHandlers{});
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (applicationBus->claim(bus)) {
            claim.bus = std::move(applicationBus);
            return claim;
        }
        // The owner may quit between our claim and our call; then try again.
        if (const std::optional<int> status = forwardToRunningInstance(bus, request)) {
            claim.status = status;
            return claim;
        }
    }
    printLine(QStringLiteral("ferrywell: another instance holds the session name but does not answer."));
    claim.status = 1;
    return claim;
}

// The windows and the event loop, until the application quits.
int runWindows(const LaunchRequest& request, std::unique_ptr<ApplicationBus> bus) {
    quitOnTerminationSignals(QCoreApplication::instance());
    int status = 0;
    {
        const std::unique_ptr<FerrywellApp> ferrywell = startApplication(AppModel::shared(), request, bus.get());
        status = QApplication::exec();
        bus.reset();
    }
    // Work still running (uploads, polls, a background abort) is stopped before the
    // process tears libcurl down.
    shutdownModelWorkers(std::chrono::seconds(2));
    shutdownBackgroundTasks(std::chrono::seconds(3));
    return status;
}

// The application as screen readers list it: Qt names it by the application's name, which
// is the lower-case folder name; people read the display name.
class NamedApplication : public QAccessibleApplication {
public:
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return QGuiApplication::applicationDisplayName();
        return QAccessibleApplication::text(t);
    }
};

QAccessibleInterface* accessibleApplication(const QString&, QObject* object) {
    return object && object == QCoreApplication::instance() ? new NamedApplication : nullptr;
}

}  // namespace

void setApplicationIdentity() {
    // The lower-case name names the settings and data folders of existing users: it stays.
    QApplication::setApplicationName(QStringLiteral("ferrywell"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Ferrywell"));
    QApplication::setApplicationVersion(appVersion());
    QGuiApplication::setDesktopFileName(QStringLiteral("com.quorvex.ferrywell.desktop"));
    QAccessible::installFactory(accessibleApplication);
}

std::unique_ptr<FerrywellApp> startApplication(AppModel& model, const LaunchRequest& request, ApplicationBus* bus) {
    // Windows take the palette they are built in: the saved appearance comes first.
    applyTheme(model.savedTheme());
    // Before any window too: every button and picker is polished under it.
    installInputPolicy();
    auto ferrywell = std::make_unique<FerrywellApp>(model);
    AppDelegate& delegate = ferrywell->delegate();
    if (bus) bus->setHandlers(delegate.busHandlers());
    delegate.applicationWillFinishLaunching();
    // A plain start shows the main window; a start for files, links or a verb lets the
    // request decide, and a start by the bus waits for the call that caused it.
    if (request.kind == LaunchRequest::Kind::activate) ferrywell->openMainWindow();
    delegate.applicationDidFinishLaunching();
    if (request.kind != LaunchRequest::Kind::activate) {
        if (const std::optional<QString> error = delegate.run(request)) printLine(*error);
    }
    return ferrywell;
}

int runApplication(int argc, char** argv) {
    StartArguments start = readArguments(argc, argv);
    const LaunchRequest& request = start.request;
    const bool display = choosePlatform(start);
    if (const std::optional<int> status = answerEarly(request)) return *status;
    if (!display) return handOverWithoutDisplay(argv[0], request);

    // The model starts with the sign-in token, which the window shows: the keyring's
    // answer, several D-Bus round trips away, is asked for now, so that it comes while Qt
    // connects to the display.
    if (likelyTheInstance(request)) Platform::readTokenAhead();
    int qtArgc = static_cast<int>(start.qt.size());
    start.qt.push_back(nullptr);
    QApplication app(qtArgc, start.qt.data());
    // Qt reads the font configuration when the window first measures a text; its font
    // database is thread-safe, so that reading overlaps the making of the model and window.
    std::jthread fonts([] { QFontDatabase::families(); });
    setApplicationIdentity();
    // The inbox poll, automatic downloads, notification actions and links copied after
    // background sends all need the process, with or without a window or a tray.
    QApplication::setQuitOnLastWindowClosed(false);

    InstanceClaim instance = claimInstance(request);
    if (instance.status) return *instance.status;
    return runWindows(request, std::move(instance.bus));
}

}  // namespace fw
