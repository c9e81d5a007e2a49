/*
 * Ties each tab to a fixed lowercase string; the reverse lookup compares with rawValue's own
 * results, so "send" matches, "Send" or an unknown string gives nullopt.
 */
#include "model/app_state.h"

namespace fw {

QString rawValue(AppTab tab) {
    switch (tab) {
    case AppTab::send: return QStringLiteral("send");
    case AppTab::receive: return QStringLiteral("receive");
    case AppTab::devices: return QStringLiteral("devices");
    case AppTab::history: return QStringLiteral("history");
    }
    return {};
}

std::optional<AppTab> appTabFromRawValue(const QString& raw) {
    for (AppTab tab : kAllTabs)
        if (rawValue(tab) == raw) return tab;
    return std::nullopt;
}

}  // namespace fw
