#pragma once
// The small desktop facilities the application model stands on, each an interface so
// that model tests run on fakes (tests/support/fake_platform.h) and the real Linux
// implementations are tested against real peers on a private session bus.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace fw {

class Settings;

// The sign-in token in the Secret Service (libsecret), never anywhere else.
class TokenStore {
public:
    virtual ~TokenStore() = default;
    virtual std::optional<QString> load() = 0;   // none when missing, not UTF-8 or unreachable
    virtual bool save(const QString& token) = 0; // delete, then add; true when added
    virtual void remove() = 0;
};

// What a user did with one of our notifications.
struct NotificationResponse {
    enum class Action { open, download, dismissed };
    Action action = Action::open;
    std::optional<QString> transferID;  // only inbox notifications carry one
};

// Local notifications (org.freedesktop.Notifications).
class Notifications : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // False when notifications cannot reach a desktop (no session bus, self-test,
    // switched off for tests): nothing is posted or asked then.
    virtual bool isRunningAsApp() const = 0;
    // Asks once per process, only when running as an app; later calls do nothing.
    virtual void requestPermission() = 0;
    bool permissionAsked() const { return permissionAsked_; }
    // Posts only when running as an app and the "notifications" setting is on; asks for
    // permission first. An inbox notification carries the transfer id and "Download".
    virtual void post(const QString& title, const QString& body, const std::optional<QString>& transferID,
                      bool inbox) = 0;

signals:
    void responded(const fw::NotificationResponse& response);

protected:
    bool permissionAsked_ = false;
};

// The general clipboard.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // File URLs on the clipboard, in order (text/uri-list, else GNOME's copied files).
    virtual std::vector<QUrl> fileURLs() const = 0;
    // Clears the clipboard, then puts the text on it as plain text.
    virtual void copyText(const QString& text) = 0;
};

// Starting the application at login (an XDG autostart entry).
class LoginItem {
public:
    virtual ~LoginItem() = default;
    virtual void setEnabled(bool enabled) = 0;  // throws AppError with the reason
    virtual bool isEnabled() const = 0;
};

// The launcher's count badge (com.canonical.Unity.LauncherEntry).
class LauncherBadge {
public:
    virtual ~LauncherBadge() = default;
    virtual void setCount(int count) = 0;  // 0 hides the badge
};

// Wake from sleep (logind's PrepareForSleep(false) on the system bus).
class WakeWatcher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void woke();
};

// Whether the application is the active one, and when it becomes so.
class AppActivity : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool isActive() const = 0;
signals:
    void becameActive();
};

// Opens web links in the browser: http and https only, anything else is refused.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual bool open(const QString& url) = 0;  // false when refused or failed
};

// Time and timers, so that tests run long waits on virtual time.
class Clock {
public:
    class Call {
    public:
        void cancel() { cancelled_.store(true); }
        bool cancelled() const { return cancelled_.load(); }
    private:
        std::atomic<bool> cancelled_{false};
    };
    using CallHandle = std::shared_ptr<Call>;

    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // Runs fn once on the main thread after delay, unless the handle is cancelled first.
    virtual CallHandle callAfter(std::chrono::milliseconds delay, std::function<void()> fn) = 0;
};

// Everything the model needs of the desktop. Shared ownership: the model and tests
// hold the same objects.
struct Platform {
    std::shared_ptr<Settings> settings;
    std::shared_ptr<TokenStore> tokens;
    std::shared_ptr<Notifications> notifications;
    std::shared_ptr<Clipboard> clipboard;
    std::shared_ptr<LoginItem> loginItem;
    std::shared_ptr<LauncherBadge> badge;
    std::shared_ptr<WakeWatcher> wake;
    std::shared_ptr<AppActivity> activity;
    std::shared_ptr<UrlOpener> urlOpener;
    std::shared_ptr<Clock> clock;

    // The Linux implementations; needs a QGuiApplication.
    static Platform desktop();
    // Starts reading the stored sign-in token now, which needs no QGuiApplication yet:
    // the keyring answers over several D-Bus round trips, which then run while the
    // application connects to the display. The next desktop() takes the answer.
    static void readTokenAhead();
};

}  // namespace fw
