#include "views/style/view_style.h"

#include "views/style/appearance_style.h"
#include "views/style/brand.h"
#include "views/icons.h"
#include "views/style/colors.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <vector>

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
    return 1.0;
}

// Re-applies a colour choice whenever the palette the widget inherits changes (the theme
// switches between light and dark while windows are open). A global palette change
// sends ApplicationPaletteChange to top-level windows only; every other widget learns
// of it as a PaletteChange propagated from its window, so both are watched. Roles set
// by the choice itself stop inheriting, which is why it has to be made again.
class PaletteFollower : public QObject {
public:
    PaletteFollower(QWidget* widget, std::function<void(QWidget*)> apply)
        : QObject(widget), widget_(widget), apply_(std::move(apply)) {
        widget->installEventFilter(this);
        run();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool changed =
            event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange;
        if (watched == widget_ && changed) run();
        return false;
    }

private:
    void run() {
        // Applying may set the widget's palette, which sends it a PaletteChange of its own.
        if (busy_) return;
        busy_ = true;
        apply_(widget_);
        busy_ = false;
    }

    QWidget* widget_;
    std::function<void(QWidget*)> apply_;
    bool busy_ = false;
};

void setForeground(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

}  // namespace

void followPalette(QWidget* widget, const char* purpose, std::function<void(QWidget*)> apply) {
    // One follower per purpose: a second call replaces the first.
    if (auto* old = widget->findChild<PaletteFollower*>(QString::fromLatin1(purpose), Qt::FindDirectChildrenOnly))
        delete old;
    auto* follower = new PaletteFollower(widget, std::move(apply));
    follower->setObjectName(QString::fromLatin1(purpose));
}

QFont styleFont(TextStyle style, std::optional<QFont::Weight> weight) {
    QFont font = QApplication::font();
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * styleRatio(style));
    else
        font.setPixelSize(qRound(font.pixelSize() * styleRatio(style)));
    if (weight)
        font.setWeight(*weight);
    else if (style == TextStyle::headline)
        font.setWeight(QFont::DemiBold);
    return font;
}

