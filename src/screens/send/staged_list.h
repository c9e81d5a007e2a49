#pragma once
// The staged items of the staging panel, one row each, in an item view that draws only
// the rows in view: thousands of files cost what a screenful costs. The view is as tall as
// all its rows and scrolls with the panel around it, so the panel's scroll bar stands for
// the whole list from the start.
//
// By keyboard the list is one Tab stop, its current row ringed; the arrows move the
// current row (the panel scrolls to it), Page Up and Page Down by the rows the panel shows,
// and Delete removes it. A real remove button stands at the end of the current row, next
// in Tab order, named after that row's item for screen readers; every other row draws the
// same symbol, which a click also removes.
// The button is a child of the list's parent, laid over the row: a screen reader sees an
// item view's rows, never widgets inside it, and would not find the button there.

#include <QListView>
#include <QPersistentModelIndex>

class QScrollArea;
class QToolButton;

namespace fw {

class AppModel;
class StagedItemsModel;
class StagedRowDelegate;

class StagedList : public QListView {
    Q_OBJECT
public:
    explicit StagedList(AppModel& model, QWidget* parent = nullptr);
    ~StagedList() override;

    StagedItemsModel* items() const { return items_; }
    StagedRowDelegate* rowDelegate() const { return delegate_; }
    // The button over the current row.
    QToolButton* removeButton() const { return remove_; }

    int count() const;
    QString name(int row) const;
    // The name as the row draws it now, shortened to its width.
    QString shownName(int row) const;
    // Where the row's remove symbol is, in the view's viewport.
    QRect removeRect(int row) const;
    QRect rowRect(int row) const;
    // A row's height and the gap to the next.
    int rowPitch() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void updateGeometries() override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool event(QEvent* event) override;

private:
    void remove(const QModelIndex& index);
    void followRows();
    void placeRemoveButton();
    // Beside the list in its parent, next after it in Tab order.
    void keepRemoveButtonBeside();
    void showRowAsked();
    // The scroll area around the list that scrolls it, if any.
    QScrollArea* enclosingArea() const;

    AppModel& model_;
    StagedItemsModel* items_;
    StagedRowDelegate* delegate_;
    QToolButton* remove_;
    QPersistentModelIndex toShow_;  // the row the panel is to bring into view
};

}  // namespace fw
