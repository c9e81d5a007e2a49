#pragma once
// Draws a staged item's row as the staging list shows it: its file icon, its name on one
// line shortened in the middle, and the remove symbol at the far end; the keyboard focus
// as a ring around the current row. A click on a row's remove symbol asks for its removal;
// the pointer over it shows "Remove", over a shortened name the whole name.

#include <QStyledItemDelegate>

namespace fw {

class StagedRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kIconSize = 28;
    static constexpr int kSpacing = 10;
    // Between two rows, as between the other parts of the card.
    static constexpr int kRowGap = 12;
    static constexpr int kRemoveSymbolSize = 16;

    explicit StagedRowDelegate(QObject* parent = nullptr);

    // The size of the remove control drawn at a row's end, so the drawn symbol and the
    // real button over the current row stand in the same place.
    void setRemoveControlSize(const QSize& size) { removeSize_ = size; }

    // Where a row's parts lie in its item rectangle, mirrored in a right-to-left interface.
    struct Parts {
        QRect row, icon, name, remove;
    };
    Parts parts(const QRect& item, Qt::LayoutDirection direction) const;
    // The name as drawn in a row of that rectangle: shortened in the middle to fit.
    QString shownName(const QString& name, const QFont& font, const QRect& item, Qt::LayoutDirection direction) const;

    // How tall a row is, its gaps left out, in a font.
    int rowHeight(const QFontMetrics& metrics) const;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

signals:
    void removeClicked(const QModelIndex& index);

private:
    QSize removeSize_{kRemoveSymbolSize + 6, kRemoveSymbolSize + 6};
};

}  // namespace fw
