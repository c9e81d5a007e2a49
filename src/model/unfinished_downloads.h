#pragma once
// The automatic downloads of inbox items that started and have not ended yet, kept in
// the settings: one cut short by a quit or a crash is taken up again at the next start,
// resuming its partial file. An id leaves the record when its file is placed, when its
// job ends otherwise (failed, cancelled), or when its item has left the inbox.

#include "platform/settings.h"

#include <QSet>
#include <QString>

namespace fw {

class UnfinishedAutoDownloads {
public:
    explicit UnfinishedAutoDownloads(Settings& settings) : settings_(settings) {}

    QSet<QString> ids() const;
    void add(const QString& id);
    void remove(const QString& id);
    // Forgets every id that is not among these.
    void keepOnly(const QSet<QString>& current);

private:
    void store(const QSet<QString>& ids);
    Settings& settings_;
};

}  // namespace fw
