/*
 * Draws a drop card whose look follows one highlight state, and hands dropped local files to its
 * owner. Drag events set the card's own flag and the model reports drags over the window; both
 * lead to refresh, which picks the symbol and starts an animation when the combined state flips.
 * The animation moves a glow value between 0 and 1, and painting mixes the idle and lit colours
 * and widths by it. A drop is accepted at once, but the owner's callback runs from the event loop
 * after the drop handler has returned.
 */
#include "views/drop_zone.h"

#include "model/app_model.h"
#include "views/style/brand.h"
#include "views/icons.h"
#include "views/style/view_style.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace fw {

namespace {

// Both the check and the loading go through this filter, so data that hasFileURLs accepts also
// gives loadFileURLs a list that is not empty.
QList<QUrl> localFileURLs(const QList<QUrl>& urls) {
    QList<QUrl> files;
    for (const QUrl& url : urls)
        if (url.isLocalFile()) files.append(url);
    return files;
}

// Mixes each channel, alpha included, in a straight line: 0.2 towards 0.6 at t = 0.25 gives 0.3.
// Here t is the glow, which stays within 0 to 1 because the easing curve does not overshoot.
QColor blend(const QColor& from, const QColor& to, double t) {
    return QColor::fromRgbF(static_cast<float>(from.redF() + (to.redF() - from.redF()) * t),
                            static_cast<float>(from.greenF() + (to.greenF() - from.greenF()) * t),
                            static_cast<float>(from.blueF() + (to.blueF() - from.blueF()) * t),
                            static_cast<float>(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

// metricsFor fills these by position, so a change in the order of the fields must be made there
// too.
struct ZoneMetrics {
    int spacing, padding, radius, symbol, actionsGap;
};
ZoneMetrics metricsFor(bool compact) {
    return compact ? ZoneMetrics{6, 14, 16, 28, 2} : ZoneMetrics{14, 32, 28, 64, 6};
}

}  // namespace

bool hasFileURLs(const QMimeData* data) {
    return data && data->hasUrls() && !localFileURLs(data->urls()).isEmpty();
}

// The filter runs while the lambda is being built, before it is queued, so the queued call carries
// its own list and needs nothing from the caller.
void loadFileURLs(const QList<QUrl>& urls, FileURLsCompletion completion) {
    // Always later, on the main thread, exactly once: callers may rely on the call having
    // returned (and the drag having ended) before their completion runs.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [files = localFileURLs(urls), completion = std::move(completion)]() mutable { completion(std::move(files)); },
        Qt::QueuedConnection);
}

void loadFileURLs(const QMimeData* data, FileURLsCompletion completion) {
    loadFileURLs(data && data->hasUrls() ? data->urls() : QList<QUrl>{}, std::move(completion));
}

DropZone::DropZone(AppModel& model, const QString& icon, const QString& title, const QString& subtitle,
                   bool compact, std::function<void(const QList<QUrl>&)> onDrop, QWidget* parent)
    : QWidget(parent), model_(model), icon_(icon), compact_(compact), onDrop_(std::move(onDrop)) {
    setAcceptDrops(true);
    const ZoneMetrics m = metricsFor(compact);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(m.padding, m.padding, m.padding, m.padding);
    column->setSpacing(m.spacing);

    symbol_ = new QLabel(this);
    symbol_->setAlignment(Qt::AlignCenter);
    // A fixed height keeps the texts in place when the symbol is swapped.
    symbol_->setFixedHeight(m.symbol);
    // Decoration, left without a name: the zone's title says what it is, and a symbol's
    // name ("paperplane.circle.fill") means nothing read aloud.
    title_ = new QLabel(title, this);
    subtitle_ = new QLabel(subtitle, this);
    for (QLabel* label : {title_, subtitle_}) {
        // Plain text shows characters such as "<" as they are, instead of reading them as markup.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
    }
    title_->setFont(compact ? styleFont(TextStyle::headline) : styleFont(TextStyle::title2, QFont::DemiBold));
    subtitle_->setFont(styleFont(compact ? TextStyle::caption : TextStyle::callout));
    setSecondary(subtitle_);

    // This stretch and the one after the actions share the spare height, which keeps the content
    // in the middle.
    column->addStretch(1);
    column->addWidget(symbol_);
    column->addWidget(title_);
    column->addWidget(subtitle_);
    actionsBox_ = new QWidget(this);
    auto* actionsBox = actionsBox_;
    actionsBox->hide();  // shown with the first action: an empty slot takes no space
    actions_ = new QHBoxLayout(actionsBox);
    actions_->setContentsMargins(0, m.actionsGap, 0, 0);
    actions_->setSpacing(8);
    actions_->setAlignment(Qt::AlignCenter);
    column->addWidget(actionsBox);
    column->addStretch(1);

    // A compact zone takes no more than the height of its content, while a full one grows into the
    // space it is given.
    setSizePolicy(QSizePolicy::Expanding, compact ? QSizePolicy::Maximum : QSizePolicy::Expanding);

    animation_ = new QVariantAnimation(this);
    animation_->setDuration(150);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        glow_ = value.toDouble();
        update();
    });
    connect(&model_, &AppModel::windowDropTargetedChanged, this, &DropZone::refresh);
    // Must come after the symbol label and the animation exist, since refresh uses both.
    refresh();
    glow_ = lastHighlight_ ? 1 : 0;
}

