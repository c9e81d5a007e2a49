#include "views/style/appearance_style.h"

#include "views/style/colors.h"

#include <QPainter>
#include <QStyleOption>
#include <QWidget>

#include <cmath>

namespace fw {

namespace {

bool isProminent(const QWidget* widget) { return widget && widget->property(kProminentButtonProperty).toBool(); }

bool hasSymbolAndTitle(const QStyleOption* option) {
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    return button && !button->icon.isNull() && !button->text.isEmpty() &&
           !(button->features & QStyleOptionButton::HasMenu);
}

// The box's edge in whole device pixels, the same number on every side: a one-pixel
// cosmetic pen along the logical edges lands on half pixels at 1.5×, and its sides come
// out one and two pixels thick.
void drawBoxEdge(QPainter* painter, const QRect& box, const QColor& color) {
    // The painter's device may be a redirection (a widget rendered into a picture), whose
    // own ratio is not the one drawn at: the device transform has it.
    const QTransform toDevice = painter->deviceTransform();
    const QRectF onDevice = toDevice.mapRect(QRectF(box));
    const qreal left = std::round(onDevice.left()), top = std::round(onDevice.top());
    const qreal right = std::round(onDevice.right()), bottom = std::round(onDevice.bottom());
    const qreal width = std::max<qreal>(1, std::round(toDevice.m11()));
    painter->save();
    painter->setWorldTransform(toDevice.inverted() * painter->worldTransform());
    painter->setRenderHint(QPainter::Antialiasing, false);
    const QRectF sides[] = {{left, top, right - left, width},
                            {left, bottom - width, right - left, width},
                            {left, top + width, width, bottom - top - 2 * width},
                            {right - width, top + width, width, bottom - top - 2 * width}};
    for (const QRectF& side : sides) painter->fillRect(side, color);
    painter->restore();
}

}  // namespace

AppearanceStyle::AppearanceStyle(QStyle* base, Look look) : QProxyStyle(base), look_(look) {}

void AppearanceStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget) const {
    if (look_ == Look::platform) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    if (element == PE_PanelButtonCommand && isProminent(widget)) {
        const bool pressed = option->state & (State_Sunken | State_On);
        const QColor fill = option->palette.color(QPalette::Button);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(pressed ? fill.darker(115) : fill);
        // Over the pixels Fusion's bevel covers, so that it lines up with the buttons beside it.
        painter->drawRoundedRect(QRectF(option->rect.adjusted(0, 1, -1, 0)), 3, 3);
        painter->restore();
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (element == PE_IndicatorCheckBox) {
        // The box's edge, two thirds of the way from the window to the text (the base
        // style's darkened window all but vanishes on a dark one).
        const QPalette& palette = option->palette;
        drawBoxEdge(painter, option->rect,
                    mixColors(palette.color(QPalette::WindowText), palette.color(QPalette::Window), 0.66));
    }
}

void AppearanceStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const {
    if (look_ == Look::platform || element != CE_PushButtonLabel || !hasSymbolAndTitle(option)) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // Symbol and title centred as one piece, kSymbolGap apart.
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    const bool enabled = button->state & State_Enabled;
    QIcon::Mode mode = enabled ? QIcon::Normal : QIcon::Disabled;
    if (mode == QIcon::Normal && (button->state & State_HasFocus)) mode = QIcon::Active;
    const QIcon::State on = (button->state & State_On) ? QIcon::On : QIcon::Off;
    const QPixmap pixmap = button->icon.pixmap(button->iconSize, painter->device()->devicePixelRatio(), mode, on);
    const QSize symbol = pixmap.deviceIndependentSize().toSize();

    int flags = Qt::AlignVCenter | Qt::TextShowMnemonic;
    if (!proxy()->styleHint(SH_UnderlineShortcut, button, widget)) flags |= Qt::TextHideMnemonic;
    QRect textRect = button->rect;
    const int textWidth = button->fontMetrics.boundingRect(textRect, flags, button->text).width();
    const int width = symbol.width() + kSymbolGap + textWidth;
    QRect symbolRect(QPoint(textRect.x() + (textRect.width() - width) / 2,
                            textRect.y() + (textRect.height() - symbol.height()) / 2),
                     symbol);
    symbolRect = visualRect(button->direction, textRect, symbolRect);
    // The title against the symbol's side of its room. The rectangles are laid out for the
    // direction already, so the alignment is absolute: a plain one would be mirrored a
    // second time by the painter of a right-to-left button, to the far edge.
    if (button->direction == Qt::RightToLeft) {
        flags |= Qt::AlignRight | Qt::AlignAbsolute;
        textRect.setRight(symbolRect.left() - kSymbolGap);
    } else {
        flags |= Qt::AlignLeft | Qt::AlignAbsolute;
        textRect.setLeft(symbolRect.right() + 1 + kSymbolGap);
    }
    painter->drawPixmap(symbolRect, pixmap);
    proxy()->drawItemText(painter, textRect, flags, button->palette, enabled, button->text, QPalette::ButtonText);
}

QSize AppearanceStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                        const QWidget* widget) const {
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    // QPushButton measures its symbol and title 4 apart. The room stays under either look:
    // widths measured once (a reserved title width, padded sides) then fit after a switch.
    if (type == CT_PushButton && hasSymbolAndTitle(option)) result.rwidth() += kSymbolGap - 4;
    return result;
}

}  // namespace fw
