#pragma once
// Rows of a list kept in step with the model by id: a row whose id stays is updated in
// place (so a progress tick or a changed expiry never rebuilds the list, and a focused
// button keeps its focus), new ids get new rows and rows whose id left are removed.

#include <QBoxLayout>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace fw {

template <class Row>
class KeyedRowList {
public:
    // Rows go into `layout` from position `firstIndex` on; the layout may hold other
    // widgets before and after them.
    explicit KeyedRowList(QBoxLayout* layout, int firstIndex = 0) : layout_(layout), firstIndex_(firstIndex) {}

    // ids: the wanted order. make(i) builds the row of ids[i]; update(row, i) brings an
    // existing row up to date. Costs time in step with the rows, however many: rows are
    // found by id, and only rows that change place are moved.
    void reconcile(const std::vector<QString>& ids, const std::function<Row*(size_t)>& make,
                   const std::function<void(Row*, size_t)>& update) {
        // Rows are found by id in places_; a row taken for the new list leaves a null in
        // rows_, so that what stays non-null there is what went away.
        std::vector<std::pair<QString, QPointer<Row>>> next;
        next.reserve(ids.size());
        std::vector<qsizetype> placeBefore;  // each next row's place before, -1 for new
        placeBefore.reserve(ids.size());
        for (size_t i = 0; i < ids.size(); ++i) {
            auto found = places_.find(ids[i]);
            Row* row = nullptr;
            qsizetype place = -1;
            if (found != places_.end() && rows_[static_cast<size_t>(*found)].second) {
                place = *found;
                row = rows_[static_cast<size_t>(place)].second;
                rows_[static_cast<size_t>(place)].second = nullptr;  // taken: an id listed twice gets a row each
                places_.erase(found);
                update(row, i);
            } else {
                row = make(i);
            }
            next.emplace_back(ids[i], row);
            placeBefore.push_back(place);
        }
        // What is left belongs to ids that went away, from the last on, so that each
        // removal moves only the layout's items after it. A row may be the sender of
        // the action that removed it, so it is deleted once control is back in the loop.
        for (size_t i = rows_.size(); i-- > 0;) {
            Row* row = rows_[i].second;
            if (!row) continue;
            takeOut(firstIndex_ + static_cast<int>(i), row);
            row->hide();
            row->deleteLater();
        }
        // The rows kept are now in the layout in their old order, from firstIndex on.
        // When that order holds in the new list (the usual case: rows added or removed),
        // only the new rows go in, each at its place; otherwise all rows go in anew.
        bool keptInOrder = true;
        for (size_t i = 0, lastPlace = 0; i < next.size(); ++i) {
            if (placeBefore[i] < 0) continue;
            if (static_cast<size_t>(placeBefore[i]) < lastPlace) keptInOrder = false;
            lastPlace = static_cast<size_t>(placeBefore[i]);
        }
        if (!keptInOrder) {
            std::vector<std::pair<qsizetype, Row*>> kept;  // in the layout's order
            for (size_t i = 0; i < next.size(); ++i)
                if (placeBefore[i] >= 0) kept.emplace_back(placeBefore[i], next[i].second);
            std::sort(kept.begin(), kept.end());
            for (size_t i = kept.size(); i-- > 0;) takeOut(firstIndex_ + static_cast<int>(i), kept[i].second);
        }
        for (size_t i = 0; i < next.size(); ++i) {
            Row* row = next[i].second;
            if (placeBefore[i] < 0 || !keptInOrder) layout_->insertWidget(firstIndex_ + static_cast<int>(i), row);
            row->show();
        }
        rows_ = std::move(next);
        places_.clear();
        places_.reserve(static_cast<qsizetype>(rows_.size()));
        // From the last on: of rows with the same id, the first is found first.
        for (size_t i = rows_.size(); i-- > 0;) places_.insert(rows_[i].first, static_cast<qsizetype>(i));
    }

    Row* row(const QString& id) const {
        const auto found = places_.find(id);
        return found == places_.end() ? nullptr : rows_[static_cast<size_t>(*found)].second.data();
    }
    size_t size() const { return rows_.size(); }
    Row* at(size_t i) const { return rows_[i].second; }
    std::vector<QString> ids() const {
        std::vector<QString> out;
        for (const auto& entry : rows_) out.push_back(entry.first);
        return out;
    }

private:
    // Takes the row out of the layout, where it should stand at index. The
    // layout holds the rows in rows_'s order, so the index is known and no search runs,
    // unless another hand moved them.
    void takeOut(int index, Row* row) {
        QLayoutItem* item = layout_->itemAt(index);
        if (item && item->widget() == row)
            delete layout_->takeAt(index);
        else
            layout_->removeWidget(row);
    }

    QBoxLayout* layout_;
    int firstIndex_;
    std::vector<std::pair<QString, QPointer<Row>>> rows_;
    QMultiHash<QString, qsizetype> places_;  // each id's rows, by their place in rows_
};

// The rows a list has made so far, in its order: of a KeyedRowList, or of a list that
// makes its rows as they come into view.
template <class List>
auto rowsMadeSoFar(const List& list) {
    std::vector<decltype(list.at(0))> rows;
    rows.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) rows.push_back(list.at(i));
    return rows;
}

}  // namespace fw
