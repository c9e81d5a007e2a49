#pragma once
// Shell tests: the application's scenes on a model of fakes (tests/support/model_fixture.h),
// offscreen, with the model put into scripted states through ViewTestAccess.

#include "shell/ferrywell_app.h"
#include "support/model_fixture.h"
#include "support/view_test_access.h"

#include <QCoreApplication>
#include <QEvent>

#include <memory>

namespace fw::test {

class ShellTest : public ModelTest {
protected:
    // Runs the posted work and the deletions of rows replaced, a few turns deep.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
    void TearDown() override {
        app_.reset();
        ModelTest::TearDown();
    }
    FerrywellApp& app() {
        if (!app_) app_ = std::make_unique<FerrywellApp>(model());
        return *app_;
    }
    // A history entry that expires `secondsFromNow` after the fake clock's now.
    HistoryEntry entry(const QString& id, const QString& code, double secondsFromNow) {
        HistoryEntry e;
        e.id = id;
        e.code = code;
        e.url = QStringLiteral("https://ferrywell.example/d/") + id;
        e.name = id + QStringLiteral(".txt");
        e.size = 10;
        e.ownerToken = QStringLiteral("owner");
        e.expiresAt = static_cast<double>(clock().now().toMSecsSinceEpoch()) + secondsFromNow * 1000.0;
        e.createdAt = static_cast<double>(clock().now().toMSecsSinceEpoch());
        return e;
    }

private:
    std::unique_ptr<FerrywellApp> app_;
};

}  // namespace fw::test
