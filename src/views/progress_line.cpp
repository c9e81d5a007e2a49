/*
 * Turns one set of progress values into a bar, a caption and a percentage. Both constructors end
 * in setValues, which later updates use too; it skips values equal to the last ones and otherwise
 * writes only the widgets whose content differs. The static text functions depend on their
 * argument alone, so they work without a widget.
 */
#include "views/progress_line.h"

#include "views/formatters.h"
#include "views/style/view_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <cmath>

namespace fw {

// A total below 1 returns before the division. Only the top is capped: 150 of 100 gives 1, but a
// negative done gives a negative fraction, which setValues clamps for the bar.
double progressFraction(int64_t done, int64_t total) {
    if (total < 1) return 0;
    return std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
}

QString ProgressLine::captionText(const ProgressValues& v) {
    // A label replaces only the byte counts; rate and remaining time still follow it.
    QString text = v.label ? *v.label : formatByteCount(v.done) + QStringLiteral(" of ") + formatByteCount(v.total);
    // A NaN speed is not greater than 0, so it shows no rate.
    if (v.speed > 0) text += QStringLiteral(" · ") + formatRate(v.speed);
    if (v.eta && std::isfinite(*v.eta) && *v.eta > 0)
        text += QStringLiteral(" · ") + formatRemaining(*v.eta) + QStringLiteral(" left");
    return text;
}

// Truncation keeps 0.999 at "99%". The fraction is not limited to 0 to 1 here, so 1.5 reads "150%"
// beside a full bar; the wide clamp only keeps the integer conversion in range.
QString ProgressLine::percentText(const ProgressValues& v) {
    const double percent = v.fraction * 100;
    if (!std::isfinite(percent)) return QStringLiteral("0%");
    return QStringLiteral("%1%").arg(static_cast<int64_t>(std::trunc(std::clamp(percent, -1e9, 1e9))));
}

ProgressLine::ProgressLine(QWidget* parent) : ProgressLine(ProgressValues{}, parent) {}

ProgressLine::ProgressLine(const ProgressValues& values, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    bar_ = new QProgressBar(this);
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(6);
    column->addWidget(bar_);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    caption_ = new QLabel(this);
    percent_ = new QLabel(this);
    for (QLabel* label : {caption_, percent_}) {
        label->setTextFormat(Qt::PlainText);
        label->setFont(withMonospacedDigits(styleFont(TextStyle::caption)));
        setSecondary(label);
    }
    // The caption's text width is ignored, so a long caption cannot widen the line or push the
    // percentage out.
    caption_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(caption_, 1);
    row->addWidget(percent_);
    column->addLayout(row);
    values_.fraction = -1;  // so that the first setValues writes everything
    setValues(values);
}

void ProgressLine::setValues(const ProgressValues& values) {
    if (values == values_) return;
    values_ = values;
    // A NaN or infinite fraction empties the bar, since clamp would let NaN through to the integer
    // conversion. In range, 0.4567 becomes 456 of 1000.
    const double clamped = std::isfinite(values.fraction) ? std::clamp(values.fraction, 0.0, 1.0) : 0.0;
    const int value = static_cast<int>(std::floor(clamped * 1000));
    if (bar_->value() != value) bar_->setValue(value);
    const QString caption = captionText(values);
    if (caption_->text() != caption) caption_->setText(caption);
    const QString percent = percentText(values);
    if (percent_->text() != percent) percent_->setText(percent);
    bar_->setAccessibleName(caption + QStringLiteral(", ") + percent);
}

QString ProgressLine::caption() const { return caption_->text(); }
QString ProgressLine::percent() const { return percent_->text(); }
int ProgressLine::barValue() const { return bar_->value(); }

}  // namespace fw
