#include "model/jobs.h"

#include <algorithm>
#include <utility>

namespace fw {

namespace {

// Samples closer together than this leave the speed as it was: a rate measured over a
// few milliseconds is mostly noise.
constexpr double kMinSampleSeconds = 0.2;

std::optional<double> remainingSeconds(int64_t size, int64_t done, double speed) {
    if (speed <= 1) return std::nullopt;
    return static_cast<double>(size - done) / speed;
}

// Runs a job's canceller at most once, and only while the job still runs: cancelling an
// ended job must not reach work that has already delivered its outcome.
void cancelOnce(std::function<void()>& canceller, bool running) {
    if (!running || !canceller) return;
    auto call = std::exchange(canceller, nullptr);
    call();
}

}  // namespace

double SpeedMeter::update(int64_t total, const QDateTime& now) {
    if (!lastTime.isValid()) {
        lastTime = now;
        return speed;
    }
    const double dt = static_cast<double>(lastTime.msecsTo(now)) / 1000.0;
    if (dt < kMinSampleSeconds) return speed;
    const double instant = static_cast<double>(std::max<int64_t>(total - lastBytes, 0)) / dt;
    speed = speed == 0 ? instant : 0.3 * instant + 0.7 * speed;
    lastBytes = total;
    lastTime = now;
    return speed;
}

SendJob::SendJob(SendPlan plan, SendOptions options, Origin origin)
    : id(QUuid::createUuid()), plan(std::move(plan)), options(std::move(options)), origin(origin) {}

std::optional<double> SendJob::eta() const { return remainingSeconds(plan.size, sent_, speed_); }

void SendJob::cancel() { cancelOnce(canceller_, state_.isRunning()); }

void SendJob::setState(State state) {
    if (state_ == state) return;
    state_ = std::move(state);
    if (!state_.isRunning()) canceller_ = nullptr;
    emit changed();
}

void SendJob::setProgress(int64_t sent, double speed) {
    if (sent_ == sent && speed_ == speed) return;
    sent_ = sent;
    speed_ = speed;
    emit changed();
}

DownloadJob::DownloadJob(QString id, QString name, int64_t size)
    : id(std::move(id)), name(std::move(name)), size(size) {}

std::optional<double> DownloadJob::eta() const { return remainingSeconds(size, received_, speed_); }

void DownloadJob::cancel() { cancelOnce(canceller_, state_.isRunning()); }

void DownloadJob::setState(State state) {
    if (state_ == state) return;
    state_ = std::move(state);
    if (!state_.isRunning()) canceller_ = nullptr;
    emit changed();
}

void DownloadJob::setProgress(int64_t received, double speed) {
    if (received_ == received && speed_ == speed) return;
    received_ = received;
    speed_ = speed;
    emit changed();
}

}  // namespace fw
