#include "screens/settings_view.h"

#include "model/app_model.h"

namespace fw {

SettingsView::SettingsView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {}

SettingsView::~SettingsView() = default;

}  // namespace fw
