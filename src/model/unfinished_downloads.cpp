#include "model/unfinished_downloads.h"

#include <QStringList>

#include <algorithm>

namespace fw {

namespace {

const QString kKey = QStringLiteral("unfinishedAutoDownloads");

}  // namespace

QSet<QString> UnfinishedAutoDownloads::ids() const {
    const std::optional<QStringList> list = settings_.stringList(kKey);
    return list ? QSet<QString>(list->begin(), list->end()) : QSet<QString>();
}

void UnfinishedAutoDownloads::add(const QString& id) {
    QSet<QString> now = ids();
    if (now.contains(id)) return;
    now.insert(id);
    store(now);
}

void UnfinishedAutoDownloads::remove(const QString& id) {
    QSet<QString> now = ids();
    if (!now.remove(id)) return;
    store(now);
}

void UnfinishedAutoDownloads::keepOnly(const QSet<QString>& current) {
    const QSet<QString> now = ids();
    const QSet<QString> kept = QSet<QString>(now).intersect(current);
    if (kept.size() != now.size()) store(kept);
}

void UnfinishedAutoDownloads::store(const QSet<QString>& ids) {
    if (ids.isEmpty()) {
        settings_.remove(kKey);
        return;
    }
    QStringList list(ids.begin(), ids.end());
    std::sort(list.begin(), list.end());
    settings_.setStringList(kKey, list);
}

}  // namespace fw