void DropZone::addAction(QWidget* button) {
    // The layout sits on the actions box, so adding the button also makes it a child of that box.
    actions_->addWidget(button);
    actionsBox_->show();
}

bool DropZone::isHighlighted() const { return targeted_ || (!compact_ && model_.windowDropTargeted()); }

void DropZone::setTitle(const QString& title) { title_->setText(title); }
void DropZone::setSubtitle(const QString& subtitle) { subtitle_->setText(subtitle); }
QString DropZone::title() const { return title_->text(); }
QString DropZone::subtitle() const { return subtitle_->text(); }
QString DropZone::shownSymbol() const { return isHighlighted() ? QStringLiteral("arrow.down.circle.fill") : icon_; }

void DropZone::setTargeted(bool targeted) {
    if (targeted_ == targeted) return;
    targeted_ = targeted;
    refresh();
}

void DropZone::refresh() {
    const bool highlighted = isHighlighted();
    // The symbol is drawn before the early return below, because a palette change needs a new
    // pixmap even when the highlight stays the same.
    symbol_->setPixmap(
        symbolPixmap(shownSymbol(), metricsFor(compact_).symbol, brandSymbolColor(palette()), devicePixelRatioF()));
    if (highlighted == lastHighlight_) return;
    lastHighlight_ = highlighted;
    animation_->stop();
    // Starts from the glow reached so far: a drag that leaves at 0.6 fades from 0.6 to 0 without
    // jumping to full first.
    animation_->setStartValue(glow_);
    animation_->setEndValue(highlighted ? 1.0 : 0.0);
    animation_->start();
    emit highlightChanged(highlighted);
}

void DropZone::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The symbol's shade is the palette's.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
        refresh();
        // The fill and the border also take their colours from the palette, at the next paint.
        update();
    }
}

void DropZone::paintEvent(QPaintEvent*) {
    const ZoneMetrics m = metricsFor(compact_);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    QColor idleFill = primaryAt(palette(), 0.03);
    QColor litFill = brandGreen();
    litFill.setAlphaF(0.12f);
    QColor idleBorder = secondaryColor(palette());
    idleBorder.setAlphaF(0.35f);
    // The border goes from 1.5 pixels idle to 2.5 lit, so it is 2 at half glow. Half of that width
    // is then taken off each side of the shape, or the widget's edge would clip the outer half of
    // the stroke.
    const double width = 1.5 + (2.5 - 1.5) * glow_;

    // Stroked inside the edge, as the card's own outline.
    const QRectF shape = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    QPainterPath path;
    path.addRoundedRect(shape, m.radius, m.radius);
    painter.fillPath(path, blend(idleFill, litFill, glow_));
    QPen pen(blend(idleBorder, brandGreen(), glow_), width);
    // Qt's default square cap would lengthen each dash by half a pen width at both ends and eat
    // into the gaps.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    // Dividing by the width keeps dashes of 8 pixels and gaps of 6 while the border thickens: 8 /
    // 2.5 is 3.2 pen widths, which is 8 pixels again.
    pen.setDashPattern({8.0 / width, 6.0 / width});  // dash lengths are in pen widths
    painter.setPen(pen);
    painter.drawPath(path);
}

void DropZone::dragEnterEvent(QDragEnterEvent* event) {
    if (!hasFileURLs(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Set only after accepting, since Qt sends the later move, leave or drop events only to a
    // widget that accepted the enter.
    setTargeted(true);
}

void DropZone::dragMoveEvent(QDragMoveEvent* event) {
    if (hasFileURLs(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void DropZone::dragLeaveEvent(QDragLeaveEvent* event) {
    QWidget::dragLeaveEvent(event);
    setTargeted(false);
}

void DropZone::dropEvent(QDropEvent* event) {
    // A drop is not followed by a leave event, so the highlight has to be cleared here, whether or
    // not the data is taken.
    setTargeted(false);
    if (!hasFileURLs(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The zone may be deleted before the queued call runs, and the QPointer is null by then. The
    // last check is needed because calling an empty std::function throws.
    loadFileURLs(event->mimeData(), [zone = QPointer<DropZone>(this)](QList<QUrl> urls) {
        if (zone && !urls.isEmpty() && zone->onDrop_) zone->onDrop_(urls);
    });
}

}  // namespace fw
