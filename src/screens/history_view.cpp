/*
 * Stores the model reference and adds no content to the widget.
 */
#include "screens/history_view.h"

#include "model/app_model.h"

namespace fw {

HistoryView::HistoryView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {}

HistoryView::~HistoryView() = default;

}  // namespace fw
