/*
 * Surrounds an AppModel with a temporary folder, redirected environment variables and fake desktop
 * layers, and takes it all away after the test. SetUp goes from the outside in (service, folder,
 * environment, fakes), and the model follows only when model() is first called. TearDown begins
 * with the model, so that it doesn't outlive the fakes it was made on, and ends with the folder.
 * The waits run the main thread's events themselves, as no other event loop runs during a test
 * body.
 */
#include "support/model_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdlib>

namespace fw::test {

namespace {

// The variables every folder rule of the settings reads.
const char* const kFolderVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"};

}  // namespace

void ModelTest::SetUp() {
    ServiceTest::SetUp();
    tree_ = std::make_unique<FileTree>();
    for (const char* name : kFolderVariables) {
        const char* old = std::getenv(name);
        // Copied into a string, because the pointer from getenv may not survive the setenv below.
        // nullopt keeps "was not set" apart from "was empty", so TearDown can unset the one and
        // restore the other.
        savedEnvironment_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    const std::pair<const char*, const char*> folders[] = {
        {"HOME", "home"}, {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"}, {"XDG_CACHE_HOME", "cache"}};
    for (const auto& [name, sub] : folders) setenv(name, tree_->folder(sub).c_str(), 1);
    tree_->folder("files");
    fakes_ = std::make_unique<FakePlatform>(QString::fromStdString((root() / "settings.ini").string()), true);
}

void ModelTest::TearDown() {
    dropModel();
    fakes_.reset();
    for (const auto& [name, value] : savedEnvironment_) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    savedEnvironment_.clear();
    ServiceTest::TearDown();
    // Goes last: the base class has by then waited for background tasks, which might still use
    // files in the folder.
    tree_.reset();
}

void ModelTest::useRealTime() {
    if (model_) ADD_FAILURE() << "useRealTime() after the model was made";
    // The new fakes share only the settings file with the old ones. A token stored by
    // addSignedInAccount stays behind with the old fakes, so call this first.
    fakes_ = std::make_unique<FakePlatform>(QString::fromStdString((root() / "settings.ini").string()), false);
}

AppModel& ModelTest::model() {
    if (!model_) model_ = std::make_unique<AppModel>(fakes_->platform());
    return *model_;
}

AppModel& ModelTest::restartModel() {
    dropModel();
    return model();
}

void ModelTest::dropModel() {
    model_.reset();
    // Anything the old model posted and nobody will read any more.
    QCoreApplication::processEvents();
}

QUrl ModelTest::fileURL(const std::string& relative, const std::string& bytes) {
    return QUrl::fromLocalFile(QString::fromStdString(tree_->file("files/" + relative, bytes).string()));
}

std::string ModelTest::addSignedInAccount(const fw::local::AccountSpec& spec) {
    const std::string token = service().addAccount(spec);
    fakes_->tokens->stored = QString::fromStdString(token);
    return token;
}

bool ModelTest::waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        // One last look at the limit, so a condition that came true during the final round still
        // counts.
        if (waited.elapsed() > limit.count()) return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // The pause keeps the loop from spinning while other threads work; it is skipped once
        // done() holds. done() runs many times, so it should have no side effects.
        if (!done()) QThread::msleep(1);
    }
    return true;
}

bool ModelTest::waitForEnd(const SendJobPtr& job) {
    return waitUntil([&] { return !job->state().isRunning(); });
}

bool ModelTest::waitForEnd(const DownloadJobPtr& job) {
    return waitUntil([&] { return !job->state().isRunning(); });
}

}  // namespace fw::test
