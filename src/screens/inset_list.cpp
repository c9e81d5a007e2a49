#include "screens/inset_list.h"

#include "views/view_style.h"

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
    notMadeSpace_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    rows_->addItem(notMadeSpace_);
    rows_->addStretch(1);
    setWidget(panel);

    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &InsetList::askForRows);
}

int InsetList::rowHeight() const {
    // The shortest of the first rows made: a row that also shows a download is taller
    // than the rest, and the view must still be filled. Without a row, two lines of text,
    // which is about what a row is.
    int shortest = 0;
    for (int i = 0, seen = 0; i < rows_->count() && seen < 50; ++i) {
        QWidget* row = rows_->itemAt(i)->widget();
        if (!row || row->isHidden()) continue;
        ++seen;
        const int height = row->sizeHint().height();
        if (height > 0 && (shortest == 0 || height < shortest)) shortest = height;
    }
    return shortest > 0 ? shortest : 2 * fontMetrics().height();
}

size_t InsetList::rowsWanted() const {
    // The view, and once scrolled the page below it too.
    const int scrolled = verticalScrollBar()->value();
    int view = (scrolled > 0 ? 2 : 1) * viewport()->height();
    if (!isVisible()) {
        // Not laid out yet: the list is at most as tall as its window, or the screen.
        const QScreen* where = screen();
        view = window()->isVisible() ? window()->height() : where ? where->availableGeometry().height() : 1080;
    }
    const int reach = scrolled + view;
    return static_cast<size_t>(reach / rowHeight()) + 1;
}

void InsetList::setRowsNotMade(size_t count) {
    notMade_ = count;
    const int height = static_cast<int>(std::min<size_t>(count * static_cast<size_t>(rowHeight()), 1 << 24));
    if (notMadeSpace_->sizeHint().height() == height) return;
    notMadeSpace_->changeSize(0, height, QSizePolicy::Minimum, QSizePolicy::Fixed);
    rows_->invalidate();
}

void InsetList::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    askForRows();
}

void InsetList::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    // Laid out now: the rows made for an estimate of its height may not fill the view.
    askForRows();
}

void InsetList::askForRows() {
    if (notMade_ > 0) emit moreRowsWanted();
}

}  // namespace fw
