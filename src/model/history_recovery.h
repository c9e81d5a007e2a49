#pragma once
// Reading a history file that may be damaged: a crash, a full disk or another program
// can leave it cut short, with blocks of NUL bytes, or with one entry of the wrong shape.

#include "model/history_entry.h"

#include <QByteArray>

#include <vector>

namespace fw {

// What a history file still holds: every entry that stands intact in it, in the file's
// order, and whether the file decoded whole (strict JSON, a list, every element an
// entry). Any other file is damaged, one that is sound JSON but no list included: its
// entries are found wherever they stand. Finding them costs about what reading a sound
// file of the same size costs, whatever the damage's shape. Each entry carries the owner token that deleting or extending its transfer
// needs, so damage loses only the entries it touched; it never joins two entries into
// one.
struct SalvagedHistory {
    std::vector<HistoryEntry> entries;
    bool whole = false;
};
SalvagedHistory salvageHistory(const QByteArray& json);

}  // namespace fw
