// ferrywell-local-service: runs the local test service until SIGINT or SIGTERM.
#include "local_service.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

void printHelp() {
    std::cout <<
        "Usage: ferrywell-local-service [options]\n"
        "Runs the local test service on 127.0.0.1 and prints its base URL.\n\n"
        "  --port N                     listen on port N (default: chosen by the system)\n"
        "  --storage DIR                keep transfers in DIR (default: a private\n"
        "                               temporary folder, removed at exit)\n"
        "  --part-size N                answer every create with part size N\n"
        "  --discard-parts              count part bodies without storing them\n"
        "  --fail-part-first-attempt S  the first upload attempt of every part\n"
        "                               answers status S\n"
        "  --auto-approve               approve every device sign-in at once, for a\n"
        "                               default account (the approval page at /device\n"
        "                               is there either way)\n"
        "  --help                       show this text\n";
}

// Moves `i` onto the value, so the caller's loop steps past it instead of reading it as an option.
// A missing value, text that is no number and a number too large for long long each end in an
// exception that main reports.
long long numberArgument(int argc, char **argv, int &i, const char *flag) {
    if (i + 1 >= argc) throw std::invalid_argument(std::string(flag) + " needs a value");
    const std::string text = argv[++i];
    size_t used = 0;
    const long long value = std::stoll(text, &used);
    // std::stoll stops quietly at the first character it cannot use: for "80x" it returns 80 with
    // `used` at 2 against a size of 3, so the text is refused.
    if (used != text.size()) throw std::invalid_argument(std::string(flag) + ": not a number: " + text);
    return value;
}

}  // namespace

int main(int argc, char **argv) {
    fw::local::Options options;
    bool autoApprove = false;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            // Ends the run as soon as it is reached: options before it have been checked by then,
            // those after it are not read.
            if (arg == "--help") {
                printHelp();
                return 0;
            } else if (arg == "--port") {
                const auto port = numberArgument(argc, argv, i, "--port");
                // Checked before the cast, which would wrap: 65536 would become port 0.
                if (port < 0 || port > 65535) throw std::invalid_argument("--port: out of range");
                options.port = static_cast<uint16_t>(port);
            } else if (arg == "--storage") {
                if (i + 1 >= argc) throw std::invalid_argument("--storage needs a folder");
                options.storageDir = argv[++i];
            } else if (arg == "--part-size") {
                const auto size = numberArgument(argc, argv, i, "--part-size");
                if (size < 1) throw std::invalid_argument("--part-size must be at least 1");
                options.forcedPartSize = size;
            } else if (arg == "--auto-approve") {
                autoApprove = true;
            } else if (arg == "--discard-parts") {
                options.discardPartBodies = true;
            } else if (arg == "--fail-part-first-attempt") {
                const auto status = numberArgument(argc, argv, i, "--fail-part-first-attempt");
                if (status < 100 || status > 599)
                    throw std::invalid_argument("--fail-part-first-attempt: not an HTTP status");
                options.failPartFirstAttempt = static_cast<int>(status);
            } else {
                throw std::invalid_argument("unknown option " + arg);
            }
        }
    } catch (const std::exception &e) {
        std::cerr << "ferrywell-local-service: " << e.what() << " (see --help)\n";
        // Status 2 means the command line was refused before a service was made; a failure of the
        // service itself gives 1 below.
        return 2;
    }

    // Block the stop signals in every thread, then wait for one here.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // A new thread inherits the mask of the thread that starts it, so this must come before the
    // service is constructed. A thread with the signals unblocked could take SIGINT with its
    // default action, ending the process without running destructors.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        fw::local::LocalService service(options);
        // Comes before the URL is printed, so a client that waits for the URL finds approval
        // already switched on.
        if (autoApprove) service.setAutoApprove(service.addAccount());
        // std::endl flushes, so a program reading this through a pipe gets the URL before sigwait
        // blocks.
        std::cout << service.baseURL() << std::endl;
        int received = 0;
        // A signal sent since the mask was set is still pending and is taken here at once. Leaving
        // the try block then destroys the service before the process exits.
        sigwait(&stopSignals, &received);
    } catch (const std::exception &e) {
        std::cerr << "ferrywell-local-service: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
