#include "platform/qr_image.h"

#include <QPainter>

#include <qrencode.h>

#include <cmath>
#include <memory>

namespace fw {

namespace {

// The quiet zone the QR standard asks for around the symbol; libqrencode's width has none.
constexpr int quietZone = 4;

struct QRcodeFree {
    void operator()(QRcode* code) const { QRcode_free(code); }
};

}  // namespace

std::optional<QImage> qrImage(const QString& text, double size) {
    if (!std::isfinite(size) || size <= 0) return std::nullopt;
    const QByteArray bytes = text.toUtf8();
    // Byte mode over the UTF-8 bytes, the smallest version that holds them.
    std::unique_ptr<QRcode, QRcodeFree> code(
        QRcode_encodeData(static_cast<int>(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()), 0,
                          QR_ECLEVEL_M));
    if (!code || code->width <= 0) return std::nullopt;

    const int modules = code->width;
    const int width = modules + 2 * quietZone;
    const int scale = std::max(1, static_cast<int>(std::floor(2.0 * size / width)));
    const int pixels = width * scale;

    QImage image(pixels, pixels, QImage::Format_Grayscale8);
    if (image.isNull()) return std::nullopt;
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < modules; ++y)
        for (int x = 0; x < modules; ++x)
            if (code->data[y * modules + x] & 1)
                painter.fillRect((x + quietZone) * scale, (y + quietZone) * scale, scale, scale, Qt::black);
    painter.end();
    // Shown at size × size device-independent pixels, whatever the real pixel count.
    image.setDevicePixelRatio(pixels / size);
    return image;
}

}  // namespace fw
