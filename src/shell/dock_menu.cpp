/*
 * Turns the model's state into a table of rows and then into actions on a menu. Each action keeps
 * its own copy of the link it needs, so later changes in the history show only after another fill.
 * Choosing an item calls into the model, apart from quitting, which runs the callback handed in.
 */
#include "shell/dock_menu.h"

#include "model/app_model.h"
#include "views/formatters.h"

#include <QAction>
#include <QMenu>

namespace fw {

std::vector<HistoryEntry> recentLinkEntries(const std::vector<HistoryEntry>& history, const QDateTime& now) {
    // Entries keep their expiry in milliseconds, so both sides are compared in seconds: with now
    // at 5.001, an expiry of 5000 is 5.0 and is skipped.
    const double nowSeconds = static_cast<double>(now.toMSecsSinceEpoch()) / 1000.0;
    std::vector<HistoryEntry> recent;
    for (const HistoryEntry& entry : history) {
        // Counts accepted entries, so expired ones take no place among the five; the history's
        // order is kept.
        if (recent.size() == kRecentLinkCount) break;
        // An entry that expires exactly now is still offered.
        if (entry.expiresAt / 1000.0 < nowSeconds) continue;
        recent.push_back(entry);
    }
    return recent;
}

std::vector<DockMenuItem> dockMenuItems(const AppModel& model) {
    using Kind = DockMenuItem::Kind;
    std::vector<DockMenuItem> items;
    items.push_back({Kind::sendFiles, QStringLiteral("Send Files…"), {}, true});
    items.push_back({Kind::receive, QStringLiteral("Receive…"), {}, true});
    if (model.isSignedIn()) items.push_back({Kind::devices, QStringLiteral("My Devices"), {}, true});
    // A platform without a clock falls back to the system time.
    const QDateTime now = model.platform().clock ? model.platform().clock->now() : QDateTime::currentDateTimeUtc();
    const std::vector<HistoryEntry> recent = recentLinkEntries(model.history(), now);
    if (!recent.empty()) {
        items.push_back({Kind::separator, {}, {}, true});
        items.push_back({Kind::heading, QStringLiteral("Copy Link"), {}, false});
        for (const HistoryEntry& entry : recent)
            items.push_back({Kind::copyLink, entry.name + QStringLiteral(" · ") + groupedCode(entry.code), entry.url, true});
    }
    // Linux has no application menu that always stays reachable: quitting lives here too.
    items.push_back({Kind::separator, {}, {}, true});
    items.push_back({Kind::quit, QStringLiteral("Quit Ferrywell"), {}, true});
    return items;
}

void fillDockMenu(QMenu& menu, AppModel& model, const DockMenuActions& actions) {
    using Kind = DockMenuItem::Kind;
    // Clearing also deletes the actions the menu owns, so plain pointers kept from an earlier fill
    // must not be used afterwards.
    menu.clear();
    for (const DockMenuItem& item : dockMenuItems(model)) {
        if (item.kind == Kind::separator) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(item.title);
        action->setEnabled(item.enabled);
        AppModel* target = &model;
        switch (item.kind) {
        case Kind::sendFiles:
            // Qt drops these connections if the model is destroyed first. The window is asked for
            // before the file choice, whose dialog can then sit over it.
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
            const QString url = item.url;
            QObject::connect(action, &QAction::triggered, &model, [target, url] {
                if (target->platform().clipboard) target->platform().clipboard->copyText(url);
            });
            break;
        }
        case Kind::quit:
            // An empty callback would throw when called, so the item is left unconnected and
            // choosing it does nothing.
            if (actions.quit) QObject::connect(action, &QAction::triggered, &model, actions.quit);
            break;
        case Kind::heading:
        case Kind::separator:
            break;
        }
    }
}

}  // namespace fw
