#include "views/name_cut_label.h"

#include "text/isolated_text.h"
#include "text/text_cut.h"
#include "views/plain_tool_tip.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>

namespace fw {

NameCutLabel::NameCutLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    alignToInterfaceDirection();
}

void NameCutLabel::alignToInterfaceDirection() {
    // Absolute: Qt takes a plain AlignLeft as "leading", and the leading side from the
    // text's first strong character, which may be the name's.
    const Qt::Alignment start = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    setAlignment(start | Qt::AlignAbsolute | Qt::AlignVCenter);
}

QString NameCutLabel::joined(const QString& name) const {
    return name_.isEmpty() ? before_ + after_ : before_ + isolated(name) + after_;
}

void NameCutLabel::setParts(const QString& before, const QString& name, const QString& after) {
    before_ = before;
    name_ = name;
    after_ = after;
    full_ = joined(name_);
    setAccessibleName(full_);
    relayout();
    updateGeometry();
}

QString NameCutLabel::shownText(int width) const {
    // Fractional advances: whole-pixel ones round a line that overflows by a fraction
    // into one that fits.
    const QFontMetricsF metrics(font());
    const auto fits = [&](const QString& line) { return metrics.horizontalAdvance(line) <= width; };
    if (fits(full_)) return full_;
    if (name_.isEmpty()) return metrics.elidedText(full_, Qt::ElideRight, width);
    // The most whole characters of the name that still fit around the ellipsis.
    qsizetype low = 0, high = characterCount(name_) - 1;
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        if (fits(joined(middleCut(name_, mid))))
            low = mid;
        else
            high = mid - 1;
    }
    const QString shortest = joined(middleCut(name_, low));
    return fits(shortest) ? shortest : metrics.elidedText(shortest, Qt::ElideRight, width);
}

QSize NameCutLabel::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QStringLiteral("…")) * 3, metrics.height()};
}

QSize NameCutLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(full_) + 2, metrics.height()};
}

void NameCutLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    relayout();
}

void NameCutLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        relayout();
        updateGeometry();
    }
    if (event->type() == QEvent::LayoutDirectionChange) alignToInterfaceDirection();
}

void NameCutLabel::relayout() {
    const QString shown = shownText(contentsRect().width());
    if (shown != text()) QLabel::setText(shown);
    setToolTip(shown == full_ ? QString() : plainToolTip(full_));
}

}  // namespace fw
