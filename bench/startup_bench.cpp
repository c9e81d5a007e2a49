// Start-up of the real executable next to an independent minimal Qt Widgets program
// (startup_peer, which links Qt Widgets only): the time from exec to the map of the
// program's window and to its first paint, both watched from outside on the X server,
// and the resident memory of the idle process two seconds after that paint.
//
//   startup_bench FERRYWELL PEER [ROUNDS [EARLIER_FERRYWELL]]
//
// Each round starts ours, then the earlier build of ours if one is given (the executable
// of another commit, to compare a change side by side in one run), then the peer. Ours
// runs signed out for ROUNDS rounds and then signed in (a token in the keyring that the
// local service knows) for as many.
// Needs an X display without a window manager, so that a window's map is its own and not
// a frame's, and a session bus with a Secret Service; bench/startup.sh provides both.

#include "local_service.h"
#include "median.h"
#include "platform/secret_token_store.h"

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Start {
    double mapMs = -1;
    double paintMs = -1;  // -1: no paint seen
    double rssMB = -1;
};

long residentKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// Ends a child the way a logout would (SIGTERM), and for good if it lingers.
void stop(pid_t pid) {
    kill(pid, SIGTERM);
    const Clock::time_point asked = Clock::now();
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (millisecondsSince(asked) > 10'000) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Watches the X server for the first top-level window of a started process: its map
// (MapNotify on the root, there being no window manager to reparent it) and its first
// drawing (a DAMAGE object made on the window as soon as it is created, long before the
// program can draw into it).
class WindowWatch {
public:
    WindowWatch() {
        int screenNumber = 0;
        connection_ = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(connection_)) throw std::runtime_error("no X display");
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&screens);
        root_ = screens.data->root;
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(connection_, &xcb_damage_id);
        if (!damage || !damage->present) throw std::runtime_error("the X server has no DAMAGE extension");
        damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
        free(xcb_damage_query_version_reply(connection_, xcb_damage_query_version(connection_, 1, 1), nullptr));
        const char name[] = "_NET_WM_PID";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, sizeof name - 1, name), nullptr);
        pidAtom_ = atom ? atom->atom : XCB_NONE;
        free(atom);
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
    }
    ~WindowWatch() { xcb_disconnect(connection_); }

    // Starts the program, waits for its window's map and first paint, then lets it idle
    // two seconds, reads its memory and stops it.
    Start run(const std::vector<std::string>& argv, const std::string& logPath) {
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
        drain();
        const Clock::time_point started = Clock::now();
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, args[0], &files, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&files);
        if (spawned != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(spawned));

        Start start;
        xcb_window_t mapped = XCB_NONE;
        // Past these the start counts as failed (no map) or as painted unseen.
        constexpr double kMapLimitMs = 30'000, kPaintLimitMs = 5'000;
        while (start.paintMs < 0) {
            const double waited = millisecondsSince(started);
            const double limit = mapped == XCB_NONE ? kMapLimitMs : start.mapMs + kPaintLimitMs;
            if (waited > limit) break;
            xcb_generic_event_t* event = nextEvent(static_cast<int>(limit - waited) + 1);
            if (!event) continue;
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_CREATE_NOTIFY) {
                auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
                if (!created->override_redirect && created->parent == root_) {
                    const xcb_damage_damage_t damage = xcb_generate_id(connection_);
                    xcb_damage_create(connection_, damage, created->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                    xcb_flush(connection_);  // the object goes with its window
                }
            } else if (type == XCB_MAP_NOTIFY && mapped == XCB_NONE) {
                auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                const double at = millisecondsSince(started);
                if (!map->override_redirect && map->event == root_ && ownerOf(map->window) == pid) {
                    mapped = map->window;
                    start.mapMs = at;
                }
            } else if (type == damageEvent_) {
                auto* damage = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                if (damage->drawable == mapped) start.paintMs = millisecondsSince(started);
            }
            free(event);
        }
        if (start.mapMs >= 0) {
            const Clock::time_point idleUntil = Clock::now() + std::chrono::seconds(2);
            while (Clock::now() < idleUntil) drain(50);
            start.rssMB = static_cast<double>(residentKilobytes(pid)) / 1024.0;
        }
        stop(pid);
        drain();
        return start;
    }

private:
    xcb_generic_event_t* nextEvent(int timeoutMs) {
        if (xcb_generic_event_t* queued = xcb_poll_for_event(connection_)) return queued;
        pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
        if (poll(&fd, 1, timeoutMs) <= 0) return nullptr;
        return xcb_poll_for_event(connection_);
    }

    // Drops what is queued (events of the previous start, errors of damages made on
    // windows that were already gone), waiting up to timeoutMs for more.
    void drain(int timeoutMs = 0) {
        while (xcb_generic_event_t* event = nextEvent(timeoutMs)) free(event);
    }

    pid_t ownerOf(xcb_window_t window) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        pid_t pid = -1;
        if (reply && xcb_get_property_value_length(reply) == 4)
            pid = static_cast<pid_t>(*static_cast<uint32_t*>(xcb_get_property_value(reply)));
        free(reply);
        return pid;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
    xcb_atom_t pidAtom_ = XCB_NONE;
    uint8_t damageEvent_ = 0;
};

