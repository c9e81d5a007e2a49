#pragma once
// The menu of the tray icon's context (the launcher's menu on other desktops): send,
// receive, the devices tab while signed in, then the recent unexpired links to copy and
// "Quit Ferrywell". Built anew every time it opens, so it always shows the model as it is.

#include "model/history_entry.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <vector>

class QMenu;

namespace fw {

class AppModel;

// The entries offered as recent links: those of the history (newest first) whose expiry
// is not earlier than now, the first five of them.
std::vector<HistoryEntry> recentLinkEntries(const std::vector<HistoryEntry>& history, const QDateTime& now);
inline constexpr size_t kRecentLinkCount = 5;

// One row of the menu, as a table the tests read.
struct DockMenuItem {
    enum class Kind { sendFiles, receive, devices, separator, heading, copyLink, quit };
    Kind kind;
    QString title;
    QString url;  // copyLink only: what choosing the item copies
    bool enabled = true;
};

std::vector<DockMenuItem> dockMenuItems(const AppModel& model);

// What the menu's items do; the shell supplies quit.
struct DockMenuActions {
    std::function<void()> quit;
};

// Empties the menu and fills it from dockMenuItems, wiring each item to the model.
void fillDockMenu(QMenu& menu, AppModel& model, const DockMenuActions& actions);

}  // namespace fw
