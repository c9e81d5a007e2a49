#include "screens/inset_list.h"

#include "views/style/view_style.h"

#include <QEvent>
#include <QLayoutItem>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollBar>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace fw {

namespace {

// The panel behind the rows: a rounded base with a hairline border, and the alternate
// colour behind every second visible row.
class StripedPanel : public QWidget {
public:
    explicit StripedPanel(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor border = palette().color(QPalette::WindowText);
        border.setAlphaF(0.12);
        painter.setPen(QPen(border, 1));
        painter.setBrush(palette().color(QPalette::Base));
        painter.drawRoundedRect(outer, 10, 10);

        painter.setPen(Qt::NoPen);
        painter.setBrush(primaryAt(palette(), 0.045));
        int visibleIndex = 0;
        for (int i = 0; layout() && i < layout()->count(); ++i) {
            QWidget* row = layout()->itemAt(i)->widget();
            if (!row || row->isHidden()) continue;
            if (visibleIndex++ % 2 == 1) painter.drawRoundedRect(QRectF(row->geometry()), 6, 6);
        }
    }
};

}  // namespace

RowsInView::RowsInView(QScrollArea* area, QBoxLayout* layout, int firstIndex)
    : QObject(area),
      area_(area),
      areaObject_(area),
      viewportObject_(area->viewport()),
      layout_(layout),
      firstIndex_(firstIndex) {
    notMadeSpace_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    layout_->insertItem(firstIndex_, notMadeSpace_);
    area_->installEventFilter(this);
    area_->viewport()->installEventFilter(this);
    connect(area_->verticalScrollBar(), &QScrollBar::valueChanged, this, &RowsInView::askForRows);
}

int RowsInView::rowHeight() const {
    // The shortest of the first rows made: a row that also shows a download is taller
    // than the rest, and the view must still be filled. Without a row, two lines of text,
    // which is about what a row is. The rows end where the space of the rest begins.
    int shortest = 0;
    for (int i = firstIndex_, seen = 0; i < layout_->count() && seen < 50; ++i) {
        QLayoutItem* item = layout_->itemAt(i);
        if (item == notMadeSpace_) break;
        QWidget* row = item->widget();
        if (!row || row->isHidden()) continue;
        ++seen;
        const int height = row->sizeHint().height();
        if (height > 0 && (shortest == 0 || height < shortest)) shortest = height;
    }
    return shortest > 0 ? shortest : 2 * area_->fontMetrics().height();
}

int RowsInView::rowsTop() const {
    // Where the first row stands in the scrolled content; before a layout, at its top.
    QLayoutItem* first = layout_->itemAt(firstIndex_);
    QWidget* content = area_->widget();
    if (!first || first == notMadeSpace_ || !first->widget() || !content || !content->isAncestorOf(first->widget()))
        return 0;
    return std::max(0, first->widget()->mapTo(content, QPoint(0, 0)).y());
}

size_t RowsInView::rowsWanted() const {
    // The view, and once scrolled the page below it too.
    const int scrolled = area_->verticalScrollBar()->value();
    int view = (scrolled > 0 ? 2 : 1) * area_->viewport()->height();
    if (!area_->isVisible()) {
        // Not laid out yet: the view is at most as tall as its window, or the screen.
        const QScreen* where = area_->screen();
        view = area_->window()->isVisible() ? area_->window()->height()
               : where                      ? where->availableGeometry().height()
                                            : 1080;
    }
    const int reach = std::max(0, scrolled + view - rowsTop());
    return static_cast<size_t>(reach / rowHeight()) + 1;
}

void RowsInView::setRowsNotMade(size_t count) {
    notMade_ = count;
    const int height = static_cast<int>(std::min<size_t>(count * static_cast<size_t>(rowHeight()), 1 << 24));
    if (notMadeSpace_->sizeHint().height() == height) return;
    notMadeSpace_->changeSize(0, height, QSizePolicy::Minimum, QSizePolicy::Fixed);
    layout_->invalidate();
}

bool RowsInView::eventFilter(QObject* watched, QEvent* event) {
    // Grown, or laid out now: the rows made for an estimate of its height may not fill
    // the view.
    if ((watched == viewportObject_ && event->type() == QEvent::Resize) ||
        (watched == areaObject_ && event->type() == QEvent::Show))
        askForRows();
    return QObject::eventFilter(watched, event);
}

void RowsInView::askForRows() {
    if (notMade_ > 0) emit moreRowsWanted();
}

InsetList::InsetList(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    // A container, not a control: Tab goes to the rows' buttons.
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);

    auto* panel = new StripedPanel(this);
    rows_ = new QVBoxLayout(panel);
    rows_->setContentsMargins(6, 6, 6, 6);
    rows_->setSpacing(0);
    // Rows stay at the top, then the space of the rows not made yet; the stretch after
    // them takes what is left.
    rows_->addStretch(1);
    setWidget(panel);
    inView_ = new RowsInView(this, rows_, 0);
}

}  // namespace fw
