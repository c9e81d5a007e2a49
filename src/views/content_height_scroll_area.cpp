#include "views/content_height_scroll_area.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>

#include <algorithm>

namespace fw {

ContentHeightScrollArea::ContentHeightScrollArea(QWidget* content, std::function<int()> leastHeight, QWidget* parent)
    : QScrollArea(parent), leastHeight_(std::move(leastHeight)) {
    setFocusPolicy(Qt::NoFocus);  // a container, not a Tab stop
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    viewport()->setAutoFillBackground(false);
    setWidget(content);
    // Rows that come and go change the content's height: the window hears of it.
    content->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { bringIntoView(now); });
}

void ContentHeightScrollArea::setContentWidth(int width) {
    contentWidth_ = width;
    updateGeometry();
}

QSize ContentHeightScrollArea::sizeHint() const {
    const QWidget* content = widget();
    const int width = contentWidth_ > 0 ? contentWidth_ : content->sizeHint().width();
    const int height = contentWidth_ > 0 && content->hasHeightForWidth() ? content->heightForWidth(width)
                                                                         : content->sizeHint().height();
    return {width, height + 2 * frameWidth()};
}

QSize ContentHeightScrollArea::minimumSizeHint() const {
    return {QScrollArea::minimumSizeHint().width(), std::min(leastHeight_() + 2 * frameWidth(), sizeHint().height())};
}

bool ContentHeightScrollArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

void ContentHeightScrollArea::bringIntoView(QWidget* focus) {
    if (!followsFocus_ || !focus || !widget() || !widget()->isAncestorOf(focus)) return;
    // A press gives the focus to what is under the pointer, which the user sees already:
    // scrolling it would move it away before the release lands.
    if (QGuiApplication::mouseButtons() != Qt::NoButton) return;
    ensureWidgetVisible(focus);
}

}  // namespace fw
