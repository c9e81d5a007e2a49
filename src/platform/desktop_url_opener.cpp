/*
 * Passes a link to the desktop only if it parses strictly as http or https with a host.
 */
#include "platform/desktop_url_opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace fw {

bool isWebLink(const QString& url) {
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty()) return false;
    return parsed.scheme() == QLatin1String("http") || parsed.scheme() == QLatin1String("https");
}

bool DesktopUrlOpener::open(const QString& url) {
    if (!isWebLink(url)) return false;
    return QDesktopServices::openUrl(QUrl(url.trimmed(), QUrl::StrictMode));
}

}  // namespace fw
