/*
 * Fills its own fixed one-pixel height at each paint and takes whatever width the layout gives it.
 */
#include "views/divider.h"

#include "views/style/view_style.h"

#include <QPainter>

namespace fw {

Divider::Divider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), primaryAt(palette(), 0.12));
}

}  // namespace fw
