/*
 * Builds the tray menu in two steps: trayMenuItems() lists the rows as plain data from the model,
 * and fillTrayMenu() turns them into actions. recentLinkEntries() picks the links for both the
 * rows and nextRecentLinkExpiry(), so the expiry found belongs to a link on offer. Callers must
 * pass the same TrayMenuIds at each refill for a link to keep its id.
 */
#include "shell/tray/tray_menu.h"

#include "model/app_model.h"
#include "model/link_expiry.h"
#include "platform/tray/dbus_menu_exporter.h"
#include "text/isolated_text.h"
#include "text/text_cut.h"
#include "transfer/file_names.h"
#include "views/formatters.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>

#include <cmath>

namespace fw {

namespace {

// Qt reads a single ampersand as a mnemonic mark, so "R&D" goes in as "R&&D" and shows as "R&D".
QString qtMenuText(QString title) { return title.replace(u'&', QLatin1String("&&")); }

}  // namespace

std::vector<HistoryEntry> recentLinkEntries(const std::vector<HistoryEntry>& history, const QDateTime& now) {
    std::vector<HistoryEntry> recent;
    for (const HistoryEntry& entry : history) {
        // The limit counts entries kept, not entries looked at: seven entries of which the first
        // two have expired still give five.
        if (recent.size() == kRecentLinkCount) break;
        // As History reads it: one that expires exactly now is still offered.
        if (!LinkExpiry(entry.expiresAt).hasPassed(now)) recent.push_back(entry);
    }
    return recent;
}

std::optional<QDateTime> nextRecentLinkExpiry(const std::vector<HistoryEntry>& history, const QDateTime& now) {
    // Rounding down and adding one gives the next whole millisecond: expiries of 1000 and 1000.7
    // both give 1001. Entries past the first five play no part, as they are not on offer yet.
    std::optional<QDateTime> earliest;
    // Gone one millisecond after its expiry; an expiry that names no date starts no wait.
    for (const HistoryEntry& entry : recentLinkEntries(history, now))
        if (const std::optional<QDateTime> gone = momentOf(std::floor(entry.expiresAt) + 1))
            if (!earliest || *gone < *earliest) earliest = gone;
    return earliest;
}

QString recentLinkTitle(const HistoryEntry& entry) {
    // Isolated: the name's own direction stays inside, and the code after it keeps its
    // place whatever the name's script. GTK's menus take a line's direction from its first
    // strong character, isolates or not: the mark of the interface's direction first
    // keeps the line in that direction there too.
    const QString name = shortenedInTheMiddle(displayedName(entry.name), kRecentLinkNameLength);
    // The name is already shortened when it is isolated, so the cut cannot remove one of the
    // isolating marks.
    return inDirection(QGuiApplication::layoutDirection(),
                       isolated(name) + QStringLiteral(" · ") + groupedCode(displayedName(entry.code)));
}

int TrayMenuIds::forEntry(const QString& entryId) {
    // An id already given is found again and next_ stays put: the first entry gets 100, the second
    // 101, and the first asked again still 100. Entries are not erased, so a link that leaves the
    // menu and returns has its old id.
    const auto [it, added] = entries_.try_emplace(entryId, next_);
    if (added) ++next_;
    return it->second;
}

std::vector<TrayMenuItem> trayMenuItems(const AppModel& model, TrayMenuIds& ids) {
    using Kind = TrayMenuItem::Kind;
    std::vector<TrayMenuItem> items;
    items.push_back({Kind::sendFiles, TrayMenuIds::sendFiles, QStringLiteral("Send Files…"), {}, true});
    items.push_back({Kind::receive, TrayMenuIds::receive, QStringLiteral("Receive…"), {}, true});
    if (model.isSignedIn())
        items.push_back({Kind::devices, TrayMenuIds::devices, QStringLiteral("My Devices"), {}, true});
    const QDateTime now = model.platform().clock ? model.platform().clock->now() : QDateTime::currentDateTimeUtc();
    const std::vector<HistoryEntry> recent = recentLinkEntries(model.history(), now);
    // The separator and heading come only with links under them; the heading is disabled because
    // it is a label, not a choice.
    if (!recent.empty()) {
        items.push_back({Kind::separator, TrayMenuIds::linksSeparator, {}, {}, true});
        items.push_back({Kind::heading, TrayMenuIds::heading, QStringLiteral("Copy Link"), {}, false});
        for (const HistoryEntry& entry : recent)
            items.push_back({Kind::copyLink, ids.forEntry(entry.id), recentLinkTitle(entry), entry.url, true});
    }
    // Linux has no application menu that always stays reachable: quitting lives here too.
    items.push_back({Kind::separator, TrayMenuIds::quitSeparator, {}, {}, true});
    items.push_back({Kind::quit, TrayMenuIds::quit, QStringLiteral("Quit Ferrywell"), {}, true});
    return items;
}

void fillTrayMenu(QMenu& menu, AppModel& model, TrayMenuIds& ids, const TrayMenuActions& actions) {
    using Kind = TrayMenuItem::Kind;
    menu.clear();
    for (const TrayMenuItem& item : trayMenuItems(model, ids)) {
        QAction* action = item.kind == Kind::separator ? menu.addSeparator() : menu.addAction(qtMenuText(item.title));
        // Set before separators are skipped, since they carry ids too.
        DBusMenuExporter::setItemId(action, item.id);
        if (item.kind == Kind::separator) continue;
        action->setEnabled(item.enabled);
        // The model is also the context object of each connection, so an action left in the menu
        // after the model is gone calls nothing.
        AppModel* target = &model;
        switch (item.kind) {
        case Kind::sendFiles:
            QObject::connect(action, &QAction::triggered, &model, [target] {
                target->showMainWindow(AppTab::send);
                target->chooseFiles(std::nullopt);
            });
            break;
        case Kind::receive:
            QObject::connect(action, &QAction::triggered, &model, [target] { target->showMainWindow(AppTab::receive); });
            break;
        case Kind::devices:
            QObject::connect(action, &QAction::triggered, &model, [target] { target->showMainWindow(AppTab::devices); });
            break;
        case Kind::copyLink: {
            action->setData(item.url);
            // Copied for the lambda, because the item list is gone once the loop ends.
            const QString url = item.url;
            QObject::connect(action, &QAction::triggered, &model, [target, url] {
                if (target->platform().clipboard) target->platform().clipboard->copyText(url);
            });
            break;
        }
        case Kind::quit:
            // Without a quit function the row stays in the menu but is not connected; calling an
            // empty std::function would throw.
            if (actions.quit) QObject::connect(action, &QAction::triggered, &model, actions.quit);
            break;
        case Kind::heading:
        case Kind::separator:
            break;
        }
    }
}

}  // namespace fw
