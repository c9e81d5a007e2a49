#include "screens/settings_view.h"

#include "model/app_model.h"
#include "screens/about_settings.h"
#include "screens/account_settings.h"
#include "screens/general_settings.h"
#include "views/icons.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace fw {

SettingsView::SettingsView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(20, 20, 20, 20);
    tabs_ = new QTabWidget(this);
    general_ = new GeneralSettings(model_, tabs_);
    account_ = new AccountSettings(model_, tabs_);
    about_ = new AboutSettings(model_, tabs_);
    tabs_->addTab(general_, secondarySymbolIcon("gearshape"), "General");
    tabs_->addTab(account_, secondarySymbolIcon("person.crop.circle"), "Account");
    tabs_->addTab(about_, secondarySymbolIcon("info.circle"), "About");
    // The tabs have a fixed width and the height of their content, with 20 around them.
    tabs_->setFixedWidth(kWidth);
    root->addWidget(tabs_);
    root->setSizeConstraint(QLayout::SetFixedSize);
}

SettingsView::~SettingsView() = default;

}  // namespace fw
