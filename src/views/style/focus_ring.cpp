#include "views/style/focus_ring.h"

#include "views/style/appearance_style.h"
#include "views/style/colors.h"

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

namespace fw {

QColor focusRingColor(const QPalette& palette) {
    return readableOn(palette.color(QPalette::Active, QPalette::Highlight), palette, kSymbolContrast);
}

void paintFocusRing(QPainter* painter, const QRectF& outer, const QPalette& palette, double radius) {
    // The pen's middle half its width inside the edge: the straight parts cover whole
    // pixels.
    const double half = kFocusRingWidth / 2.0;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(focusRingColor(palette), kFocusRingWidth));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(outer.adjusted(half, half, -half, -half), radius, radius);
    painter->restore();
}

namespace {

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
        paintFocusRing(painter, QRectF(option->rect), option->palette);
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

    // After a change of style, which may draw the focus itself or not. Put anew: a frame
    // kept on the same control keeps the picture and place it had under the earlier style.
    void followFocus() {
        if (frame_) frame_->setWidget(nullptr);
        follow(QApplication::focusWidget());
    }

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

}  // namespace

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
    if (focused.isNull()) return false;
    // Plainly: a line round (nearly) the whole control that stands out 3:1 from what it
    // covers. A style's thin highlight outline on a face of a like shade (the brand fill)
    // changes pixels without being seen.
    const QImage unfocused = picture(false);
    const QColor window = widget->palette().color(QPalette::Window);
    const auto seen = [&window](QRgb premultiplied) {
        const QRgb pixel = qUnpremultiply(premultiplied);
        return mixColors(QColor(qRed(pixel), qGreen(pixel), qBlue(pixel)), window, qAlpha(pixel) / 255.0);
    };
    const int enough = (2 * (rect.width() + rect.height()) * 3 + 3) / 4;  // of the perimeter
    int standingOut = 0;
    for (int y = 0; y < rect.height(); ++y) {
        const auto* with = reinterpret_cast<const QRgb*>(focused.constScanLine(y));
        const auto* without = reinterpret_cast<const QRgb*>(unfocused.constScanLine(y));
        for (int x = 0; x < rect.width(); ++x)
            if (with[x] != without[x] && contrastRatio(seen(with[x]), seen(without[x])) >= kSymbolContrast &&
                ++standingOut >= enough)
                return true;
    }
    return false;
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
