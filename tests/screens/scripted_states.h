#pragma once
// Small makers of the records the My devices, History and Settings tests put into the
// model, and the fixture those tests share: the model on the fakes (virtual time), with
// the local test service behind it.

#include "model/app_model.h"
#include "support/model_fixture.h"
#include "support/view_test_access.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QString>

#include <string>

namespace fw::test {

inline HistoryEntry historyEntry(const QString& id, const QString& name, const QDateTime& expires,
                                 const QString& code = "123456") {
    HistoryEntry entry;
    entry.id = id;
    entry.code = code;
    entry.url = "https://ferrywell.example/d/" + id;
    entry.name = name;
    entry.size = 2048;
    entry.ownerToken = "owner-" + id;
    entry.expiresAt = static_cast<double>(expires.toMSecsSinceEpoch());
    entry.createdAt = static_cast<double>(expires.addDays(-3).toMSecsSinceEpoch());
    return entry;
}

inline TransferMeta transferMeta(const QString& id, const QString& name, int64_t size = 4096) {
    TransferMeta meta;
    meta.id = id;
    meta.name = name;
    meta.size = size;
    return meta;
}

inline SendJobPtr sendJob(const QString& name, bool toSelf, SendJob::Origin origin, SendJobState state) {
    SendPlan plan;
    plan.name = name;
    plan.size = 1 << 20;
    SendOptions options;
    options.toSelf = toSelf;
    auto job = std::make_shared<SendJob>(plan, options, origin);
    job->setState(std::move(state));
    return job;
}

class ScreenTest : public ModelTest {
protected:
    QDateTime now() { return clock().now(); }
    // Lets queued deliveries and deferred deletions run.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
    void signIn(const QString& token = "token") { ViewTestAccess::setToken(model(), token); }
    // The service's requests whose percent-decoded path is this one.
    int requestsTo(const std::string& method, const std::string& path) {
        int count = 0;
        for (const auto& request : service().requests())
            if (request.method == method && request.path == path) ++count;
        return count;
    }
};

}  // namespace fw::test
