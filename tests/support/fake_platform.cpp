/*
 * These test doubles keep what they were asked in public fields and answer as those fields direct.
 * FakePlatform builds them, gives its Settings to the notifications fake, and platform() hands out
 * the same shared objects, so a test can steer a fake while the code under test uses it. On
 * virtual time, callbacks wait in FakeClock and run inside advance(), on the caller's stack.
 */
#include "support/fake_platform.h"

#include "service/errors.h"

#include <QTimeZone>
#include <QTimer>

#include <algorithm>

namespace fw::test {

bool FakeTokenStore::save(const QString& token) {
    ++saves;
    // The old token goes before the outcome is decided, so a failed save leaves the store empty.
    stored.reset();
    if (!saveSucceeds) return false;
    stored = token;
    return true;
}

void FakeTokenStore::remove() {
    ++removes;
    stored.reset();
}

void FakeNotifications::requestPermission() {
    if (!runningAsApp || permissionAsked_) return;
    permissionAsked_ = true;
    ++permissionRequests;
}

void FakeNotifications::post(const QString& title, const QString& body, const std::optional<QString>& transferID,
                             bool inbox) {
    if (!runningAsApp) return;
    // Returning here also skips the permission request; with no settings attached, nothing is
    // filtered.
    if (settings && !settings->boolValue(keys::notifications)) return;
    requestPermission();
    posted.push_back({title, body, transferID, inbox});
}

void FakeClipboard::copyText(const QString& value) {
    files.clear();
    text = value;
    ++copies;
}

void FakeLoginItem::setEnabled(bool value) {
    if (failWith) throw AppError(*failWith);
    enabled = value;
}

bool FakeUrlOpener::open(const QString& url) {
    const QUrl parsed(url);
    if (parsed.scheme() != QLatin1String("http") && parsed.scheme() != QLatin1String("https")) return false;
    opened << url;
    return true;
}

FakeClock::FakeClock() : now_(QDateTime::fromMSecsSinceEpoch(1'800'000'000'000, Qt::UTC)) {}

Clock::CallHandle FakeClock::callAfter(std::chrono::milliseconds delay, std::function<void()> fn) {
    auto handle = std::make_shared<Call>();
    // A negative delay counts as zero. The order number makes calls due at the same moment run in
    // the order they were scheduled.
    pending_.push_back({now_.addMSecs(std::max<int64_t>(delay.count(), 0)), nextOrder_++, handle, std::move(fn)});
    return handle;
}

void FakeClock::advance(std::chrono::milliseconds by) {
    const QDateTime end = now_.addMSecs(by.count());
    for (;;) {
        auto next = std::min_element(pending_.begin(), pending_.end(), [](const Pending& a, const Pending& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (next == pending_.end() || next->due > end) break;
        // Taken out of the vector before it runs, because fn may call callAfter, which can
        // reallocate pending_ and invalidate next. With advance(100), a call due at 30 that
        // schedules another 50 later gives runs at 30 and 80, and the clock ends at 100.
        Pending call = std::move(*next);
        pending_.erase(next);
        now_ = std::max(now_, call.due);
        if (!call.handle->cancelled()) call.fn();
    }
    now_ = end;
}

size_t FakeClock::pendingCalls() const {
    // Cancelled calls stay queued until their due time, so they are skipped here.
    return static_cast<size_t>(std::count_if(pending_.begin(), pending_.end(),
                                             [](const Pending& p) { return !p.handle->cancelled(); }));
}

Clock::CallHandle RealClock::callAfter(std::chrono::milliseconds delay, std::function<void()> fn) {
    auto handle = std::make_shared<Call>();
    QTimer::singleShot(delay, [handle, fn = std::move(fn)] {
        if (!handle->cancelled()) fn();
    });
    return handle;
}

FakePlatform::FakePlatform(const QString& settingsFile, bool virtualTime)
    : settings(std::make_shared<Settings>(settingsFile)) {
    notifications->settings = settings;
    if (virtualTime)
        clock = std::make_shared<FakeClock>();
    else
        clock = std::make_shared<RealClock>();
}

FakeClock& FakePlatform::fakeClock() const { return static_cast<FakeClock&>(*clock); }

Platform FakePlatform::platform() const {
    return Platform{settings, tokens, notifications, clipboard, loginItem, badge, wake, activity, urlOpener, clock};
}

}  // namespace fw::test
