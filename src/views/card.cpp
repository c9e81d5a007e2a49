#include "views/card.h"

#include "views/style/view_style.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace fw {

Card::Card(QWidget* parent) : QFrame(parent) {
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    frame->setSpacing(0);
    layout_ = new QVBoxLayout;
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(kSpacing);
    frame->addLayout(layout_);
    // Content stays at the top of a taller card. A trailing stretch rather than a top
    // alignment: an aligned layout is sized by its width-independent hint, which squeezes
    // content whose height depends on its width (a wrapped name).
    frame->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void Card::addWidget(QWidget* widget) { layout_->addWidget(widget, 0, Qt::AlignLeft | Qt::AlignTop); }

void Card::addLayout(QLayout* layout) { layout_->addLayout(layout); }

void Card::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The border is stroked inside the edge: inset by half the line width.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(shape, kRadius, kRadius);
    painter.fillPath(path, primaryAt(palette(), 0.04));
    painter.setPen(QPen(primaryAt(palette(), 0.08), 1.0));
    painter.drawPath(path);
}

}  // namespace fw
