/*
 * Keeps a text and the QR image made from it, and paints that image on a rounded card. Whether
 * image_ is null decides everything else: the size hints, the fixed size and whether anything is
 * painted. The code's side length is set once, at construction.
 */
#include "views/qr_code_view.h"

#include "platform/qr_image.h"

#include <QPainter>
#include <QPainterPath>

namespace fw {

QRCodeView::QRCodeView(const QString& text, double size, QWidget* parent) : QWidget(parent), size_(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setText(text);
}

void QRCodeView::setText(const QString& text) {
    text_ = text;
    image_ = qrImage(text, size_).value_or(QImage());
    setAccessibleName(QStringLiteral("QR code for ") + text);
    // No code: an empty view that takes no space.
    const QSize whole = sizeHint();
    // The hint depends on image_, so the image must be replaced first. A size of 150 gives a 170 ×
    // 170 widget.
    setFixedSize(whole);
    updateGeometry();
    update();
}

QSize QRCodeView::sizeHint() const {
    if (image_.isNull()) return {0, 0};
    const int side = qRound(size_) + 2 * kMargin;
    return {side, side};
}

QSize QRCodeView::minimumSizeHint() const { return sizeHint(); }

void QRCodeView::paintEvent(QPaintEvent*) {
    if (image_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    // White in both appearances: scanners need the light quiet zone.
    painter.fillPath(card, Qt::white);
    // Without smoothing, the edges between dark and light modules stay sharp when the image is
    // scaled.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRectF(kMargin, kMargin, size_, size_), image_);
}

}  // namespace fw
