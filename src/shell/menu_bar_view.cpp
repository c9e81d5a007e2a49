/*
 * Toggles the panel by the widget's own visibility, so no separate flag can go stale.
 */
#include "shell/menu_bar_view.h"

#include "model/app_model.h"

namespace fw {

MenuBarView::MenuBarView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {}

MenuBarView::~MenuBarView() = default;

void MenuBarView::showNear(const QRect&) { show(); }

void MenuBarView::toggleAt(const QRect& trayGeometry) {
    // True even when other windows cover the panel, so that call hides it.
    if (isVisible()) {
        hide();
        return;
    }
    showNear(trayGeometry);
}

}  // namespace fw
