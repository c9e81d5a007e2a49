// The update offer: the site's manifest read once per launch, a newer version offered
// unless the user dismissed exactly that version.
#include "model/app_model.h"

#include "model/version_compare.h"
#include "service/account_endpoints.h"
#include "service/site_links.h"

namespace fw {

namespace {

bool isWebLink(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

}  // namespace

void AppModel::checkForUpdate() {
    // Every failure (offline, another status than 200, an unreadable body) offers nothing.
    runTask([](std::stop_token stop) { return fetchUpdateManifest(stop); },
            [this](Outcome<std::optional<UpdateInfo>> outcome) {
                if (!outcome.ok() || !*outcome.value) return;
                UpdateInfo info = **outcome.value;
                if (!isNewerVersion(info.version, appVersion())) return;
                const QString dismissed = QLatin1String(keys::dismissedUpdate);
                if (settings().contains(dismissed) && settings().stringValue(dismissed) == info.version) return;
                // The banner opens this link in the browser: a link of another kind is
                // dropped, and the banner then offers the site's own download.
                if (info.mac && !isWebLink(*info.mac)) info.mac.reset();
                publish(update_, std::optional(std::move(info)), &AppModel::updateChanged);
            });
}

void AppModel::dismissUpdate() {
    if (update_) settings().setValue(QLatin1String(keys::dismissedUpdate), update_->version);
    publish(update_, std::nullopt, &AppModel::updateChanged);
}

}  // namespace fw
