/*
 * Passes the local files among the given URLs to the model for sending; the returned text means
 * there were none.
 */
#include "shell/service_provider.h"

#include "model/app_model.h"

namespace fw {

std::optional<QString> ServiceProvider::handleService(const QList<QUrl>& urls, bool toSelf) {
    QList<QUrl> files;
    for (const QUrl& url : urls)
        if (url.isLocalFile()) files.push_back(url);
    if (files.isEmpty()) return noFilesText();
    model_.sendNow(files, toSelf, SendJob::Origin::service);
    return std::nullopt;
}

}  // namespace fw
