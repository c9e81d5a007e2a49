#pragma once
// The automatic downloads of inbox items that started and have not ended yet, kept in
// the settings: one cut short by a quit or a crash is taken up again at the next start,
// resuming its partial file, or from the first byte when that file is gone (a cleaned
// cache, another temporary folder). An id leaves the record when its job ends (placed,
// failed, cancelled) or when its item has left the inbox.
//
// Whether a remembered download's file was placed is recorded apart, as soon as it is,
// so that a kill between placing and forgetting never fetches it twice. Nothing is read
// from the partial file's absence. A record stored without that second list means that
// nothing of it was placed.

#include "platform/settings.h"

#include <QSet>
#include <QString>

namespace fw {

class UnfinishedAutoDownloads {
public:
    explicit UnfinishedAutoDownloads(Settings& settings) : settings_(settings) {}

    QSet<QString> ids() const;
    // A remembered id whose file was placed: nothing is left to fetch.
    bool isPlaced(const QString& id) const;
    void add(const QString& id);
    // Does nothing for an id that is not remembered.
    void markPlaced(const QString& id);
    void remove(const QString& id);
    // Forgets every id that is not among these.
    void keepOnly(const QSet<QString>& current);

private:
    QSet<QString> read(const char* key) const;
    void store(const char* key, const QSet<QString>& ids);
    // Callers pass the marks of remembered ids only: a mark never outlives its id.
    void storePlaced(const QSet<QString>& placed);
    Settings& settings_;
};

}  // namespace fw