struct Series {
    std::vector<double> map, paint, rss;
    void add(const Start& start) {
        map.push_back(start.mapMs);
        if (start.paintMs >= 0) paint.push_back(start.paintMs);
        rss.push_back(start.rssMB);
    }
};

using bench::median;

std::string spread(const std::vector<double>& values) {
    if (values.empty()) return "none seen";
    char text[96];
    std::snprintf(text, sizeof text, "%6.1f ms (%.1f–%.1f, %zu runs)", median(values),
                  *std::min_element(values.begin(), values.end()), *std::max_element(values.begin(), values.end()),
                  values.size());
    return text;
}

struct Runs {
    Series signedOut, signedIn;
};

void report(const char* what, const Runs& ours, const Runs* earlier, const Series& peer,
            std::vector<double> Series::*figure) {
    const double minimal = median(peer.*figure);
    std::printf("%s\n", what);
    auto rows = [&](const char* name, const Runs& runs) {
        std::printf("  %-9s signed out         %s\n", name, spread(runs.signedOut.*figure).c_str());
        std::printf("  %-9s signed in          %s\n", name, spread(runs.signedIn.*figure).c_str());
    };
    rows("ferrywell", ours);
    if (earlier) rows("earlier", *earlier);
    std::printf("  minimal Qt Widgets window     %s\n", spread(peer.*figure).c_str());
    std::printf("  ferrywell ÷ minimal: signed out %.2f, signed in %.2f\n", median(ours.signedOut.*figure) / minimal,
                median(ours.signedIn.*figure) / minimal);
    if (earlier)
        std::printf("  earlier ÷ minimal:   signed out %.2f, signed in %.2f\n",
                    median(earlier->signedOut.*figure) / minimal, median(earlier->signedIn.*figure) / minimal);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: startup_bench FERRYWELL PEER [ROUNDS [EARLIER_FERRYWELL]]\n");
        return 2;
    }
    const std::string ours = argv[1], peer = argv[2];
    const int rounds = argc >= 4 ? std::max(1, std::atoi(argv[3])) : 10;
    const std::string earlier = argc >= 5 ? argv[4] : std::string();
    const std::string log = (std::getenv("TMPDIR") ? std::string(std::getenv("TMPDIR")) : std::string("/tmp")) +
                            "/startup_bench." + std::to_string(getpid()) + ".log";
    const std::string loadBefore = loadAverage();

    // The model's account refresh, update check and inbox poll go to a local service.
    fw::local::LocalService service;
    setenv("FERRYWELL_SERVICE_URL", service.baseURL().c_str(), 1);
    WindowWatch watch;
    fw::SecretTokenStore tokens;
    tokens.remove();

    Runs mine, before;
    Series minimal;
    auto start = [&](const std::string& program) {
        const Start started = watch.run({program}, log);
        if (started.mapMs < 0) {
            std::fprintf(stderr, "%s did not map a window within 30 s; its output is in %s\n", program.c_str(),
                         log.c_str());
            std::exit(1);
        }
        return started;
    };
    // measured: false for the round that fills the page cache, the settings and the font
    // caches (and, signed in, the cached account record).
    auto round = [&](Series Runs::*state, bool measured) {
        const Start a = start(ours);
        const Start b = earlier.empty() ? Start{} : start(earlier);
        const Start c = start(peer);
        if (!measured) return;
        (mine.*state).add(a);
        if (!earlier.empty()) (before.*state).add(b);
        minimal.add(c);
    };
    round(&Runs::signedOut, false);
    for (int i = 0; i < rounds; ++i) round(&Runs::signedOut, true);
    if (!tokens.save(QString::fromStdString(service.addAccount()))) {
        std::fprintf(stderr, "the keyring did not take the token\n");
        return 1;
    }
    round(&Runs::signedIn, false);
    for (int i = 0; i < rounds; ++i) round(&Runs::signedIn, true);
    tokens.remove();
    tokens.waitUntilIdle(std::chrono::seconds(5));

    const Runs* earlierRuns = earlier.empty() ? nullptr : &before;
    std::printf("load average (1, 5, 15 min) before: %s, after: %s\n", loadBefore.c_str(), loadAverage().c_str());
    if (!earlier.empty()) std::printf("earlier: %s\n", earlier.c_str());
    report("exec to the window's map (median, range)", mine, earlierRuns, minimal, &Series::map);
    report("exec to the window's first paint (median, range)", mine, earlierRuns, minimal, &Series::paint);
    std::printf("idle resident memory 2 s after the paint (median): ferrywell signed out %.1f MB, signed in %.1f MB, ",
                median(mine.signedOut.rss), median(mine.signedIn.rss));
    if (!earlier.empty())
        std::printf("earlier signed out %.1f MB, signed in %.1f MB, ", median(before.signedOut.rss),
                    median(before.signedIn.rss));
    std::printf("minimal %.1f MB\n", median(minimal.rss));
    std::remove(log.c_str());
    return 0;
}
