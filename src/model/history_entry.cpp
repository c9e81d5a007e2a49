// Placeholder bodies, replaced when the history record is built.
#include "model/history_entry.h"

namespace fw {

QJsonObject HistoryEntry::toJson() const { return {}; }
HistoryEntry HistoryEntry::fromJson(const QJsonObject&) { return {}; }
size_t qHash(const HistoryEntry& entry, size_t seed) noexcept { return ::qHash(entry.id, seed); }
QByteArray encodeHistory(const std::vector<HistoryEntry>&) { return "[]"; }
std::vector<HistoryEntry> decodeHistory(const QByteArray&) { return {}; }

}  // namespace fw
