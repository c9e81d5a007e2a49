#include "screens/inset_list.h"

#include "views/view_style.h"

#include <QLayoutItem>
#include <QPainter>
#include <QPainterPath>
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
    // Rows stay at the top; the stretch after them takes what is left.
    rows_->addStretch(1);
    setWidget(panel);
}

}  // namespace fw
