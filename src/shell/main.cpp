// The ferrywell executable. With "--selftest" or "--selftest-offline" it runs the
// headless self-test and exits with its status; otherwise it is the windowed application.

#include "service/transport.h"
#include "shell/application_main.h"
#include "transfer/background_tasks.h"
#include "transfer/self_test.h"

#include <QDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

namespace {

struct SelfTestRequest {
    bool online = false;
    std::filesystem::path folder;
};

// The first exact "--selftest" wins over any "--selftest-offline"; the element after
// the switch, whatever it says, is the base folder.
std::optional<SelfTestRequest> selfTestRequest(int argc, char** argv) {
    for (const auto& [flag, online] : {std::pair{"--selftest", true}, std::pair{"--selftest-offline", false}}) {
        for (int i = 0; i < argc; ++i) {
            if (std::strcmp(argv[i], flag) != 0) continue;
            SelfTestRequest request;
            request.online = online;
            request.folder = i + 1 < argc ? std::filesystem::path(argv[i + 1])
                                          : std::filesystem::path(QDir::tempPath().toStdString());
            return request;
        }
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    fw::initTransport();

    const std::optional<SelfTestRequest> request = selfTestRequest(argc, argv);
    if (!request) return fw::runApplication(argc, argv);

    const int status = fw::runSelfTest(request->folder, request->online);
    // An abort of a failed upload may still be under way; give it a moment, then stop it
    // before the process tears libcurl down.
    fw::shutdownBackgroundTasks(std::chrono::seconds(5));
    return status;
}
