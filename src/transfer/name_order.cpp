#include "transfer/send_plan.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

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
    const QCollator collator = displayNameCollator();
    std::stable_sort(items.begin(), items.end(), [&](const SendItem& a, const SendItem& b) {
        const int order = collator.compare(a.name, b.name);
        // Names equal to the collator ("a" and "A") still get one fixed order.
        return order != 0 ? order < 0 : a.name < b.name;
    });
}

}  // namespace fw
