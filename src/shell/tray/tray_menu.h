#pragma once
// What the tray icon's right-click menu holds, and what its items do.
//
// The menu of the tray icon's context (the launcher's menu on other desktops): send,
// receive, the devices tab while signed in, then the recent unexpired links to copy and
// "Quit Ferrywell". Built anew every time it opens or its content changes, so it always
// shows the model as it is.
//
// A panel may hold the menu open while it changes (a send finishes, a link expires, the
// user signs in or out): every item keeps one id for what it stands for, so that a click
// on an item drawn before the change acts on that item or on nothing, never on another.

#include "model/history_entry.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QMenu;

namespace fw {

class AppModel;

// The entries offered as recent links: those of the history (newest first) whose expiry
// is not earlier than now, the first five of them.
std::vector<HistoryEntry> recentLinkEntries(const std::vector<HistoryEntry>& history, const QDateTime& now);
inline constexpr size_t kRecentLinkCount = 5;

// When the recent links next change by time alone: just after the earliest expiry among
// those offered now. None when none is offered.
std::optional<QDateTime> nextRecentLinkExpiry(const std::vector<HistoryEntry>& history, const QDateTime& now);

// A recent link's title: the name as every view shows it, cut in its middle beyond
// kRecentLinkNameLength characters so that a long name cannot stretch the menu, kept in
// its own direction inside a left-to-right line (a right-to-left name leaves the code at
// the end), then " · " and the grouped code. Plain text: no mnemonic marks.
QString recentLinkTitle(const HistoryEntry& entry);
inline constexpr int kRecentLinkNameLength = 40;

// The ids of the menu's items during one run: fixed ones for the fixed items; a history
// entry's link gets one when first shown and keeps it, and no id is ever given to another.
class TrayMenuIds {
public:
    enum Fixed : int { sendFiles = 1, receive, devices, linksSeparator, heading, quitSeparator, quit };
    int forEntry(const QString& entryId);

private:
    static constexpr int kFirstEntryId = 100;
    std::map<QString, int> entries_;
    int next_ = kFirstEntryId;
};

// One row of the menu, as a table the tests read.
struct TrayMenuItem {
    enum class Kind { sendFiles, receive, devices, separator, heading, copyLink, quit };
    Kind kind;
    int id;
    QString title;  // plain text, as shown
    QString url;    // copyLink only: what choosing the item copies
    bool enabled = true;
};

std::vector<TrayMenuItem> trayMenuItems(const AppModel& model, TrayMenuIds& ids);

// What the menu's items do; the shell supplies quit.
struct TrayMenuActions {
    std::function<void()> quit;
};

// Empties the menu and fills it from trayMenuItems, wiring each item to the model. Each
// action carries its item's id for the exported menu.
void fillTrayMenu(QMenu& menu, AppModel& model, TrayMenuIds& ids, const TrayMenuActions& actions);

}  // namespace fw
