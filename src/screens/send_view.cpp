/*
 * Stores the model by reference, so the model must outlive the view.
 */
#include "screens/send_view.h"

#include "model/app_model.h"

namespace fw {

SendView::SendView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {}

SendView::~SendView() = default;

}  // namespace fw