QFont systemFontOfSize(double size, QFont::Weight weight) {
    QFont font = QApplication::font();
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
    QFont font = like;
    font.setFamilies({QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}

QColor primaryColor(const QPalette& palette) { return palette.color(QPalette::WindowText); }

QColor secondaryColor(const QPalette& palette) {
    // Two thirds of the way from the window to the text, dimmed; nearer the text where that
    // would read under 4.5:1 on a surface it is drawn on (the sidebar, cards, the settings
    // tabs' pane), whatever the palette.
    return readableOn(mixColors(palette.color(QPalette::WindowText), palette.color(QPalette::Window), 0.66), palette,
                      kTextContrastWithRoom);
}

QColor primaryAt(const QPalette& palette, double opacity) {
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

void setTextStyle(QWidget* widget, TextStyle style, std::optional<QFont::Weight> weight) {
    widget->setFont(styleFont(style, weight));
}

void setTextColor(QWidget* widget, TextRole role) {
    // Its readable shade is the appearance's: picked again when that switches.
    followPalette(widget, "fwForeground",
                  [role](QWidget* w) { setForeground(w, readableTextColor(role, QApplication::palette(w))); });
}

void setTextColor(QWidget* widget, const QColor& color) {
    followPalette(widget, "fwForeground", [color](QWidget* w) { setForeground(w, color); });
}

void setSecondary(QWidget* widget) {
    followPalette(widget, "fwForeground", [](QWidget* w) { setForeground(w, secondaryColor(QApplication::palette(w))); });
}

namespace {

void followWithSymbol(QLabel* label, const QString& symbol, int size, std::function<QColor(const QPalette&)> color) {
    followPalette(label, "fwSymbol", [symbol, size, color = std::move(color)](QWidget* w) {
        static_cast<QLabel*>(w)->setPixmap(
            symbolPixmap(symbol, size, color(QApplication::palette(w)), w->devicePixelRatioF()));
    });
}

}  // namespace

void setSymbolPixmap(QLabel* label, const QString& symbol, int size, std::optional<TextRole> role) {
    followWithSymbol(label, symbol, size, [role](const QPalette& palette) {
        return role ? readableTextColor(*role, palette) : secondaryColor(palette);
    });
}

void setBrandSymbolPixmap(QLabel* label, const QString& symbol, int size) {
    followWithSymbol(label, symbol, size, brandSymbolColor);
}

QLabel* makeLabel(const QString& text, TextStyle style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    setTextStyle(label, style);
    return label;
}

namespace {

// The size a button's face is measured at: as tall as the button wants to be, narrow (the
// face's rows are each one colour across). Not its size now: a button not yet in a window
// has a window's default size, and a face that large costs its painting and its place in
// the style's pixmap cache.
QSize faceSize(const QAbstractButton* button) { return {48, std::max(24, button->sizeHint().height())}; }

// The lightest row of the face the button's style paints with this palette, under the
// pointer (where styles draw it lightest), inside its edge.
QColor lightestFaceRow(const QAbstractButton* button, const QPalette& palette) {
    const QSize size = faceSize(button);
    QImage face(size, QImage::Format_RGB32);
    face.fill(palette.color(QPalette::Window));
    {
        QPainter painter(&face);
        QStyleOptionButton option;
        option.initFrom(button);
        option.rect = face.rect();
        option.palette = palette;
        option.state |= QStyle::State_Enabled | QStyle::State_MouseOver;
        button->style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter, button);
    }
    QColor lightest = palette.color(QPalette::Button);
    double most = 0;
    for (int y = 3; y < size.height() - 3; ++y) {
        // A row's colour: its middle pixel (the rows of a shaded face are each one colour).
        const QColor row = face.pixelColor(size.width() / 2, y);
        if (const double lightness = contrastRatio(row, Qt::black); lightness > most) {
            most = lightness;
            lightest = row;
        }
    }
    return lightest;
}

// The brand fill as the button's style paints it: some lighten a button's face (Fusion
// shades it, lighter at the top and under the pointer), so the fill is darkened until
// white reads on the lightest row of the face the style draws. Each try paints a face
// (and the style keeps each in its pixmap cache), so the answer is kept for the style,
// the palette and the face's height: every prominent button asks again at each change of
// its palette, and the start should not pay for that.
QColor prominentFill(const QAbstractButton* button, QPalette palette) {
    struct Key {
        const QStyle* style;
        qint64 palette;
        QSize face;
        bool operator==(const Key&) const = default;
    };
    struct Answer {
        Key key;
        QColor fill;
    };
    static std::vector<Answer> kept;
    const Key key{button->style(), QApplication::palette(button).cacheKey(), faceSize(button)};
    for (const Answer& answer : kept)
        if (answer.key == key) return answer.fill;
    if (kept.size() >= 16) kept.clear();
    const QColor fill = nearestShade(brandFill(), false, [&](const QColor& shade) {
        palette.setColor(QPalette::Button, shade);
        return contrastRatio(Qt::white, lightestFaceRow(button, palette)) >= kTextContrastWithRoom;
    });
    kept.push_back({key, fill});
    return fill;
}

}  // namespace

void makeProminent(QAbstractButton* button) {
    // The symbol is drawn white like the title (a symbol in the palette's text colour is
    // black on the green in the light appearance).
    if (const QString symbol = button->icon().name(); !symbolThemeName(symbol).isEmpty())
        button->setIcon(tintedSymbolIcon(symbol, Qt::white));
    if (auto* push = qobject_cast<QPushButton*>(button)) push->setAutoDefault(false);
    // Before its fill is chosen: the style draws a prominent face its own way.
    button->setProperty(kProminentButtonProperty, true);
    followPalette(button, "fwProminent", [](QWidget* w) {
        QPalette palette = w->palette();
        const QColor fill = prominentFill(static_cast<QAbstractButton*>(w), palette);
        palette.setColor(QPalette::Button, fill);
        palette.setColor(QPalette::ButtonText, Qt::white);
        // Disabled, the green fades halfway into the window so the button does not look
        // ready to press; the window's colour is the current appearance's.
        palette.setColor(QPalette::Disabled, QPalette::Button,
                         mixColors(fill, QApplication::palette(w).color(QPalette::Window), 0.5));
        palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(255, 255, 255, 170));
        w->setPalette(palette);
    });
}

void padSides(QPushButton* button, int padding) {
    const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + AppearanceStyle::kSymbolGap;
    const int wanted = button->fontMetrics().horizontalAdvance(button->text()) + icon + 2 * padding;
    button->setMinimumWidth(std::max(button->minimumWidth(), std::max(wanted, button->sizeHint().width())));
}

void reserveWidthFor(QPushButton* button, const QStringList& titles) {
    const QString shown = button->text();
    int widest = 0;
    for (const QString& title : titles) {
        button->setText(title);
        widest = std::max(widest, button->sizeHint().width());
    }
    button->setText(shown);
    button->setMinimumWidth(std::max(button->minimumWidth(), widest));
}

void makeIconButton(QAbstractButton* button, const QString& symbol, const QString& tooltip, int iconSize,
                    std::optional<QColor> tint) {
    if (auto* tool = qobject_cast<QToolButton*>(button)) tool->setAutoRaise(true);
    if (auto* push = qobject_cast<QPushButton*>(button)) push->setFlat(true);
    button->setIcon(tint ? tintedSymbolIcon(symbol, *tint) : secondarySymbolIcon(symbol));
    button->setIconSize(QSize(iconSize, iconSize));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setFocusPolicy(Qt::TabFocus);
    button->setCursor(Qt::ArrowCursor);
}

}  // namespace fw
