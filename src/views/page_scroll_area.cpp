/*
 * Builds a scroll area without a parent or a page: the caller sets the page widget, which is
 * resized with the viewport.
 */
#include "views/page_scroll_area.h"

#include <QScrollArea>

namespace fw {

QScrollArea* pageScrollArea() {
    auto* scroll = new QScrollArea;
    scroll->setFocusPolicy(Qt::NoFocus);  // a container, not a Tab stop
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

}  // namespace fw
