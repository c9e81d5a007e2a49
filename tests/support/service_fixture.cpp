#include "support/service_fixture.h"

#include "service/transport.h"
#include "transfer/background_tasks.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fw::test {

namespace {

std::filesystem::path& storageFolder() {
    static std::filesystem::path folder;
    return folder;
}

void removeStorage() {
    std::error_code ignored;
    std::filesystem::remove_all(storageFolder(), ignored);
}

}  // namespace

fw::local::LocalService& localService() {
    // Never destroyed: stopping the server would wait out the keep-alive connections
    // that the client's shared connection cache still holds. Only its files go at exit.
    static fw::local::LocalService* service = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "fw-test-service-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        storageFolder() = pattern;
        std::atexit(removeStorage);
        fw::local::Options options;
        options.storageDir = storageFolder();
        auto* s = new fw::local::LocalService(options);
        setenv("FERRYWELL_SERVICE_URL", s->baseURL().c_str(), 1);
        return s;
    }();
    return *service;
}

void ServiceTest::SetUpTestSuite() { fw::initTransport(); }

void ServiceTest::SetUp() { localService().reset(); }

void ServiceTest::TearDown() { fw::waitForBackgroundTasks(); }

}  // namespace fw::test
