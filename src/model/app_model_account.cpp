// Placeholder bodies, replaced as the account, inbox, update and launch workflows are built.
#include "model/app_model.h"

namespace fw {

QString AppModel::accountName() const { return QStringLiteral("Signed in"); }
QString AppModel::planName() const { return QStringLiteral("Free"); }
void AppModel::start() {}
void AppModel::handleOpenURLs(const QStringList&) {}
void AppModel::sendNow(const QList<QUrl>&, bool, SendJob::Origin) {}
void AppModel::quickSend(const QList<QUrl>&, bool, SendJob::Origin) {}
void AppModel::startPolling() {}
void AppModel::pollInbox(bool) {}
void AppModel::markInboxSeen() {}
void AppModel::refreshMe() {}
void AppModel::startSignIn() {}
void AppModel::cancelSignIn() {}
void AppModel::signOut() {}
void AppModel::endSession(std::optional<QString>) {}
void AppModel::checkForUpdate() {}
void AppModel::dismissUpdate() {}

}  // namespace fw
