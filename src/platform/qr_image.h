#pragma once
// The QR code of a text (libqrencode, UTF-8 bytes, level M) as an image of size × size
// device-independent pixels at about twice that in real pixels.

#include <QImage>
#include <QString>

#include <optional>

namespace fw {

std::optional<QImage> qrImage(const QString& text, double size);

}  // namespace fw
