/*
 * Shows a symbol and a text side by side in one colour. Changes of symbol, colour, font or palette
 * all end in refresh, which works out the colour and the symbol's size afresh from the stored
 * choices, the application's palette and the text's font. When the text wraps, its measured height
 * and its painting share one layout routine, so the height asked for fits the lines drawn.
 */
#include "views/symbol_label.h"

#include "views/style/brand.h"
#include "views/elided_label.h"
#include "views/icons.h"
#include "views/style/view_style.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace fw {

namespace {

// A wrapping text that breaks a word longer than its line anywhere (a file name without
// spaces) and prefers its one-line width: QLabel's own wrapping keeps such a word whole,
// past the edge, and its width guess wraps short texts that would fit on one line.
class WrappingText : public QLabel {
public:
    using QLabel::QLabel;

    // The 2 spare pixels make up for rounding in the measured width, so the text does not wrap at
    // its own hint: 100 px of text without margins asks for 102.
    QSize sizeHint() const override {
        if (!wordWrap()) return QLabel::sizeHint();
        const QMargins margins = contentsMargins();
        const int width = QFontMetrics(font()).horizontalAdvance(text()) + 2 + margins.left() + margins.right();
        return {width, heightForWidth(width)};
    }
    // Four M's are enough, since longer words are broken: with M's of 12 px, a text 300 px wide
    // asks for 48 and one of 20 px for 22.
    QSize minimumSizeHint() const override {
        if (!wordWrap()) return QLabel::minimumSizeHint();
        const QMargins margins = contentsMargins();
        const QFontMetrics metrics(font());
        const int width = qMin(metrics.horizontalAdvance(text()) + 2, metrics.horizontalAdvance(QStringLiteral("MMMM")));
        return {width + margins.left() + margins.right(), metrics.height() + margins.top() + margins.bottom()};
    }
    // The width includes the margins, so they come off before the layout. An empty text still gets
    // one line of the font.
    int heightForWidth(int width) const override {
        if (!wordWrap()) return QLabel::heightForWidth(width);
        const QMargins margins = contentsMargins();
        return qMax(QFontMetrics(font()).height(), layOut(width - margins.left() - margins.right(), nullptr)) +
               margins.top() + margins.bottom();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (!wordWrap()) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
        layOut(contentsRect().width(), &painter);
    }

private:
    // The height of the text wrapped at a width; drawn as well when a painter is given.
    int layOut(int width, QPainter* painter) const {
        QTextLayout layout(text(), font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal y = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // Kept at 1 or more, as margins can use up the whole width of a narrow label.
            line.setLineWidth(qMax(1, width));
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        if (painter) layout.draw(painter, contentsRect().topLeft());
        // Rounded up so the last line is not cut: three lines of 17.5 need 53.
        return static_cast<int>(std::ceil(y));
    }
};

}  // namespace

SymbolLabel::SymbolLabel(const QString& symbol, const QString& text, QWidget* parent)
    : QWidget(parent), symbol_(symbol) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    icon_ = new QLabel(this);
    icon_->setAlignment(Qt::AlignCenter);
    text_ = new WrappingText(text, this);
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(false);
    row->addWidget(icon_, 0, Qt::AlignTop);
    row->addWidget(text_, 1);
    refresh();
}

void SymbolLabel::setSymbol(const QString& symbol) {
    symbol_ = symbol;
    refresh();
}

// No refresh: neither the colour nor the symbol's size depends on the words.
void SymbolLabel::setText(const QString& text) {
    text_->setText(text);
    setAccessibleName(text);
}

QString SymbolLabel::text() const { return text_->text(); }

void SymbolLabel::setColor(std::optional<TextRole> role) {
    role_ = role;
    refresh();
}

// Has no visible effect while a role is set, but is remembered for when the role is cleared.
void SymbolLabel::setSecondary(bool secondary) {
    secondary_ = secondary;
    refresh();
}

void SymbolLabel::setTextStyle(TextStyle style, std::optional<int> weight) {
    std::optional<QFont::Weight> w;
    if (weight) w = static_cast<QFont::Weight>(*weight);
    text_->setFont(styleFont(style, w));
    refresh();
}

void SymbolLabel::setSingleLine(bool single) { text_->setWordWrap(!single); }

void SymbolLabel::setSelectable(bool selectable) {
    text_->setTextInteractionFlags(selectable ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                              : Qt::NoTextInteraction);
}

void SymbolLabel::setCentred(bool centred) {
    auto* row = static_cast<QHBoxLayout*>(layout());
    // Symbol and text make two items, with the stretches four. Without this check a repeated call
    // would add a second pair, or take out the labels' own items.
    const bool isCentred = row->count() > 2;
    if (centred == isCentred) return;
    if (centred) {
        row->insertStretch(0, 1);
        row->setStretchFactor(text_, 0);
        row->addStretch(1);
    } else {
        delete row->takeAt(row->count() - 1);
        delete row->takeAt(0);
        row->setStretchFactor(text_, 1);
    }
}

void SymbolLabel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A switch of appearance reaches a widget inside a window as a PaletteChange (only
    // windows get ApplicationPaletteChange).
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) refresh();
}

// Sets the palette of the text label, not this widget's, so it does not come back through
// changeEvent.
void SymbolLabel::refresh() {
    const QPalette base = QApplication::palette(this);
    const QColor color =
        role_ ? readableTextColor(*role_, base) : secondary_ ? secondaryColor(base) : primaryColor(base);
    QPalette palette = text_->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    text_->setPalette(palette);
    // The symbol matches the text's height, like a glyph of the same font.
    const int size = qRound(QFontMetricsF(text_->font()).height() * 0.95);
    // The box is a full line high and the row aligns it to the top, so the symbol stays centred on
    // the first line of a wrapped text. A font 20 px high gives a 19 px symbol.
    icon_->setFixedSize(size, QFontMetrics(text_->font()).height());
    icon_->setPixmap(symbolPixmap(symbol_, size, color, devicePixelRatioF()));
}

}  // namespace fw
