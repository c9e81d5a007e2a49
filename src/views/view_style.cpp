/*
 * Turns text styles, colours and button looks into Qt fonts and palettes. Fonts start from the
 * application's font and are scaled by style. Colours are written into a widget's palette, either
 * once or through a follower object that is a child of the widget and writes them again when the
 * theme changes. A widget has at most one follower under a given name, and setTextColor and
 * setSecondary share that name, so the later call decides the colour.
 */
#include "views/view_style.h"

#include "views/brand.h"
#include "views/icons.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <functional>

namespace fw {

namespace {

// Point sizes of the text styles on the platform the sizes were chosen for, relative to
// its body size of 13.
double styleRatio(TextStyle style) {
    switch (style) {
    case TextStyle::largeTitle: return 26.0 / 13;
    case TextStyle::title: return 22.0 / 13;
    case TextStyle::title2: return 17.0 / 13;
    case TextStyle::title3: return 15.0 / 13;
    case TextStyle::headline: return 1.0;
    case TextStyle::body: return 1.0;
    case TextStyle::callout: return 12.0 / 13;
    case TextStyle::subheadline: return 11.0 / 13;
    case TextStyle::footnote: return 10.0 / 13;
    case TextStyle::caption: return 10.0 / 13;
    case TextStyle::caption2: return 10.0 / 13;
    }
    // Reached only by a value outside the enumerators, which then gets the body size.
    return 1.0;
}

// Blends channel by channel: amountOfA 1 gives a, 0 gives b. The result is opaque, as alpha is not
// carried over.
QColor mix(const QColor& a, const QColor& b, double amountOfA) {
    return QColor::fromRgbF(static_cast<float>(a.redF() * amountOfA + b.redF() * (1 - amountOfA)),
                            static_cast<float>(a.greenF() * amountOfA + b.greenF() * (1 - amountOfA)),
                            static_cast<float>(a.blueF() * amountOfA + b.blueF() * (1 - amountOfA)));
}

// Re-applies a colour choice whenever the application's palette changes (the theme
// switches between light and dark while windows are open).
class PaletteFollower : public QObject {
public:
    PaletteFollower(QWidget* widget, std::function<void(QWidget*)> apply)
        : QObject(widget), widget_(widget), apply_(std::move(apply)) {
        // The follower is the widget's child, so it dies with it and widget_ needs no null check.
        // The colour is applied at once, not just at the next theme change.
        widget->installEventFilter(this);
        apply_(widget);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // busy_ keeps an event that arrives while apply_ is changing the widget from starting
        // apply_ again.
        if (watched == widget_ && event->type() == QEvent::ApplicationPaletteChange && !busy_) {
            busy_ = true;
            apply_(widget_);
            busy_ = false;
        }
        // The event is only observed; returning true would keep it from the widget.
        return false;
    }

private:
    QWidget* widget_;
    std::function<void(QWidget*)> apply_;
    bool busy_ = false;
};

void follow(QWidget* widget, const char* slot, std::function<void(QWidget*)> apply) {
    // One follower per purpose: a second call replaces the first.
    if (auto* old = widget->findChild<PaletteFollower*>(QString::fromLatin1(slot), Qt::FindDirectChildrenOnly))
        delete old;
    auto* follower = new PaletteFollower(widget, std::move(apply));
    // The name is what the next call searches for; without it, followers would pile up on the
    // widget.
    follower->setObjectName(QString::fromLatin1(slot));
}

// Sets three roles because widget kinds read different ones: labels WindowText, entry fields Text,
// buttons ButtonText.
void setForeground(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

}  // namespace

QFont styleFont(TextStyle style, std::optional<QFont::Weight> weight) {
    QFont font = QApplication::font();
    // A font set in pixels reports a point size of -1, so it is scaled in pixels instead. With a
    // 10 point application font, title2 gives 10 * 17 / 13, about 13.1 points.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * styleRatio(style));
    else
        font.setPixelSize(qRound(font.pixelSize() * styleRatio(style)));
    // A weight passed in wins, even for headline, which is otherwise semi-bold.
    if (weight)
        font.setWeight(*weight);
    else if (style == TextStyle::headline)
        font.setWeight(QFont::DemiBold);
    return font;
}

QFont systemFontOfSize(double size, QFont::Weight weight) {
    QFont font = QApplication::font();
    // Qt needs a pixel size above zero, so 0.3, which rounds to 0, becomes 1.
    font.setPixelSize(qMax(1, qRound(size)));
    font.setWeight(weight);
    return font;
}

QFont withMonospacedDigits(QFont font) {
    // Qt 6.4 cannot ask a font for its tabular figures; the common desktop sans fonts
    // (DejaVu, Cantarell's fallback, Noto) draw digits of equal width already.
    return font;
}

QFont monospacedFont(const QFont& like) {
    // Size and weight stay those of the given font; the style hint guides the choice when no
    // family called monospace is found.
    QFont font = like;
    font.setFamilies({QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}

QColor primaryColor(const QPalette& palette) { return palette.color(QPalette::WindowText); }

QColor secondaryColor(const QPalette& palette) {
    // Black text on a white window gives 0 * 0.58 + 1 * 0.42 = 0.42 per channel, a mid grey; on a
    // dark theme the same mix dims light text towards the dark window.
    return mix(palette.color(QPalette::WindowText), palette.color(QPalette::Window), 0.58);
}

QColor primaryAt(const QPalette& palette, double opacity) {
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

void setTextStyle(QWidget* widget, TextStyle style, std::optional<QFont::Weight> weight) {
    widget->setFont(styleFont(style, weight));
}

void setTextColor(QWidget* widget, const QColor& color) {
    // Removes the follower setSecondary may have left, or the next theme change would overwrite
    // this fixed colour.
    if (auto* old = widget->findChild<PaletteFollower*>(QStringLiteral("fwForeground"), Qt::FindDirectChildrenOnly))
        delete old;
    setForeground(widget, color);
}

void setSecondary(QWidget* widget) {
    // Reads the application's palette, not the widget's: the widget's text colour is already the
    // dimmed one after the first run, and mixing from it would fade the text further each time.
    follow(widget, "fwForeground", [](QWidget* w) { setForeground(w, secondaryColor(QApplication::palette(w))); });
}

QLabel* makeLabel(const QString& text, TextStyle style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Plain text keeps Qt from reading markup in strings that happen to look like HTML.
    label->setTextFormat(Qt::PlainText);
    setTextStyle(label, style);
    return label;
}

void makeProminent(QAbstractButton* button) {
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, brandGreen());
    palette.setColor(QPalette::ButtonText, Qt::white);
    // Disabled, the green fades halfway into the window so the button does not look
    // ready to press.
    const QColor window = palette.color(QPalette::Window);
    const QColor green = brandGreen();
    // Must follow the calls above, which name no colour group and so set the disabled colours as
    // well. A channel of 100 on a window of 240 becomes (100 + 240) / 2 = 170.
    palette.setColor(QPalette::Disabled, QPalette::Button,
                     QColor((green.red() + window.red()) / 2, (green.green() + window.green()) / 2,
                            (green.blue() + window.blue()) / 2));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(255, 255, 255, 170));
    button->setPalette(palette);
    if (auto* push = qobject_cast<QPushButton*>(button)) push->setAutoDefault(false);
    button->setProperty("fwProminent", true);
}

void makeIconButton(QAbstractButton* button, const QString& symbol, const QString& tooltip, int iconSize,
                    std::optional<QColor> tint) {
    if (auto* tool = qobject_cast<QToolButton*>(button)) tool->setAutoRaise(true);
    if (auto* push = qobject_cast<QPushButton*>(button)) push->setFlat(true);
    button->setIcon(tint ? tintedSymbolIcon(symbol, *tint) : secondarySymbolIcon(symbol));
    button->setIconSize(QSize(iconSize, iconSize));
    // With no text on the button, the tooltip serves as its title for screen readers and for
    // lookups by tooltip.
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    // The button can be reached with Tab, but a click leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::TabFocus);
    button->setCursor(Qt::ArrowCursor);
}

}  // namespace fw
