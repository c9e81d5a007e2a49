/*
 * Sends the local files among the given URLs, or answers with an error text when there are none.
 */
#include "shell/file_manager_verbs.h"

#include "model/app_model.h"

namespace fw {

namespace {

QList<QUrl> localFiles(const QList<QUrl>& urls) {
    QList<QUrl> files;
    for (const QUrl& url : urls)
        if (url.isLocalFile()) files.push_back(url);
    return files;
}

}  // namespace

std::optional<QString> ServiceProvider::refusal(const QList<QUrl>& urls) {
    if (localFiles(urls).isEmpty()) return noFilesText();
    return std::nullopt;
}

std::optional<QString> ServiceProvider::handleService(const QList<QUrl>& urls, bool toSelf) {
    if (const std::optional<QString> refused = refusal(urls)) return refused;
    // A mixed selection sends its local files and leaves the rest out without an error.
    model_.sendNow(localFiles(urls), toSelf, SendJob::Origin::service);
    return std::nullopt;
}

}  // namespace fw
