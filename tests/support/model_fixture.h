#pragma once
// Model tests: an AppModel on the fakes of the desktop layers, with HOME and the XDG
// folders pointed at a fresh temporary folder per test, and the process's local test
// service as the service (through the real transport).
//
// The model is made on first use of model(), so a test can put a token in the fake
// store or write settings before it starts, the way a restart finds them. The fakes use
// virtual time unless the test calls useRealTime() before that.

#include "model/app_model.h"
#include "support/fake_platform.h"
#include "support/file_tree.h"
#include "support/service_fixture.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace fw {

// The private steps of the model that tests drive directly.
class ModelTestAccess {
public:
    // Starts a send job the way the quick sends do (any origin).
    static SendJobPtr startJob(AppModel& model, SendPlan plan, SendOptions options, SendJob::Origin origin) {
        return model.startJob(std::move(plan), std::move(options), origin);
    }
    static void recordHistory(AppModel& model, const HistoryEntry& entry) { model.recordHistory(entry); }
};

}  // namespace fw

namespace fw::test {

class ModelTest : public ServiceTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The fakes of this test (settings on <root>/settings.ini).
    FakePlatform& fakes() { return *fakes_; }
    FakeClock& clock() { return fakes_->fakeClock(); }
    Settings& settings() { return *fakes_->settings; }
    // Replaces the fakes by ones on a real clock (QTimers); only before model().
    void useRealTime();

    // The model, made on first use with the fakes as they are then.
    AppModel& model();
    bool hasModel() const { return model_ != nullptr; }
    // Destroys the model (it waits for its background work first) and makes a new one on
    // the same fakes and folders, as a restart of the application would.
    AppModel& restartModel();
    // Destroys the model only.
    void dropModel();

    // The test's own folder, removed when it ends; <root>/files is for files to send.
    const std::filesystem::path& root() const { return tree_->root(); }
    FileTree& files() { return *tree_; }
    // A file under <root>/files with these bytes; returns its file URL.
    QUrl fileURL(const std::string& relative, const std::string& bytes);

    // Adds an account on the local service and stores its token in the fake token store,
    // so that a model made afterwards starts signed in. Returns the token.
    std::string addSignedInAccount(const fw::local::AccountSpec& spec = {});

    // Runs the main thread's events until done() holds; false when it did not within the
    // limit (a safety net against hanging, not a timing assertion).
    static bool waitUntil(const std::function<bool()>& done,
                          std::chrono::milliseconds limit = std::chrono::seconds(30));
    // Waits until the model has no background work left (plan builds, requests, jobs).
    bool waitForIdle() { return waitUntil([this] { return model().pendingBackgroundTasks() == 0; }); }
    // Waits until the job has reached a final state.
    static bool waitForEnd(const SendJobPtr& job);
    static bool waitForEnd(const DownloadJobPtr& job);

private:
    std::unique_ptr<FileTree> tree_;
    std::unique_ptr<FakePlatform> fakes_;
    std::unique_ptr<AppModel> model_;
    std::map<std::string, std::optional<std::string>> savedEnvironment_;
};

}  // namespace fw::test
