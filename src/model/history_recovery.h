#pragma once
// Reading a history file that may be damaged: a crash, a full disk or another program
// can leave it cut short, with blocks of NUL bytes, or with one entry of the wrong shape.

#include "model/history_entry.h"

#include <QByteArray>

#include <vector>

namespace fw {

// What a history file still holds: every entry that stands intact in it, in the file's
// order, and whether the file decoded whole (strict JSON, a list, every element an
// entry). Any other file is damaged, one that is sound JSON but no list of entries
// included: its entries are found wherever they stand, at any depth and inside any
// shape, and an entry found whole is not searched for entries inside it. Finding them
// costs about what reading a sound file of the same size costs, whatever the damage's
// shape. Each entry carries the owner token that deleting or extending its transfer
// needs, so damage loses only the entries it touched. The keys of two whole entries in one
// object (the brackets between them lost) read as no entry, as an object that holds a
// key twice is none; but when the span lost runs from inside one entry to inside the
// next, what is left of both can hold each key once, and then it reads as one entry:
// the first keys of one transfer with the last keys of the other.
struct SalvagedHistory {
    std::vector<HistoryEntry> entries;
    bool whole = false;
};
SalvagedHistory salvageHistory(const QByteArray& json);

}  // namespace fw
