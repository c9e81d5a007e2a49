#pragma once
// Rows of a list kept in step with the model by id: a row whose id stays is updated in
// place (so a progress tick or a changed expiry never rebuilds the list, and a focused
// button keeps its focus), new ids get new rows and rows whose id left are removed.

#include <QBoxLayout>
#include <QPointer>
#include <QString>
#include <QWidget>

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
    // existing row up to date.
    void reconcile(const std::vector<QString>& ids, const std::function<Row*(size_t)>& make,
                   const std::function<void(Row*, size_t)>& update) {
        std::vector<std::pair<QString, QPointer<Row>>> next;
        next.reserve(ids.size());
        for (size_t i = 0; i < ids.size(); ++i) {
            Row* row = take(ids[i]);
            if (row) {
                update(row, i);
            } else {
                row = make(i);
            }
            next.emplace_back(ids[i], row);
        }
        // What is left belongs to ids that went away. A row may be the sender of the
        // action that removed it, so it is deleted once control is back in the loop.
        for (auto& [id, row] : rows_) {
            if (!row) continue;
            layout_->removeWidget(row);
            row->hide();
            row->deleteLater();
        }
        rows_ = std::move(next);
        for (size_t i = 0; i < rows_.size(); ++i) {
            Row* row = rows_[i].second;
            const int wanted = firstIndex_ + static_cast<int>(i);
            if (layout_->indexOf(row) != wanted) {
                layout_->removeWidget(row);
                layout_->insertWidget(wanted, row);
            }
            row->show();
        }
    }

    Row* row(const QString& id) const {
        for (const auto& [key, row] : rows_)
            if (key == id) return row;
        return nullptr;
    }
    size_t size() const { return rows_.size(); }
    Row* at(size_t i) const { return rows_[i].second; }
    std::vector<QString> ids() const {
        std::vector<QString> out;
        for (const auto& entry : rows_) out.push_back(entry.first);
        return out;
    }

private:
    Row* take(const QString& id) {
        for (auto it = rows_.begin(); it != rows_.end(); ++it) {
            if (it->first != id) continue;
            Row* row = it->second;
            rows_.erase(it);
            return row;
        }
        return nullptr;
    }

    QBoxLayout* layout_;
    int firstIndex_;
    std::vector<std::pair<QString, QPointer<Row>>> rows_;
};

}  // namespace fw
