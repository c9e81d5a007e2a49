#include "shell/menu_bar_label.h"

#include "model/app_model.h"
#include "platform/settings.h"
#include "shell/dock_menu.h"
#include "views/icons.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace fw {

MenuBarLabel::MenuBarLabel(AppModel& model, Actions actions, QObject* parent)
    : QObject(parent), model_(model), actions_(std::move(actions)) {
    connect(&model_.settings(), &Settings::changed, this, [this](const QString& key) {
        if (key == QLatin1String(keys::showMenuBarExtra)) follow();
    });
    connect(&model_, &AppModel::jobsChanged, this, [this] {
        watchJobs();
        refreshSymbol();
    });
    watchJobs();
    follow();
}

MenuBarLabel::~MenuBarLabel() { delete menu_; }

QString MenuBarLabel::symbolFor(const AppModel& model) {
    return model.activeJobs().empty() ? QStringLiteral("paperplane.fill") : QStringLiteral("arrow.up.circle.fill");
}

bool MenuBarLabel::wanted() const { return model_.settings().boolValue(QLatin1String(keys::showMenuBarExtra)); }

bool MenuBarLabel::isShown() const {
    // Stock GNOME has no tray without an extension: the icon is wanted but nowhere to be seen.
    return tray_ && tray_->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

void MenuBarLabel::follow() {
    if (!wanted()) {
        if (tray_) tray_->hide();
        return;
    }
    if (!tray_) {
        tray_ = new QSystemTrayIcon(this);
        tray_->setToolTip(QStringLiteral("Ferrywell"));
        menu_ = new QMenu();
        // The menu is made afresh each time it opens, so it shows the model as it is.
        connect(menu_, &QMenu::aboutToShow, this, [this] {
            fillDockMenu(*menu_, model_, DockMenuActions{actions_.quit});
        });
        fillDockMenu(*menu_, model_, DockMenuActions{actions_.quit});
        tray_->setContextMenu(menu_);
        connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason != QSystemTrayIcon::Trigger) return;
            if (actions_.togglePanel) actions_.togglePanel(tray_->geometry());
        });
        symbol_.clear();
        refreshSymbol();
    }
    tray_->show();
    // Appearing hands the model the way to open the main window.
    if (actions_.openWindow) model_.setOpenWindowAction(actions_.openWindow);
}

void MenuBarLabel::watchJobs() {
    for (const SendJobPtr& job : model_.jobs())
        connect(job.get(), &SendJob::changed, this, &MenuBarLabel::refreshSymbol, Qt::UniqueConnection);
}

void MenuBarLabel::refreshSymbol() {
    const QString symbol = symbolFor(model_);
    if (symbol == symbol_ && tray_ && !tray_->icon().isNull()) return;
    symbol_ = symbol;
    if (!tray_) return;
    // No tint: a theme icon travels by name, and the tray draws it in the panel's colours.
    tray_->setIcon(symbolIcon(symbol_));
}

}  // namespace fw
