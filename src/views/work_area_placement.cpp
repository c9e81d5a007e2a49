#include "views/work_area_placement.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace fw {

WorkAreaPlacement::WorkAreaPlacement(QWidget* window, Sizing sizing, std::function<QSize()> designedSize,
                                     QSize leastSize)
    : QObject(window), window_(window), sizing_(sizing), designedSize_(std::move(designedSize)), leastSize_(leastSize) {
    window_->installEventFilter(this);
    // Measured before any show (a size asked for while it is hidden) it has its designed size.
    if (sizing_ == Sizing::byContent) window_->setFixedSize(designedSize_());
}

bool WorkAreaPlacement::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_) return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Show:
        // Sent before the window is mapped: the size and place chosen here are the ones the
        // window manager first sees. (A spontaneous show is the desktop restoring it.)
        if (!event->spontaneous()) {
            fit(!placed_);
            placed_ = true;
            refitAfterFraming_ = true;
        }
        break;
    case QEvent::Paint:
        if (refitAfterFraming_) {
            refitAfterFraming_ = false;
            QMetaObject::invokeMethod(this, [this] { fit(false); }, Qt::QueuedConnection);
        }
        break;
    case QEvent::LayoutRequest:
        // The content changed its size: the window follows it, inside the work area.
        if (sizing_ == Sizing::byContent && window_->isVisible()) fit(false);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void WorkAreaPlacement::setFirstOver(QWidget* owner) { over_ = owner; }

QMargins WorkAreaPlacement::frameMarginsOrEstimate() const {
    const QMargins known = window_->windowHandle() ? window_->windowHandle()->frameMargins() : QMargins();
    if (!known.isNull()) return known;
    // Not framed yet: a title bar and thin borders, as most window managers draw them.
    const int border = 2;
    return {border, window_->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window_) + border, border,
            border};
}

void WorkAreaPlacement::fit(bool firstPlacement) {
    if (window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) return;
    const QWidget* over = over_ ? over_->window() : nullptr;
    if (over && !over->isVisible()) over = nullptr;
    QScreen* where = !firstPlacement ? nullptr : over ? over->screen() : QGuiApplication::screenAt(QCursor::pos());
    if (!where) where = window_->screen();
    if (!where) return;
    const QRect area = where->availableGeometry();
    const QMargins frame = frameMarginsOrEstimate();
    const QSize room(std::max(1, area.width() - frame.left() - frame.right()),
                     std::max(1, area.height() - frame.top() - frame.bottom()));
    QSize fitted;
    if (sizing_ == Sizing::byUser) {
        const QSize minimum = leastSize_.boundedTo(room);
        if (window_->minimumSize() != minimum) window_->setMinimumSize(minimum);
        const QSize wanted = firstPlacement ? designedSize_() : window_->size();
        fitted = wanted.boundedTo(room).expandedTo(minimum);
        if (fitted != window_->size()) window_->resize(fitted);
    } else {
        fitted = designedSize_().boundedTo(room);
        if (window_->minimumSize() != fitted || window_->maximumSize() != fitted) window_->setFixedSize(fitted);
    }

    // The frame's top-left corner, inside the area.
    const QSize outer = fitted.grownBy(frame);
    const QPoint centre = over ? over->frameGeometry().center() : area.center();
    QPoint corner = firstPlacement ? centre - QPoint(outer.width() / 2, outer.height() / 2) : window_->pos();
    corner.setX(std::clamp(corner.x(), area.left(), std::max(area.left(), area.right() + 1 - outer.width())));
    corner.setY(std::clamp(corner.y(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height())));
    if (corner != window_->pos()) window_->move(corner);
}

}  // namespace fw
