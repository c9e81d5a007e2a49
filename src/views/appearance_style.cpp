#include "views/appearance_style.h"

#include "views/readable_shade.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCommonStyle>
#include <QFocusFrame>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOption>
#include <QToolButton>
#include <QWidget>

#include <cmath>

namespace fw {

QColor mixColors(const QColor& a, const QColor& b, double amountOfA) {
    return QColor::fromRgbF(static_cast<float>(a.redF() * amountOfA + b.redF() * (1 - amountOfA)),
                            static_cast<float>(a.greenF() * amountOfA + b.greenF() * (1 - amountOfA)),
                            static_cast<float>(a.blueF() * amountOfA + b.blueF() * (1 - amountOfA)));
}

namespace {

bool isProminent(const QWidget* widget) { return widget && widget->property(kProminentButtonProperty).toBool(); }

bool hasSymbolAndTitle(const QStyleOption* option) {
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    return button && !button->icon.isNull() && !button->text.isEmpty() &&
           !(button->features & QStyleOptionButton::HasMenu);
}

// The style of the focus ring alone: QFocusFrame takes its margins, its mask and its
// picture from the style it is drawn with.
class FocusRingStyle : public QCommonStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_FocusFrameHMargin || metric == PM_FocusFrameVMargin) return kFocusRingGap + kFocusRingWidth;
        return QCommonStyle::pixelMetric(metric, option, widget);
    }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* answer) const override {
        // Above the control and its neighbours, in the nearest scrolled view or window, so
        // that a card's tight margin does not cut it.
        if (hint == SH_FocusFrame_AboveWidget) return 1;
        if (hint == SH_FocusFrame_Mask) {
            // Only the band outside the control: the control itself stays as it is drawn.
            if (auto* mask = qstyleoption_cast<QStyleHintReturnMask*>(answer); mask && option) {
                const int margin = kFocusRingGap + kFocusRingWidth;
                mask->region = QRegion(option->rect) - QRegion(option->rect.adjusted(margin, margin, -margin, -margin));
            }
            return 1;
        }
        return QCommonStyle::styleHint(hint, option, widget, answer);
    }
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element != CE_FocusFrame) {
            QCommonStyle::drawControl(element, option, painter, widget);
            return;
        }
        // The pen's middle half its width inside the edge: the straight parts cover whole
        // pixels.
        const double half = kFocusRingWidth / 2.0;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(focusRingColor(option->palette), kFocusRingWidth));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(option->rect).adjusted(half, half, -half, -half), 5, 5);
        painter->restore();
    }
};

class FocusRings : public QObject {
public:
    static constexpr const char* kName = "fwFocusRings";

    explicit FocusRings(QApplication* application) : QObject(application) {
        setObjectName(QString::fromLatin1(kName));
        connect(application, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
        follow(QApplication::focusWidget());
    }
    ~FocusRings() override { delete frame_; }

    // After a change of style, which may draw the focus itself or not.
    void followFocus() { follow(QApplication::focusWidget()); }

private:
    // Lists show the focus on their current row, and menus and popup lists on their
    // highlighted item.
    static bool wantsRing(const QWidget* widget) {
        return widget && !widget->isWindow() && !qobject_cast<const QAbstractItemView*>(widget) &&
               widget->window()->windowType() != Qt::Popup && !widget->property(kDrawsOwnFocusProperty).toBool() &&
               !platformShowsFocusOf(widget);
    }
    // Under the platform's look, its style's own focus drawing, where it has one, is the
    // only one: a ring beside it would be a second.
    static bool platformShowsFocusOf(const QWidget* widget) {
        const auto* ours = qobject_cast<const AppearanceStyle*>(widget->style());
        return ours && ours->look() == AppearanceStyle::Look::platform && styleShowsFocusOf(ours->baseStyle(), widget);
    }
    void follow(QWidget* now) {
        if (!wantsRing(now)) {
            if (frame_) frame_->setWidget(nullptr);
            return;
        }
        // The frame goes with the window it was last shown in; a new one follows.
        if (!frame_) {
            frame_ = new QFocusFrame;
            frame_->setStyle(&style_);
        }
        frame_->setWidget(now);
    }

    FocusRingStyle style_;
    QPointer<QFocusFrame> frame_;
};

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

QColor focusRingColor(const QPalette& palette) {
    return readableOn(palette.color(QPalette::Active, QPalette::Highlight), palette, kSymbolContrast);
}

bool styleShowsFocusOf(const QStyle* style, const QWidget* widget) {
    if (!style || !widget) return false;
    const QRect rect(QPoint(0, 0), widget->size().expandedTo(QSize(16, 16)));
    const auto picture = [&](bool focused) {
        const auto focus = [focused, &rect](QStyleOption& option) {
            option.rect = rect;
            option.state &= ~(QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange);
            if (focused) option.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
        };
        QImage image(rect.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget);
            button && (qobject_cast<const QCheckBox*>(widget) || qobject_cast<const QRadioButton*>(widget))) {
            QStyleOptionButton option;
            option.initFrom(widget);
            option.text = button->text();
            focus(option);
            style->drawControl(qobject_cast<const QCheckBox*>(widget) ? QStyle::CE_CheckBox : QStyle::CE_RadioButton,
                               &option, &painter, widget);
        } else if (const auto* push = qobject_cast<const QPushButton*>(widget)) {
            QStyleOptionButton option;
            option.initFrom(widget);
            option.text = push->text();
            if (push->isFlat()) option.features |= QStyleOptionButton::Flat;
            focus(option);
            style->drawControl(QStyle::CE_PushButton, &option, &painter, widget);
        } else if (const auto* tool = qobject_cast<const QToolButton*>(widget)) {
            QStyleOptionToolButton option;
            option.initFrom(widget);
            option.subControls = QStyle::SC_ToolButton;
            option.text = tool->text();
            option.toolButtonStyle = tool->toolButtonStyle();
            if (tool->autoRaise()) option.state |= QStyle::State_AutoRaise;
            focus(option);
            style->drawComplexControl(QStyle::CC_ToolButton, &option, &painter, widget);
        } else if (qobject_cast<const QLineEdit*>(widget)) {
            QStyleOptionFrame option;
            option.initFrom(widget);
            focus(option);
            option.lineWidth = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, widget);
            style->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, widget);
        } else if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
            QStyleOptionComboBox option;
            option.initFrom(widget);
            option.editable = combo->isEditable();
            option.currentText = combo->currentText();
            focus(option);
            style->drawComplexControl(QStyle::CC_ComboBox, &option, &painter, widget);
        } else {
            return QImage();
        }
        return image;
    };
    const QImage focused = picture(true);
    return !focused.isNull() && focused != picture(false);
}

AppearanceStyle::AppearanceStyle(QStyle* base, Look look) : QProxyStyle(base), look_(look) {}

int AppearanceStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                               QStyleHintReturn* returnData) const {
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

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

void showFocusRings() {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application) return;
    if (auto* rings = static_cast<FocusRings*>(
            application->findChild<QObject*>(QString::fromLatin1(FocusRings::kName), Qt::FindDirectChildrenOnly))) {
        rings->followFocus();
        return;
    }
    new FocusRings(application);
}

}  // namespace fw
