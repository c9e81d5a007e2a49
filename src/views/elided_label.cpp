#include "views/elided_label.h"

#include "text/text_cut.h"
#include "views/plain_tool_tip.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QTextLayout>

#include <cmath>
#include <functional>
#include <vector>

namespace fw {

namespace {

QTextOption wrapping() {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// The largest count up to `most` that `fits` takes (0 when none does), for a `fits` that
// takes every count below one it takes.
qsizetype mostThatFit(qsizetype most, const std::function<bool(qsizetype)>& fits) {
    qsizetype low = 0, high = most;
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        if (fits(mid))
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

}  // namespace

ElidedLabel::ElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent)
    : QLabel(parent), mode_(mode) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    alignToInterfaceDirection();
    setFullText(text);
}

void ElidedLabel::setFullText(const QString& text) {
    line_.reset();
    takeText(text);
}

void ElidedLabel::setFullText(const LineAroundName& line) {
    line_ = line;
    takeText(line.text());
}

void ElidedLabel::takeText(const QString& text) {
    full_ = text;
    setAccessibleName(text);
    relayout();
    updateGeometry();
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode) {
    mode_ = mode;
    relayout();
}

void ElidedLabel::setMaximumLines(int lines) {
    maxLines_ = qMax(1, lines);
    relayout();
    updateGeometry();
}

int ElidedLabel::wrappedHeight(const QString& text, int width, int* lines) const {
    QTextLayout layout(text, font());
    layout.setTextOption(wrapping());
    layout.beginLayout();
    qreal height = 0;
    int count = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(qMax(1, width));
        height += line.height();
        ++count;
    }
    layout.endLayout();
    if (lines) *lines = count;
    return static_cast<int>(std::ceil(height));
}

bool ElidedLabel::fitsAtWords(const QString& text, int width) const {
    // Fractional advances: whole-pixel ones (Qt's own elidedText too) round a line that
    // overflows by a fraction into one that fits.
    if (maxLines_ <= 1) return QFontMetricsF(font()).horizontalAdvance(text) <= width;
    // Broken between words only, in at most the allowed lines, no word wider than a line.
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    int count = 0;
    bool fits = true;
    for (QTextLine line = layout.createLine(); line.isValid() && fits; line = layout.createLine()) {
        line.setLineWidth(qMax(1, width));
        fits = ++count <= maxLines_ && line.naturalTextWidth() <= width;
    }
    layout.endLayout();
    return fits;
}

QString ElidedLabel::withNameCutToFit(int width) const {
    const auto fits = [&](const QString& line) { return fitsAtWords(line, width); };
    if (fits(full_)) return full_;
    QString line = full_;
    if (const QString& name = line_->name; !name.isEmpty()) {
        const auto withCut = [&](qsizetype keep) { return line_->withName(middleCut(name, keep)); };
        line = withCut(mostThatFit(characterCount(name) - 1, [&](qsizetype keep) { return fits(withCut(keep)); }));
        if (fits(line)) return line;
    }
    // Even "…" for the name leaves the line too long: whole words go from its end, so
    // that what is left reads ("12 files · 3 MB…", never "12 files · 3 MB · sent a…").
    // The name is "…" by now, so no cut falls inside its isolate.
    std::vector<qsizetype> ends;  // where a cut may end: before each space
    for (qsizetype i = 1; i < line.size(); ++i)
        if (line.at(i).isSpace() && !line.at(i - 1).isSpace()) ends.push_back(i);
    const auto cutAt = [&](qsizetype end) {
        QString kept = line.left(end);
        // A separator of ours left at the end ("3 MB ·") goes with the words it stood between.
        while (!kept.isEmpty() && (kept.back().isSpace() || kept.back() == QChar(0x00B7))) kept.chop(1);
        return kept + QStringLiteral("…");
    };
    const qsizetype count = mostThatFit(static_cast<qsizetype>(ends.size()),
                                        [&](qsizetype n) { return fits(cutAt(ends[static_cast<size_t>(n - 1)])); });
    return count > 0 ? cutAt(ends[static_cast<size_t>(count - 1)]) : QString();
}

QString ElidedLabel::shownText(int width) const {
    const QFontMetrics metrics(font());
    width = qMax(0, width);
    if (line_) return withNameCutToFit(width);
    if (maxLines_ <= 1 || mode_ == Qt::ElideNone) return metrics.elidedText(full_, mode_, width);
    int lines = 0;
    wrappedHeight(full_, width, &lines);
    if (lines <= maxLines_) return full_;
    // The most whole characters that still fit in the allowed lines around the ellipsis:
    // a cut never parts a letter from its marks or the pieces of one emoji.
    auto cut = [&](qsizetype keep) { return mode_ == Qt::ElideLeft ? startCut(full_, keep)
                                            : mode_ == Qt::ElideRight ? endCut(full_, keep)
                                                                      : middleCut(full_, keep); };
    return cut(mostThatFit(characterCount(full_) - 1, [&](qsizetype keep) {
        wrappedHeight(cut(keep), width, &lines);
        return lines <= maxLines_;
    }));
}

QSize ElidedLabel::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QStringLiteral("…")) * 3, metrics.height()};
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(full_) + 2, metrics.height()};
}

bool ElidedLabel::hasHeightForWidth() const { return maxLines_ > 1; }

int ElidedLabel::heightForWidth(int width) const {
    if (maxLines_ <= 1) return QLabel::heightForWidth(width);
    const QMargins margins = contentsMargins();
    const int inner = width - margins.left() - margins.right();
    return qMax(QFontMetrics(font()).height(), wrappedHeight(shownText(inner), inner)) + margins.top() +
           margins.bottom();
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    relayout();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        relayout();
        updateGeometry();
    }
    if (event->type() == QEvent::LayoutDirectionChange) alignToInterfaceDirection();
}

void ElidedLabel::alignToInterfaceDirection() {
    // Absolute: a plain AlignLeft means "leading" to Qt, and Qt takes the leading side of a
    // label from its text's first strong character.
    const Qt::Alignment start = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    setAlignment(start | Qt::AlignAbsolute | (alignment() & Qt::AlignVertical_Mask));
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
    if (maxLines_ <= 1) {
        QLabel::paintEvent(event);
        return;
    }
    // QLabel's own wrapping keeps a word longer than the line on one line; these lines
    // break such a word anywhere, as the height was measured.
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    const QRect box = contentsRect();
    QTextLayout layout(text(), font());
    QTextOption option = wrapping();
    option.setAlignment(alignment());
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(qMax(1, box.width()));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    // Placed by the vertical part of the alignment, as QLabel places a single line.
    const QSize lines(box.width(), static_cast<int>(std::ceil(y)));
    layout.draw(&painter, QStyle::alignedRect(layoutDirection(), alignment(), lines, box).topLeft());
}

void ElidedLabel::relayout() {
    const QString shown = shownText(contentsRect().width());
    if (shown != text()) QLabel::setText(shown);
    setToolTip(shown == full_ ? QString() : plainToolTip(full_));
}

}  // namespace fw
