#pragma once
// Fakes of the desktop layers for model and widget tests: each records what it was asked
// and lets the test script what it answers. FakeClock runs timers on virtual time.

#include "platform/desktop_services.h"
#include "platform/settings.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace fw::test {

class FakeTokenStore : public TokenStore {
public:
    std::optional<QString> stored;
    bool saveSucceeds = true;
    int saves = 0;
    int removes = 0;

    std::optional<QString> load() override { return stored; }
    bool save(const QString& token) override;
    void remove() override;
};

struct PostedNotification {
    QString title;
    QString body;
    std::optional<QString> transferID;
    bool inbox = false;
};

class FakeNotifications : public Notifications {
public:
    bool runningAsApp = true;
    int permissionRequests = 0;  // how many times the system was really asked
    std::vector<PostedNotification> posted;
    std::shared_ptr<Settings> settings;  // "notifications" is honoured when set

    bool isRunningAsApp() const override { return runningAsApp; }
    void requestPermission() override;
    void post(const QString& title, const QString& body, const std::optional<QString>& transferID,
              bool inbox) override;
    // Plays a user's answer to a notification.
    void respond(NotificationResponse response) { emit responded(response); }
};

class FakeClipboard : public Clipboard {
public:
    std::vector<QUrl> files;
    QString text;
    int copies = 0;

    std::vector<QUrl> fileURLs() const override { return files; }
    void copyText(const QString& value) override;
};

class FakeLoginItem : public LoginItem {
public:
    bool enabled = false;
    std::optional<QString> failWith;  // setEnabled throws AppError with this text

    void setEnabled(bool value) override;
    bool isEnabled() const override { return enabled; }
};

class FakeBadge : public LauncherBadge {
public:
    std::vector<int> counts;  // every count set, in order
    void setCount(int count) override { counts.push_back(count); }
};

class FakeWakeWatcher : public WakeWatcher {
public:
    void wake() { emit woke(); }
};

class FakeActivity : public AppActivity {
public:
    bool active = true;
    bool isActive() const override { return active; }
    void activate() {
        active = true;
        emit becameActive();
    }
};

class FakeUrlOpener : public UrlOpener {
public:
    QStringList opened;
    bool open(const QString& url) override;  // records http(s) links, refuses the rest
};

// Virtual time: nothing runs until advance() passes its due time. now() starts at a
// fixed moment and moves only with advance().
class FakeClock : public Clock {
public:
    FakeClock();
    QDateTime now() const override { return now_; }
    CallHandle callAfter(std::chrono::milliseconds delay, std::function<void()> fn) override;
    // Moves time forward, running every due call in due order (calls scheduled by those
    // calls run too when they fall inside the window).
    void advance(std::chrono::milliseconds by);
    size_t pendingCalls() const;

private:
    struct Pending {
        QDateTime due;
        uint64_t order;
        CallHandle handle;
        std::function<void()> fn;
    };
    QDateTime now_;
    uint64_t nextOrder_ = 0;
    std::vector<Pending> pending_;
};

// A real clock whose timers are QTimers: for tests that run real transfers.
class RealClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    CallHandle callAfter(std::chrono::milliseconds delay, std::function<void()> fn) override;
};

// Every fake, plus real Settings on an INI file of the test's own. The concrete fakes
// stay reachable through the typed members.
struct FakePlatform {
    std::shared_ptr<Settings> settings;
    std::shared_ptr<FakeTokenStore> tokens = std::make_shared<FakeTokenStore>();
    std::shared_ptr<FakeNotifications> notifications = std::make_shared<FakeNotifications>();
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    std::shared_ptr<FakeLoginItem> loginItem = std::make_shared<FakeLoginItem>();
    std::shared_ptr<FakeBadge> badge = std::make_shared<FakeBadge>();
    std::shared_ptr<FakeWakeWatcher> wake = std::make_shared<FakeWakeWatcher>();
    std::shared_ptr<FakeActivity> activity = std::make_shared<FakeActivity>();
    std::shared_ptr<FakeUrlOpener> urlOpener = std::make_shared<FakeUrlOpener>();
    std::shared_ptr<Clock> clock;

    // settingsFile: the INI file to use. virtualTime: a FakeClock, else a RealClock.
    explicit FakePlatform(const QString& settingsFile, bool virtualTime = true);

    FakeClock& fakeClock() const;  // only with virtual time
    Platform platform() const;
};

}  // namespace fw::test
