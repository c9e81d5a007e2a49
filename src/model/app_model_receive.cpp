// Placeholder bodies, replaced as the receive and history workflows are built.
#include "model/app_model.h"

namespace fw {

void AppModel::receive(const QString&) {}
void AppModel::findTransfer() {}
void AppModel::startDownload(const TransferMeta&, std::optional<QString>, std::optional<bool>, bool) {}
void AppModel::downloadInboxItem(const QString&) {}
void AppModel::loadAccountTransfers() {}
void AppModel::extendTransfer(const QString&) {}
void AppModel::deleteTransfer(const QString&) {}
void AppModel::forgetHistoryEntry(const QString&) {}
void AppModel::saveHistory() {}
std::optional<QString> AppModel::ownerToken(const QString&) const { return std::nullopt; }

}  // namespace fw
