#pragma once
// The inset list of the My devices and History screens: a scrolling, rounded panel whose
// rows sit on alternating backgrounds. Rows are plain widgets put into rowsLayout(); the
// stripes follow the rows' order, whatever the rows are.
//
// Long lists make their rows as they come near the view (InsetRows below): a history of
// hundreds of transfers then costs what its first page costs, and the rows not made yet
// stand as empty space of their height, so that the scroll bar is the whole list's.

#include "screens/keyed_row_list.h"

#include <QObject>
#include <QScrollArea>
#include <QWidget>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <utility>

class QSpacerItem;
class QVBoxLayout;

namespace fw {

class InsetList : public QScrollArea {
    Q_OBJECT
public:
    explicit InsetList(QWidget* parent = nullptr);

    QVBoxLayout* rowsLayout() const { return rows_; }

    // How many rows, from the top, the list needs made now: those down to the view's
    // bottom and one more, so that Tab finds the next row there, and once scrolled a page
    // more. Before the list is shown its view is taken as tall as its window, or as the
    // screen.
    size_t rowsWanted() const;
    // Rows after the ones made, shown as empty space of the rows' height.
    void setRowsNotMade(size_t count);
    size_t rowsNotMade() const { return notMade_; }

signals:
    // The view moved or grew toward rows not made yet.
    void moreRowsWanted();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int rowHeight() const;
    void askForRows();

    QVBoxLayout* rows_;
    QSpacerItem* notMadeSpace_;
    size_t notMade_ = 0;
};

// The rows of an InsetList kept in step with a list by id (as KeyedRowList does), made
// only down to what InsetList::rowsWanted asks for. Rows made stay made.
template <class Row>
class InsetRows {
public:
    struct Source {
        std::function<size_t()> count;            // the list's length now
        std::function<QString(size_t)> id;        // the id of element i
        std::function<Row*(size_t)> make;         // a row for element i
        std::function<void(Row*, size_t)> update;  // brings a made row up to element i
    };

    InsetRows(InsetList* list, Source source) : list_(list), source_(std::move(source)), rows_(list->rowsLayout()) {
        // The guard ends the connection with this object, whatever outlives whom.
        QObject::connect(list, &InsetList::moreRowsWanted, &guard_, [this] { grow(); });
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
    size_t wanted() const { return std::min(source_.count(), std::max(list_->rowsWanted(), rows_.size())); }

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
        list_->setRowsNotMade(source_.count() - made);
        // The stripes follow the rows.
        list_->widget()->update();
    }

    InsetList* list_;
    Source source_;
    KeyedRowList<Row> rows_;
    QObject guard_;
};

}  // namespace fw
