#pragma once
// The inset list of the My devices and History screens: a scrolling, rounded panel whose
// rows sit on alternating backgrounds. Rows are plain widgets put into rowsLayout(); the
// stripes follow the rows' order, whatever the rows are.
//
// Long lists make their rows as they come near the view (RowsInView and InsetRows below):
// a history of hundreds of transfers then costs what its first page costs, and the rows not made yet stand as empty space of their height, so
// that the scroll bar is the whole list's.

#include "screens/keyed_row_list.h"

#include <QObject>
#include <QScrollArea>
#include <QWidget>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <utility>

class QBoxLayout;
class QEvent;
class QSpacerItem;
class QVBoxLayout;

namespace fw {

// Rows in a scroll area that are made as they come near its view: how many the view
// needs now, and the space that stands for the rest. The rows go into a layout inside the
// area's widget, from firstIndex on, and the space goes right after them; the layout may
// hold other items before and after (a header, a drop zone), and the rows need not start
// at the top of the area.
class RowsInView : public QObject {
    Q_OBJECT
public:
    RowsInView(QScrollArea* area, QBoxLayout* layout, int firstIndex);

    QBoxLayout* layout() const { return layout_; }
    int firstIndex() const { return firstIndex_; }

    // How many rows, from the first, the list needs made now: those down to the view's
    // bottom and one more, so that Tab finds the next row there, and once scrolled a page
    // more. Before the area is shown its view is taken as tall as its window, or as the
    // screen.
    size_t rowsWanted() const;
    // Rows after the ones made, shown as empty space of the rows' height.
    void setRowsNotMade(size_t count);
    size_t rowsNotMade() const { return notMade_; }

signals:
    // The view moved or grew toward rows not made yet.
    void moreRowsWanted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int rowHeight() const;
    int rowsTop() const;
    void askForRows();

    QScrollArea* area_;
    // What the filter compares events against, kept as plain objects: while the area is
    // being destroyed its viewport still sends events, and the area is no scroll area
    // any more.
    const QObject* areaObject_;
    const QObject* viewportObject_;
    QBoxLayout* layout_;
    int firstIndex_;
    QSpacerItem* notMadeSpace_;
    size_t notMade_ = 0;
};

class InsetList : public QScrollArea {
    Q_OBJECT
public:
    explicit InsetList(QWidget* parent = nullptr);

    QVBoxLayout* rowsLayout() const { return rows_; }
    RowsInView* rowsInView() const { return inView_; }

    size_t rowsWanted() const { return inView_->rowsWanted(); }
    size_t rowsNotMade() const { return inView_->rowsNotMade(); }

private:
    QVBoxLayout* rows_;
    RowsInView* inView_;
};

// The rows of a list kept in step with it by id (as KeyedRowList does), made only down to
// what RowsInView::rowsWanted asks for. Rows made stay made.
template <class Row>
class InsetRows {
public:
    struct Source {
        std::function<size_t()> count;            // the list's length now
        std::function<QString(size_t)> id;        // the id of element i
        std::function<Row*(size_t)> make;         // a row for element i
        std::function<void(Row*, size_t)> update;  // brings a made row up to element i
    };

    InsetRows(InsetList* list, Source source) : InsetRows(list->rowsInView(), std::move(source)) {}
    InsetRows(RowsInView* view, Source source)
        : view_(view), source_(std::move(source)), rows_(view->layout(), view->firstIndex()) {
        // The guard ends the connection with this object, whatever outlives whom.
        QObject::connect(view, &RowsInView::moreRowsWanted, &guard_, [this] { grow(); });
    }

    // Brings every row made up to date with the list, then makes those the view needs.
    void reconcile() { reconcile(true); }

    size_t size() const { return rows_.size(); }  // rows made
    Row* at(size_t i) const { return rows_.at(i); }
    Row* row(const QString& id) const { return rows_.row(id); }

private:
    void grow() {
        if (wanted() > rows_.size()) reconcile(false);
    }
    size_t wanted() const { return std::min(source_.count(), std::max(view_->rowsWanted(), rows_.size())); }

    // Rows made since the last change of the list are up to date: growing only adds.
    void reconcile(bool updateMade) {
        // The first row made tells how tall rows are, and so how many the view needs.
        if (rows_.size() == 0 && source_.count() > 0) rows_.reconcile({source_.id(0)}, source_.make, [](Row*, size_t) {});
        const size_t made = wanted();
        std::vector<QString> ids;
        ids.reserve(made);
        for (size_t i = 0; i < made; ++i) ids.push_back(source_.id(i));
        rows_.reconcile(ids, source_.make, [&](Row* row, size_t i) {
            if (updateMade) source_.update(row, i);
        });
        view_->setRowsNotMade(source_.count() - made);
        // What is drawn behind the rows (an inset list's stripes) follows them.
        if (QWidget* behind = view_->layout()->parentWidget()) behind->update();
    }

    RowsInView* view_;
    Source source_;
    KeyedRowList<Row> rows_;
    QObject guard_;
};

}  // namespace fw
