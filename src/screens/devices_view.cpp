/*
 * Builds a bare widget that just keeps a reference to the model.
 */
#include "screens/devices_view.h"

#include "model/app_model.h"

namespace fw {

DevicesView::DevicesView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {}

DevicesView::~DevicesView() = default;

}  // namespace fw
