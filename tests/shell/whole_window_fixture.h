#pragma once
// Tests of the assembled main window: the window is built the way a start builds it (the
// saved appearance first, then the scenes and the delegate's launch steps in their order),
// shown and active, and driven with real key, mouse and wheel events.

#include "platform/settings.h"
#include "shell/application_main.h"
#include "shell/content_view.h"
#include "shell/ferrywell_app.h"
#include "shell/launch_request.h"
#include "shell/main_window.h"
#include "support/model_fixture.h"
#include "support/view_test_access.h"
#include "views/style/theme.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace fw::test {

using Access = ViewTestAccess;

class WholeWindowFixture : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        // A start finds the appearance the user saved.
        settings().setValue(keys::theme, QStringLiteral("dark"));
    }
    void TearDown() override {
        app_.reset();
        applyTheme(std::nullopt);
        ModelTest::TearDown();
    }

    // The main window of a start that finds this appearance saved ("light", "dark" or
    // "system").
    MainWindow& start(const char* theme) {
        settings().setValue(keys::theme, QString::fromLatin1(theme));
        return start();
    }

    // The main window of a plain start, shown and active.
    MainWindow& start() {
        setApplicationIdentity();
        app_ = startApplication(model(), LaunchRequest{}, nullptr);
        // The launch's own requests (account, update offer) end before the keys start, so
        // nothing they show comes up halfway through a test.
        EXPECT_TRUE(waitForIdle());
        MainWindow* window = app_->mainWindow();
        EXPECT_NE(window, nullptr);
        QApplication::setActiveWindow(window);
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        return *window;
    }
    MainWindow& window() { return *app_->mainWindow(); }
    ContentView& content() { return *window().contentView(); }
    template <class Screen>
    Screen* screen() {
        return qobject_cast<Screen*>(content().screen());
    }

    // A key as the keyboard gives it: to an open popup, else to the focused widget.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(static_cast<QWidget*>(nullptr), key, modifiers);
        QCoreApplication::processEvents();
    }
    static bool settle(const std::function<bool()>& done) { return waitUntil(done, std::chrono::seconds(20)); }

    // Stages a real file and waits until its plan is there.
    QUrl stageFile(const std::string& name) {
        const QUrl url = fileURL(name, "hello");
        model().stage({url}, std::nullopt);
        EXPECT_TRUE(settle([this] { return !model().planning() && model().stagedPlan(); }));
        return url;
    }

    // A sent file's history entry of code 123 456 that expires `secondsFromNow` after the
    // fake clock's now (a past moment when negative).
    HistoryEntry historyEntry(const QString& id, const QString& name, double secondsFromNow, qint64 size = 10) {
        HistoryEntry entry;
        entry.id = id;
        entry.code = QStringLiteral("123456");
        entry.url = QStringLiteral("https://x.test/d/") + id;
        entry.name = name;
        entry.size = size;
        entry.expiresAt = static_cast<double>(clock().now().toMSecsSinceEpoch()) + secondsFromNow * 1000.0;
        return entry;
    }

    // A finished send started from the tray panel, so "Other transfers" lists it.
    SendJobPtr finishedTrayJob(const QString& name) {
        SendPlan plan;
        plan.items.push_back(SendItem{});
        plan.name = name;
        plan.size = 1000;
        auto job = std::make_shared<SendJob>(plan, SendOptions{}, SendJob::Origin::menuBar);
        job->setState(SendJobState::done(historyEntry(name, name, 86'400, 1000)));
        return job;
    }

    std::unique_ptr<FerrywellApp> app_;
};

}  // namespace fw::test
