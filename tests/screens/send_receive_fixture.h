#pragma once
// The Send and Receive screen tests: a model on the fakes (and the local test service),
// scripted into the states a screen shows, and the screen in an active offscreen window
// so that its keys and shortcuts work as they would on a desktop.

#include "model/app_model.h"
#include "support/model_fixture.h"
#include "support/view_test_access.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <memory>
#include <vector>

namespace fw::test {

inline SendPlan singlePlan(const QString& name, int64_t size) {
    SendPlan plan;
    plan.items.push_back(SendItem{});
    plan.name = name;
    plan.size = size;
    return plan;
}
inline SendPlan zipPlan(const QString& name, int items, int64_t size) {
    SendPlan plan;
    plan.items.resize(static_cast<size_t>(items));
    plan.name = name;
    plan.size = size;
    plan.isZip = true;
    return plan;
}

// A job that is not started: it stays in the state given.
inline SendJobPtr job(SendJobState state, SendJob::Origin origin, const QString& name = QStringLiteral("a.txt")) {
    auto made = std::make_shared<SendJob>(singlePlan(name, 1000), SendOptions{}, origin);
    made->setState(std::move(state));
    return made;
}
inline HistoryEntry entry(const QString& code = QStringLiteral("123456")) {
    HistoryEntry e;
    e.id = QStringLiteral("t1");
    e.code = code;
    e.url = QStringLiteral("https://x.test/d/t1");
    e.name = QStringLiteral("a.txt");
    e.size = 1000;
    e.expiresAt = 1'800'000'000'000 + 86'400'000;
    return e;
}


class SendReceiveTest : public ModelTest {
protected:
    using Access = ViewTestAccess;

    // Puts the screen in a window of its own, shown and active.
    template <class Screen>
    Screen& show(std::unique_ptr<Screen>& holder, QSize size = {780, 680}) {
        holder->resize(size);
        holder->show();
        QApplication::setActiveWindow(holder.get());
        holder->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(holder.get()));
        return *holder;
    }
    // The screen on the model, made and shown the first time it is asked for.
    template <class Screen>
    Screen& shownOnce(std::unique_ptr<Screen>& holder, QSize size = {780, 680}) {
        if (!holder) {
            holder = std::make_unique<Screen>(model());
            show(holder, size);
        }
        return *holder;
    }

    // Signed in with an account answer carrying these limits (none: no usable limits).
    void signIn(std::optional<std::pair<int64_t, std::vector<int64_t>>> limits = std::nullopt) {
        MeResponse me;
        me.signedIn = true;
        me.user = UserInfo{QStringLiteral("u1"), QStringLiteral("a@b.test"), std::nullopt, std::nullopt};
        if (limits) me.limits = Limits{limits->first, limits->second};
        Access::setToken(model(), QStringLiteral("token-1"));
        Access::setMe(model(), me);
    }

    // Runs queued events until `done` holds (a guard against hanging, not a timing check).
    static bool settle(const std::function<bool()>& done) { return waitUntil(done, std::chrono::seconds(20)); }
};

}  // namespace fw::test
