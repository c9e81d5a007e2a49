#pragma once
// Widget tests of the shared views: a model on the fakes of the desktop layers (virtual
// time), with HOME and the XDG folders in a fresh temporary folder, so that nothing of the
// user's own settings or history is read.

#include "model/app_model.h"
#include "support/fake_platform.h"
#include "support/view_test_access.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace fw::test {

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    FakePlatform& fakes() { return *fakes_; }
    FakeClock& clock() { return fakes_->fakeClock(); }
    // The model, made on first use (put a token in the fake store first to start signed in).
    AppModel& model();
    QString tempPath(const QString& name) const { return dir_->filePath(name); }

    // Runs queued main-thread events (deliveries of dropped files, deferred deletes).
    static void processEvents();

    // A plan of a single file or of several files zipped.
    static SendPlan plan(const QString& name, int64_t size, int items = 1);
    static SendJobPtr sendJob(const QString& name, int64_t size, bool toSelf = false, int items = 1);
    // A finished transfer expiring three days after the fake clock's now.
    HistoryEntry entry(const QString& code = QStringLiteral("123456"),
                       const QString& url = QStringLiteral("https://ferrywell.example/d/abc123"));

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<FakePlatform> fakes_;
    std::unique_ptr<AppModel> model_;
    std::map<std::string, std::optional<QByteArray>> savedEnvironment_;
};

}  // namespace fw::test
