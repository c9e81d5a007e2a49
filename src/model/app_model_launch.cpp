// What the application does once it has started, and the URLs it is asked to open:
// files to send, and links of its own "ferrywell" scheme.
#include "model/app_model.h"

#include <QRegularExpression>

namespace fw {

namespace {

constexpr QLatin1String kSchemePrefix("ferrywell:");

// A local file given as a path or as a file URL; none for anything else.
std::optional<QUrl> fileURLOf(const QString& raw) {
    if (raw.startsWith(u'/')) return QUrl::fromLocalFile(raw);
    const QUrl url(raw);
    if (url.isLocalFile()) return url;
    return std::nullopt;
}

// The host of a URL of our scheme, read from the text as it came (a parsed URL would
// change its case): what follows "//" up to the path, query or fragment, without user
// information or port. Empty when there is no "//".
QString rawHost(const QString& raw) {
    const QString rest = raw.mid(kSchemePrefix.size());
    if (!rest.startsWith(QLatin1String("//"))) return {};
    QString authority = rest.mid(2);
    const qsizetype end = authority.indexOf(QRegularExpression(QStringLiteral("[/?#]")));
    if (end >= 0) authority.truncate(end);
    const qsizetype at = authority.lastIndexOf(u'@');
    if (at >= 0) authority = authority.mid(at + 1);
    if (!authority.startsWith(u'[')) {
        const qsizetype colon = authority.indexOf(u':');
        if (colon >= 0) authority.truncate(colon);
    }
    return authority;
}

}  // namespace

std::optional<QString> AppModel::savedTheme() const {
    const QString themeKey = QLatin1String(keys::theme);
    if (!settings().value(themeKey).isValid()) return std::nullopt;
    return settings().stringValue(themeKey);
}

void AppModel::start() {
    refreshMe();
    checkForUpdate();
    startPolling();
    removeLeftovers();
    // After sleep the inbox is asked at once; on activation at most once per 3 s.
    if (platform_.wake) connect(platform_.wake.get(), &WakeWatcher::woke, this, [this] { pollInbox(true); });
    if (platform_.activity)
        connect(platform_.activity.get(), &AppActivity::becameActive, this, [this] { pollInbox(false); });
}

void AppModel::handleOpenURLs(const QStringList& urls) {
    QList<QUrl> files;
    for (const QString& raw : urls)
        if (const std::optional<QUrl> file = fileURLOf(raw)) files.append(*file);
    if (!files.isEmpty()) {
        stage(files, std::nullopt);
        showMainWindow(AppTab::send);
    }
    // The scheme is compared on the text as it came, case and all: "FERRYWELL:" is not ours.
    for (const QString& raw : urls) {
        if (!raw.startsWith(kSchemePrefix)) continue;
        const QString host = rawHost(raw);
        if (host == QLatin1String("send")) {
            showMainWindow(AppTab::send);
        } else if (host == QLatin1String("devices")) {
            showMainWindow(AppTab::devices);
        } else {
            showMainWindow(AppTab::receive);
            receive(raw);
        }
    }
}

}  // namespace fw
