// Placeholder bodies, replaced by the model's own workflow files as they are built.
#include "model/app_model.h"

namespace fw {

AppModel& AppModel::shared() {
    static AppModel* model = new AppModel(Platform::desktop());
    return *model;
}
AppModel::AppModel(Platform platform, QObject* parent) : QObject(parent), platform_(std::move(platform)) {}
AppModel::~AppModel() = default;

void AppModel::setTab(std::optional<AppTab> tab) { publish(tab_, tab, &AppModel::tabChanged); }
void AppModel::setWindowDropTargeted(bool targeted) {
    publish(windowDropTargeted_, targeted, &AppModel::windowDropTargetedChanged);
}
void AppModel::setNotice(std::optional<QString> notice) { publish(notice_, std::move(notice), &AppModel::noticeChanged); }
void AppModel::setStaged(QList<QUrl> staged) { publish(staged_, std::move(staged), &AppModel::stagedChanged); }
void AppModel::setOptions(SendOptions options) { publish(options_, std::move(options), &AppModel::optionsChanged); }
void AppModel::setFocusedJobID(std::optional<QUuid> id) { publish(focusedJobID_, id, &AppModel::focusedJobIDChanged); }
void AppModel::setReceiveInput(QString input) {
    publish(receiveInput_, std::move(input), &AppModel::receiveInputChanged);
}
void AppModel::setReceivePassword(QString password) {
    publish(receivePassword_, std::move(password), &AppModel::receivePasswordChanged);
}
void AppModel::setPreviewURL(std::optional<QUrl> url) { publish(previewURL_, std::move(url), &AppModel::previewURLChanged); }
DownloadJobPtr AppModel::download(const QString& transferId) const {
    auto it = downloads_.find(transferId);
    return it == downloads_.end() ? nullptr : it->second;
}
std::vector<SendJobPtr> AppModel::activeJobs() const { return {}; }
SendJobPtr AppModel::focusedJob() const { return nullptr; }
int AppModel::unseenInboxCount() const { return 0; }
TransferLimits AppModel::limits() const { return {524288000, {3600, 86400, 259200}}; }
int64_t AppModel::defaultExpiry() const { return 259200; }
bool AppModel::isApplicationActive() const { return platform_.activity && platform_.activity->isActive(); }
std::optional<QString> AppModel::limitMessage(int64_t, bool) const { return std::nullopt; }
void AppModel::showMainWindow(std::optional<AppTab>) {}
void AppModel::updateDockBadge() {}
void AppModel::stage(const QList<QUrl>&, std::optional<bool>) {}
void AppModel::unstage(const QUrl&) {}
void AppModel::replan() {}
void AppModel::chooseFiles(std::optional<bool>) {}
void AppModel::pasteFiles() {}
void AppModel::sendStaged() {}
void AppModel::dismissJob(const SendJobPtr&) {}
void AppModel::retryJob(const SendJobPtr&) {}

}  // namespace fw

namespace fw {
SendJobPtr AppModel::startJob(SendPlan plan, SendOptions options, SendJob::Origin origin) {
    return std::make_shared<SendJob>(std::move(plan), std::move(options), origin);
}
}  // namespace fw
