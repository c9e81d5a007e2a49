#include "support/service_fixture.h"

#include "service/transport.h"
#include "transfer/background_tasks.h"

#include <gtest/gtest.h>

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

fw::local::LocalService*& sharedService() {
    static fw::local::LocalService* service = nullptr;
    return service;
}

// The shared service stops once every test has run, before the process's static objects
// go: the HTTP library reads request lines with objects of its own that exit destroys,
// and a connection still being served then would read freed memory.
class StopSharedServiceAtEnd : public testing::Environment {
public:
    void TearDown() override {
        delete sharedService();
        sharedService() = nullptr;
    }
};
[[maybe_unused]] const testing::Environment* const stopSharedService =
    testing::AddGlobalTestEnvironment(new StopSharedServiceAtEnd);

}  // namespace

fw::local::LocalService& localService() {
    // One service for the whole program, made on first use.
    static const bool started = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "fw-test-service-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        storageFolder() = pattern;
        std::atexit(removeStorage);
        fw::local::Options options;
        options.storageDir = storageFolder();
        sharedService() = new fw::local::LocalService(options);
        setenv("FERRYWELL_SERVICE_URL", sharedService()->baseURL().c_str(), 1);
        return true;
    }();
    (void)started;
    return *sharedService();
}

void ServiceTest::SetUpTestSuite() { fw::initTransport(); }

void ServiceTest::SetUp() { localService().reset(); }

void ServiceTest::TearDown() { fw::waitForBackgroundTasks(); }

}  // namespace fw::test
