#include "model/unfinished_downloads.h"

#include <QStringList>

#include <algorithm>
#include <mutex>

namespace fw {

namespace {

std::mutex& recordLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

// Each change is written through at once, the ids before their marks when an id goes
// and the marks before the ids when one comes: a kill between two writes leaves at most
// a mark without its id, which counts for nothing, and never a placed download that
// looks unplaced.

QSet<QString> UnfinishedAutoDownloads::ids() const {
    const std::lock_guard locked(recordLock());
    return unlockedIds();
}

QSet<QString> UnfinishedAutoDownloads::unlockedIds() const { return read(keys::unfinishedAutoDownloads); }

bool UnfinishedAutoDownloads::isPlaced(const QString& id) const {
    const std::lock_guard locked(recordLock());
    return read(keys::placedAutoDownloads).contains(id) && unlockedIds().contains(id);
}

void UnfinishedAutoDownloads::add(const QString& id) {
    const std::lock_guard locked(recordLock());
    QSet<QString> now = unlockedIds();
    if (now.contains(id)) return;
    // A mark left behind by an earlier download of the same id says nothing of this one.
    storePlaced(read(keys::placedAutoDownloads).intersect(now));
    now.insert(id);
    store(keys::unfinishedAutoDownloads, now);
}

void UnfinishedAutoDownloads::markPlaced(const QString& id) {
    const std::lock_guard locked(recordLock());
    const QSet<QString> remembered = unlockedIds();
    if (!remembered.contains(id)) return;
    QSet<QString> placed = read(keys::placedAutoDownloads).intersect(remembered);
    placed.insert(id);
    storePlaced(placed);
}

void UnfinishedAutoDownloads::remove(const QString& id) {
    const std::lock_guard locked(recordLock());
    QSet<QString> now = unlockedIds();
    if (now.remove(id)) store(keys::unfinishedAutoDownloads, now);
    storePlaced(read(keys::placedAutoDownloads).intersect(now));
}

void UnfinishedAutoDownloads::keepOnly(const QSet<QString>& current) {
    const std::lock_guard locked(recordLock());
    const QSet<QString> now = unlockedIds();
    const QSet<QString> kept = QSet<QString>(now).intersect(current);
    if (kept.size() != now.size()) store(keys::unfinishedAutoDownloads, kept);
    storePlaced(read(keys::placedAutoDownloads).intersect(kept));
}

void UnfinishedAutoDownloads::markPlacedIn(const QString& settingsFile, const QString& id) {
    // QSettings objects on one file share what they hold within the process and may be
    // used on different threads at once; the one of the application's Settings may not.
    Settings own(settingsFile);
    UnfinishedAutoDownloads(own).markPlaced(id);
}

QSet<QString> UnfinishedAutoDownloads::read(const char* key) const {
    const std::optional<QStringList> list = settings_.stringList(QLatin1String(key));
    return list ? QSet<QString>(list->begin(), list->end()) : QSet<QString>();
}

void UnfinishedAutoDownloads::storePlaced(const QSet<QString>& placed) {
    if (placed != read(keys::placedAutoDownloads)) store(keys::placedAutoDownloads, placed);
}

void UnfinishedAutoDownloads::store(const char* key, const QSet<QString>& ids) {
    if (ids.isEmpty()) {
        settings_.remove(QLatin1String(key));
        return;
    }
    QStringList list(ids.begin(), ids.end());
    std::sort(list.begin(), list.end());
    settings_.setStringList(QLatin1String(key), list);
}

}  // namespace fw
