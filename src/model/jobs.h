#pragma once
// The send and download jobs the views show, and the speed rule of their monitors. Jobs
// are shared objects: the model's list, the running work and the views hold the same
// job, and a job that left the list keeps updating.

#include "model/history_entry.h"
#include "transfer/progress_counter.h"
#include "transfer/upload/send_plan.h"
#include "transfer/upload/uploader.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace fw {

// A monitor's smoothed speed: updated only when at least 0.2 s passed since the last
// update; the instant rate when the old speed is 0, else 0.3 × instant + 0.7 × old.
struct SpeedMeter {
    int64_t lastBytes = 0;
    QDateTime lastTime;
    double speed = 0;

    // Returns the speed to publish for this sample.
    double update(int64_t total, const QDateTime& now);
};

struct SendJobState {
    enum class Kind { preparing, uploading, finishing, done, failed, cancelled };
    Kind kind = Kind::preparing;
    std::optional<HistoryEntry> entry;  // done only
    QString message;                    // failed only

    static SendJobState of(Kind kind) { return {kind, std::nullopt, {}}; }
    static SendJobState done(HistoryEntry entry) { return {Kind::done, std::move(entry), {}}; }
    static SendJobState failed(QString message) { return {Kind::failed, std::nullopt, std::move(message)}; }
    bool isRunning() const { return kind == Kind::preparing || kind == Kind::uploading || kind == Kind::finishing; }
    bool operator==(const SendJobState&) const = default;
};

class SendJob : public QObject {
    Q_OBJECT
public:
    enum class Origin { window, service, menuBar, devices };
    using State = SendJobState;

    SendJob(SendPlan plan, SendOptions options, Origin origin);

    const QUuid id;
    const SendPlan plan;
    const SendOptions options;
    const Origin origin;
    const std::shared_ptr<ProgressCounter> counter = std::make_shared<ProgressCounter>();

    const State& state() const { return state_; }
    int64_t sent() const { return sent_; }
    double speed() const { return speed_; }
    // Remaining seconds while the speed is above 1 byte per second.
    std::optional<double> eta() const;

    // Cancels the running send (it ends `cancelled`); does nothing once it has ended.
    void cancel();

    // Written by the model only.
    void setState(State state);
    void setProgress(int64_t sent, double speed);
    void setCanceller(std::function<void()> canceller) { canceller_ = std::move(canceller); }

signals:
    void changed();  // state, sent or speed

private:
    State state_;
    int64_t sent_ = 0;
    double speed_ = 0;
    std::function<void()> canceller_;
};

struct DownloadJobState {
    enum class Kind { starting, downloading, unzipping, done, failed, cancelled };
    Kind kind = Kind::starting;
    QUrl savedURL;    // done only: the saved file, or the folder unzipping made
    QString message;  // failed only

    static DownloadJobState of(Kind kind) { return {kind, {}, {}}; }
    static DownloadJobState done(QUrl url) { return {Kind::done, std::move(url), {}}; }
    static DownloadJobState failed(QString message) { return {Kind::failed, {}, std::move(message)}; }
    bool isRunning() const { return kind == Kind::starting || kind == Kind::downloading || kind == Kind::unzipping; }
    bool operator==(const DownloadJobState&) const = default;
};

class DownloadJob : public QObject {
    Q_OBJECT
public:
    using State = DownloadJobState;

    DownloadJob(QString id, QString name, int64_t size);

    const QString id;  // the transfer id
    const QString name;
    const int64_t size;
    const std::shared_ptr<ProgressCounter> counter = std::make_shared<ProgressCounter>();

    const State& state() const { return state_; }
    int64_t received() const { return received_; }
    double speed() const { return speed_; }
    std::optional<double> eta() const;

    void cancel();

    void setState(State state);
    void setProgress(int64_t received, double speed);
    void setCanceller(std::function<void()> canceller) { canceller_ = std::move(canceller); }

signals:
    void changed();

private:
    State state_;
    int64_t received_ = 0;
    double speed_ = 0;
    std::function<void()> canceller_;
};

using SendJobPtr = std::shared_ptr<SendJob>;
using DownloadJobPtr = std::shared_ptr<DownloadJob>;

}  // namespace fw
