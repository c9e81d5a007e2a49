#pragma once
// The staged items as an item model, in staging order: a row's name as the user reads it,
// its file icon (looked up when the row is first drawn) and its URL. It follows the
// model's staged list; a change that adds or takes one run of items (a staging appends,
// a remove takes one) moves only those rows, so the rows around keep their place, the
// current row and the keyboard focus.

#include <QAbstractListModel>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QUrl>

namespace fw {

class AppModel;

class StagedItemsModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit StagedItemsModel(AppModel& model, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    QUrl url(int row) const { return shown_.value(row); }
    // The name a row shows: the item's last path component, made readable.
    static QString nameOf(const QUrl& url);

private:
    void follow();

    AppModel& model_;
    QList<QUrl> shown_;
    mutable QHash<QUrl, QIcon> icons_;  // the rows drawn so far
};

}  // namespace fw
