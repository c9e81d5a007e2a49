// Placeholder bodies, replaced when the job records are built.
#include "model/jobs.h"

namespace fw {

double SpeedMeter::update(int64_t, const QDateTime&) { return speed; }

SendJob::SendJob(SendPlan plan, SendOptions options, Origin origin)
    : id(QUuid::createUuid()), plan(std::move(plan)), options(std::move(options)), origin(origin) {}
std::optional<double> SendJob::eta() const { return std::nullopt; }
void SendJob::cancel() {}
void SendJob::setState(State state) { state_ = std::move(state); emit changed(); }
void SendJob::setProgress(int64_t sent, double speed) { sent_ = sent; speed_ = speed; emit changed(); }

DownloadJob::DownloadJob(QString id, QString name, int64_t size) : id(std::move(id)), name(std::move(name)), size(size) {}
std::optional<double> DownloadJob::eta() const { return std::nullopt; }
void DownloadJob::cancel() {}
void DownloadJob::setState(State state) { state_ = std::move(state); emit changed(); }
void DownloadJob::setProgress(int64_t received, double speed) { received_ = received; speed_ = speed; emit changed(); }

}  // namespace fw
