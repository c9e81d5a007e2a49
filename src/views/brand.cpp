#include "views/brand.h"

namespace fw {

const QColor& brandGreen() {
    static const QColor color = QColor::fromRgb(30, 142, 62);
    return color;
}

const QColor& warningOrange() {
    static const QColor color = QColor::fromRgb(230, 126, 0);
    return color;
}

}  // namespace fw
