/*
 * Ties the screen widget to the model by reference, not owning it.
 */
#include "screens/receive_view.h"

#include "model/app_model.h"

namespace fw {

ReceiveView::ReceiveView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {}

ReceiveView::~ReceiveView() = default;

}  // namespace fw
