/*
 * Draws a staged row and answers clicks and tool tips on it without a widget per row. Painting,
 * shortening the name, the remove click and the tool tip all take their rectangles from parts(),
 * so what is drawn and what responds stay in the same place. The remove control's size enters both
 * the row height and the name's width, so it has to be set before rows are laid out.
 */
#include "screens/send/staged_row_delegate.h"

#include "views/style/focus_ring.h"
#include "views/icons.h"
#include "views/plain_tool_tip.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

namespace fw {

namespace {

// Room at the row's sides and between rows for the focus ring.
constexpr int kRingRoom = kFocusRingGap + kFocusRingWidth;

}  // namespace

StagedRowDelegate::StagedRowDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// Lays the row out left to right, then mirrors icon, name and remove within the item when the
// direction is right to left. The row itself has equal margins on both sides and needs no
// mirroring. An item 40 high with a gap of 8 gives a row 32 high, starting 4 down.
StagedRowDelegate::Parts StagedRowDelegate::parts(const QRect& item, Qt::LayoutDirection direction) const {
    // The row in the middle of its item, the gap to the next row split above and below it.
    const int height = std::max(0, item.height() - kRowGap);
    const QRect row(item.left() + kRingRoom, item.top() + kRowGap / 2, item.width() - 2 * kRingRoom, height);
    const QRect icon(row.left(), row.top() + (height - kIconSize) / 2, kIconSize, kIconSize);
    // QRect::right() is the last pixel inside, hence the + 1: a row at 0 and 100 wide has right()
    // 99, so a control 20 wide starts at 80.
    const QRect remove(row.right() + 1 - removeSize_.width(), row.top() + (height - removeSize_.height()) / 2,
                       removeSize_.width(), removeSize_.height());
    // In a row too narrow for icon and control the name gets width 0, not a negative one.
    const QRect name(icon.right() + 1 + kSpacing, row.top(),
                     std::max(0, remove.left() - kSpacing - (icon.right() + 1 + kSpacing)), height);
    const auto mirrored = [&](const QRect& r) { return QStyle::visualRect(direction, item, r); };
    return {row, mirrored(icon), mirrored(name), mirrored(remove)};
}

int StagedRowDelegate::rowHeight(const QFontMetrics& metrics) const {
    // As tall as the tallest part: the icon, unless a large font or button is taller.
    return std::max({kIconSize, metrics.height(), removeSize_.height()});
}

QString StagedRowDelegate::shownName(const QString& name, const QFont& font, const QRect& item,
                                     Qt::LayoutDirection direction) const {
    // Cutting in the middle keeps the end of the name, where a file's extension is.
    return QFontMetrics(font).elidedText(name, Qt::ElideMiddle, parts(item, direction).name.width());
}

QSize StagedRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // The width allows nothing for the name, which gets what the view gives beyond it. The height
    // includes the gap that parts() takes off again.
    return {kIconSize + 2 * kSpacing + removeSize_.width() + 2 * kRingRoom, rowHeight(option.fontMetrics) + kRowGap};
}

void StagedRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const Parts at = parts(option.rect, option.direction);
    painter->save();
    index.data(Qt::DecorationRole).value<QIcon>().paint(painter, at.icon);

    // The name starts where the interface's reading starts, whatever its own direction.
    const QString name = index.data(Qt::DisplayRole).toString();
    painter->setFont(option.font);
    painter->setPen(option.palette.color(QPalette::Active, QPalette::WindowText));
    const Qt::Alignment start = option.direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    // Without AlignAbsolute Qt could swap left and right again for right-to-left text, undoing the
    // side chosen above.
    painter->drawText(at.name, static_cast<int>(start | Qt::AlignAbsolute | Qt::AlignVCenter),
                      shownName(name, option.font, option.rect, option.direction));

    // The current row carries the real remove button, which draws the symbol itself.
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    if (!view || view->currentIndex() != index) {
        const QSize symbol(kRemoveSymbolSize, kRemoveSymbolSize);
        const QRect centred(at.remove.center() - QPoint(symbol.width() / 2, symbol.height() / 2), symbol);
        secondarySymbolIcon(QStringLiteral("minus.circle.fill")).paint(painter, centred);
    }

    if (option.state & QStyle::State_HasFocus)
        paintFocusRing(painter, QRectF(at.row).adjusted(-kRingRoom, -kRingRoom, kRingRoom, kRingRoom), option.palette);
    painter->restore();
}

bool StagedRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) {
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            parts(option.rect, option.direction).remove.contains(mouse->position().toPoint())) {
            // The receiver may remove the row during the emit, so the index is not used
            // afterwards.
            emit removeClicked(index);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool StagedRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const Parts at = parts(option.rect, option.direction);
    QString tip;
    if (at.remove.contains(event->pos())) {
        tip = QStringLiteral("Remove");
    } else if (at.name.contains(event->pos())) {
        const QString name = index.data(Qt::DisplayRole).toString();
        // Shortened just as in paint(), so the full name is offered only when the row cuts it.
        if (shownName(name, option.font, option.rect, option.direction) != name) tip = plainToolTip(name);
    }
    if (tip.isEmpty()) {
        // Takes away a tip left over from another part of the row.
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), tip, view->viewport(), option.rect);
    return true;
}

}  // namespace fw
