// The device-code sign-in: ask the service for a code, show it and open the approval
// page, then poll until the code is approved, denied or expired.
#include "model/app_model.h"

#include "service/account_endpoints.h"
#include "service/errors.h"
#include "service/site_links.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace fw {

namespace {

const QString kCodeExpired = QStringLiteral("The sign-in code expired. Try again.");
const QString kDenied = QStringLiteral("Sign-in was denied in the browser.");
constexpr double kDefaultInterval = 3;
constexpr double kMinimumInterval = 1;
constexpr double kSlowDownStep = 5;
constexpr double kDefaultLifetime = 600;
// A wait longer than this (about 31 years) is waited as this long.
constexpr double kLongestWaitMs = 1e12;
// The longest single timer: Qt's take at most 2^31 - 1 ms (about 24.8 days) and never
// fire for more, so a longer wait is a chain of these.
constexpr int64_t kLongestTimerMs = 2'000'000'000;

// The page to show and open: only a web link is ever handed to the browser.
QString verificationPage(const DeviceLoginStart& start) {
    const QString text = start.verifyUrlComplete ? *start.verifyUrlComplete : start.verifyUrl;
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!text.isEmpty() && url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
        !url.host().isEmpty())
        return text;
    return siteBaseURL();
}

}  // namespace

struct AppModel::SignInRun {
    Task handle = std::make_shared<TaskHandle>();
    Task request;
    Clock::CallHandle wait;
    QString deviceCode;
    QDateTime deadline;
    double interval = kDefaultInterval;

    bool cancelled() const { return handle->isCancelled(); }
    void cancel() {
        handle->cancel();
        if (request) request->cancel();
        if (wait) wait->cancel();
    }
};

void AppModel::setSignIn(std::optional<SignInState> state) {
    publish(signIn_, std::move(state), &AppModel::signInChanged);
}

void AppModel::startSignIn() {
    if (signInRun_) signInRun_->cancel();
    if (signInTask_) signInTask_->cancel();
    setSignIn(SignInState::starting());
    auto run = std::make_shared<SignInRun>();
    signInRun_ = run;
    signInTask_ = run->handle;
    run->request = runTask([](std::stop_token stop) { return startDeviceLogin(stop); },
                           [this, run](Outcome<DeviceLoginStart> outcome) {
                               // A cancelled run leaves the sheet to whoever cancelled it.
                               if (run->cancelled()) return;
                               if (!outcome.ok()) {
                                   setSignIn(SignInState::failed(errorText(outcome.error)));
                                   return;
                               }
                               signInStarted(run, std::move(*outcome.value));
                           });
}

void AppModel::cancelSignIn() {
    if (signInRun_) signInRun_->cancel();
    if (signInTask_) signInTask_->cancel();
    signInRun_.reset();
    signInTask_.reset();
    setSignIn(std::nullopt);
}

void AppModel::signInStarted(const std::shared_ptr<SignInRun>& run, DeviceLoginStart start) {
    const QString page = verificationPage(start);
    setSignIn(SignInState::waiting(start.userCode, page));
    // Whether a browser came up does not matter: the sheet shows the code and the link.
    if (platform_.urlOpener) platform_.urlOpener->open(page);
    const double lifetime = start.expiresIn.value_or(kDefaultLifetime);
    run->deadline = platform_.clock->now().addMSecs(static_cast<qint64>(std::llround(
        std::clamp(lifetime * 1000.0, -kLongestWaitMs, kLongestWaitMs))));
    run->interval = start.interval ? std::max(*start.interval, kMinimumInterval) : kDefaultInterval;
    run->deviceCode = start.deviceCode;
    signInLoop(run);
}

void AppModel::signInLoop(const std::shared_ptr<SignInRun>& run) {
    if (!(platform_.clock->now() < run->deadline)) {
        setSignIn(SignInState::failed(kCodeExpired));
        return;
    }
    signInWait(run);
}

void AppModel::signInWait(const std::shared_ptr<SignInRun>& run) {
    signInWaitStep(run, static_cast<int64_t>(std::min(run->interval * 1000.0, kLongestWaitMs)));
}

void AppModel::signInWaitStep(const std::shared_ptr<SignInRun>& run, int64_t leftMs) {
    const int64_t step = std::min(leftMs, kLongestTimerMs);
    QPointer<AppModel> self(this);
    run->wait = platform_.clock->callAfter(std::chrono::milliseconds(step), [self, run, rest = leftMs - step] {
        if (!self || run->cancelled()) return;
        if (rest > 0) return self->signInWaitStep(run, rest);
        self->signInPoll(run);
    });
}

void AppModel::signInPoll(const std::shared_ptr<SignInRun>& run) {
    run->request = runTask(
        [code = run->deviceCode](std::stop_token stop) { return pollDeviceLogin(code, stop); },
        [this, run](Outcome<DeviceLoginPoll> outcome) {
            if (run->cancelled()) return;
            // No answer at all (offline, time-out): try again until the deadline.
            if (!outcome.ok()) return signInLoop(run);
            const int status = outcome.value->status;
            const std::optional<DeviceLoginToken>& record = outcome.value->record;
            const QString error = record && record->error ? *record->error : QString();
            if (status == 428 || error == QLatin1String("authorization_pending")) return signInLoop(run);
            if (status == 429 || error == QLatin1String("slow_down")) {
                if (!(platform_.clock->now() < run->deadline)) return setSignIn(SignInState::failed(kCodeExpired));
                run->interval += kSlowDownStep;
                return signInWait(run);
            }
            if (status == 410) return setSignIn(SignInState::failed(kCodeExpired));
            if (status == 403) return setSignIn(SignInState::failed(kDenied));
            if (status >= 200 && status <= 299 && record && record->token) return signInSucceeded(*record);
            setSignIn(SignInState::failed(record && record->message
                                              ? *record->message
                                              : QStringLiteral("Sign-in failed (HTTP %1).").arg(status)));
        });
}

void AppModel::signInSucceeded(const DeviceLoginToken& answer) {
    // A failed keychain write only means the next launch starts signed out.
    if (platform_.tokens) platform_.tokens->save(*answer.token);
    setToken(*answer.token);
    setMe(MeResponse{true, answer.user, answer.plans, answer.limits});
    setSignIn(std::nullopt);
    setNotice(std::nullopt);
    // The remaining steps run however the refresh ends, also when it ended the session.
    refreshMe([this] {
        SendOptions next = options_;
        next.expiresIn = defaultExpiry();
        setOptions(std::move(next));
        startPolling();
        if (platform_.notifications) platform_.notifications->requestPermission();
    });
}

}  // namespace fw
