#pragma once
// The automatic downloads of inbox items that started and have not ended yet, kept in
// the settings: one cut short by a quit or a crash is taken up again at the next start,
// resuming its partial file, or from the first byte when that file is gone (a cleaned
// cache, another temporary folder). An id leaves the record when its job ends (placed,
// failed, cancelled) or when its item has left the inbox.
//
// Whether a remembered download's file was placed is recorded apart, by the worker that
// placed it, as soon as the file has its name in the download folder and that name is
// synced to the disk, before anything slow (removing the partial file that a copy to
// another volume leaves, unzipping): the mark never waits in the main thread's queue,
// which a quit drops, so it is on disk before the application exits whichever way it
// exits (a quit, SIGTERM at logout). This is what the download job relies on: a file is
// fetched a second time only when the process is killed in the instant between the name
// and the mark (the folder's sync and one settings write, whatever the file's size); a
// kill anywhere else either leaves the partial file whole and unmarked (the next start
// places it without fetching it) or the mark written (the next start fetches nothing and
// removes a partial file left behind). A download that arrived whole but could not be
// placed stays remembered, so the next start places it. Nothing is read from the partial
// file's absence. A record stored without that second list means that nothing of it was
// placed.
//
// Every operation reads and writes the record as one step under one process-wide lock,
// whichever thread and whichever Settings object on the same file it goes through.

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

    // markPlaced from any thread, through a Settings of its own on settingsFile (the
    // fileName() of the application's settings); written through to the disk when it
    // returns.
    static void markPlacedIn(const QString& settingsFile, const QString& id);

private:
    QSet<QString> unlockedIds() const;
    QSet<QString> read(const char* key) const;
    void store(const char* key, const QSet<QString>& ids);
    // Callers pass the marks of remembered ids only: a mark never outlives its id.
    void storePlaced(const QSet<QString>& placed);
    Settings& settings_;
};

}  // namespace fw
