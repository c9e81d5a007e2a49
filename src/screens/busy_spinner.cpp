/*
 * Draws a faint ring with a brighter arc over it, and a timer that runs only between show and hide
 * advances the arc's angle and asks for a repaint.
 */
#include "screens/busy_spinner.h"

#include "views/view_style.h"

#include <QPainter>
#include <QTimer>

namespace fw {

BusySpinner::BusySpinner(int size, QWidget* parent) : QWidget(parent), size_(size), timer_(new QTimer(this)) {
    setFixedSize(size, size);
    timer_->setInterval(80);
    connect(timer_, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees at 80 ms make a turn of about a second.
        angle_ = (angle_ + 30) % 360;
        update();
    });
}

void BusySpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Size 16 gives a pen of 2; size 8 would give 1 and is raised to 1.5.
    const qreal pen = std::max(1.5, size_ / 8.0);
    const QRectF box = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    QColor track = secondaryColor(palette());
    track.setAlphaF(0.25);
    painter.setPen(QPen(track, pen));
    painter.drawEllipse(box);
    painter.setPen(QPen(secondaryColor(palette()), pen, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, counter-clockwise; the negated start turns the 100
    // degree arc clockwise.
    painter.drawArc(box, -angle_ * 16, 100 * 16);
}

void BusySpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    timer_->start();
}

void BusySpinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_->stop();
}

}  // namespace fw
