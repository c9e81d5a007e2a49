/*
 * Keeps a copy of the app model's staged URLs and serves it to views as rows of name and icon.
 * When the staged list changes, the copy is compared with it and the difference announced as one
 * insertion, one removal or a reset. The copy is replaced only between the begin and end calls, so
 * a view never counts rows it was not told of.
 */
#include "screens/send/staged_items_model.h"

#include "model/app_model.h"
#include "transfer/file_names.h"
#include "views/file_icon.h"

#include <QFileInfo>

#include <algorithm>

namespace fw {

StagedItemsModel::StagedItemsModel(AppModel& model, QObject* parent) : QAbstractListModel(parent), model_(model) {
    shown_ = model_.staged();
    connect(&model_, &AppModel::stagedChanged, this, &StagedItemsModel::follow);
}

QString StagedItemsModel::nameOf(const QUrl& url) {
    // A folder URL with a trailing "/" still names the folder.
    QString path = url.toLocalFile();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    // The root "/" has no file name, so its path is shown instead; "/home/docs/" gives "docs".
    const QString name = QFileInfo(path).fileName();
    return displayedName(name.isEmpty() ? path : name);
}

int StagedItemsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

QVariant StagedItemsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= shown_.size()) return {};
    const QUrl& url = shown_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return nameOf(url);
    case Qt::DecorationRole: {
        // A file's icon asks the disk and the MIME database: only for rows drawn.
        auto found = icons_.constFind(url);
        if (found == icons_.constEnd()) found = icons_.insert(url, fileIcon(url.toLocalFile()));
        return *found;
    }
    default: return {};
    }
}

void StagedItemsModel::follow() {
    const QList<QUrl>& now = model_.staged();
    const qsizetype before = shown_.size(), after = now.size();
    qsizetype same = 0;  // rows alike at the start
    while (same < before && same < after && shown_.at(same) == now.at(same)) ++same;
    qsizetype sameEnd = 0;  // and at the end, not counting those
    // The bounds keep a row from counting at both ends: from A A to A, the start takes one row and
    // the end none.
    while (sameEnd < before - same && sameEnd < after - same &&
           shown_.at(before - 1 - sameEnd) == now.at(after - 1 - sameEnd))
        ++sameEnd;
    const int first = static_cast<int>(same);
    if (before - same - sameEnd == 0 && after - same - sameEnd == 0) return;
    if (before - same - sameEnd == 0) {
        beginInsertRows({}, first, static_cast<int>(after - sameEnd - 1));
        shown_ = now;
        endInsertRows();
    } else if (after - same - sameEnd == 0) {
        // From A B C D to A C D, same is 1 and sameEnd 2, so first and last are both row 1.
        beginRemoveRows({}, first, static_cast<int>(before - sameEnd - 1));
        // Runs before shown_ is replaced, as the removed URLs are read from the old list.
        for (qsizetype i = same; i < before - sameEnd; ++i) icons_.remove(shown_.at(i));
        shown_ = now;
        endRemoveRows();
    } else {
        beginResetModel();
        shown_ = now;
        icons_.clear();
        endResetModel();
    }
}

}  // namespace fw
