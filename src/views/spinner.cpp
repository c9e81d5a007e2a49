/*
 * Draws a faint ring with a 100-degree arc turning over it. A repeating timer moves the angle on
 * and asks for a repaint, while painting only reads the angle.
 */
#include "views/spinner.h"

#include "views/style/view_style.h"

#include <QPainter>
#include <QTimer>

namespace fw {

Spinner::Spinner(int size, QWidget* parent) : QWidget(parent), size_(size) {
    setFixedSize(size, size);
    setAccessibleName(QStringLiteral("In progress"));
    timer_ = new QTimer(this);
    timer_->setInterval(50);
    // Twelve steps of 30 degrees, 50 ms apart, make one turn in about 600 ms.
    connect(timer_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 30) % 360;
        update();
    });
}

void Spinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    timer_->start();
}

void Spinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_->stop();
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal width = qMax(1.5, size_ / 8.0);
    const QRectF box = QRectF(rect()).adjusted(width, width, -width, -width);
    QPen track(primaryAt(palette(), 0.12), width);
    painter.setPen(track);
    painter.drawEllipse(box);
    QPen arc(secondaryColor(palette()), width, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(arc);
    // QPainter counts in sixteenths of a degree, counter-clockwise, so the negated angle turns the
    // arc clockwise.
    painter.drawArc(box, -angle_ * 16, 100 * 16);
}

}  // namespace fw
