#include "transfer/send_plan.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <utility>
#include <vector>

namespace fw {

namespace {

QCollator displayNameCollator() {
    QLocale locale;
    // The C locale states no preference and makes QCollator compare code points, which
    // would put "file10" before "file9"; English collation keeps the file-manager order.
    if (locale.language() == QLocale::C) locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

}  // namespace

void sortByDisplayName(std::vector<SendItem>& items) {
    // A collator is not shared between threads; each sort makes its own.
    // One sort key per name instead of a full collation per comparison: a folder of tens
    // of thousands of files otherwise spends its planning time comparing names.
    const QCollator collator = displayNameCollator();
    std::vector<std::pair<QCollatorSortKey, size_t>> keys;
    keys.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) keys.emplace_back(collator.sortKey(items[i].name), i);
    std::stable_sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        const int order = a.first.compare(b.first);
        // Names equal to the collator ("a" and "A") still get one fixed order.
        return order != 0 ? order < 0 : items[a.second].name < items[b.second].name;
    });
    std::vector<SendItem> sorted;
    sorted.reserve(items.size());
    for (const auto& [key, index] : keys) sorted.push_back(std::move(items[index]));
    items = std::move(sorted);
}

}  // namespace fw
