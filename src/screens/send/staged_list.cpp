#include "screens/send/staged_list.h"

#include "model/app_model.h"
#include "screens/send/staged_items_model.h"
#include "screens/send/staged_row_delegate.h"
#include "views/style/view_style.h"

#include <QKeyEvent>
#include <QScrollArea>
#include <QToolButton>

#include <algorithm>

namespace fw {

StagedList::StagedList(AppModel& model, QWidget* parent) : QListView(parent), model_(model) {
    // The button first: setting the model already moves the current row.
    remove_ = new QToolButton(viewport());
    makeIconButton(remove_, QStringLiteral("minus.circle.fill"), QStringLiteral("Remove"),
                   StagedRowDelegate::kRemoveSymbolSize);
    remove_->hide();
    delegate_ = new StagedRowDelegate(this);
    delegate_->setRemoveControlSize(remove_->sizeHint());
    items_ = new StagedItemsModel(model_, this);
    setModel(items_);
    setItemDelegate(delegate_);
    // Every row is alike: where a row is and which rows a part of the view shows are
    // worked out, not measured row by row.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setAccessibleName(QStringLiteral("Items to send"));

    connect(remove_, &QToolButton::clicked, this, [this] { remove(currentIndex()); });
    connect(delegate_, &StagedRowDelegate::removeClicked, this, &StagedList::remove);

    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(items_, signal, this, &StagedList::followRows);
    connect(items_, &QAbstractItemModel::modelReset, this, &StagedList::followRows);
    keepRemoveButtonBeside();
    followRows();
}

// The button may stand in another widget, but it is the list's.
StagedList::~StagedList() { delete remove_; }

int StagedList::count() const { return items_->rowCount(); }

QString StagedList::name(int row) const { return items_->index(row).data(Qt::DisplayRole).toString(); }

QString StagedList::shownName(int row) const {
    return delegate_->shownName(name(row), font(), visualRect(items_->index(row)), layoutDirection());
}

QRect StagedList::rowRect(int row) const {
    return delegate_->parts(visualRect(items_->index(row)), layoutDirection()).row;
}

QRect StagedList::removeRect(int row) const {
    return delegate_->parts(visualRect(items_->index(row)), layoutDirection()).remove;
}

int StagedList::rowPitch() const { return delegate_->rowHeight(fontMetrics()) + StagedRowDelegate::kRowGap; }

QSize StagedList::sizeHint() const {
    // All rows, each with its half of the gaps above and below it, room for the focus
    // ring of the first and the last: the panel around scrolls them.
    return {StagedRowDelegate::kIconSize, count() * rowPitch()};
}

QSize StagedList::minimumSizeHint() const { return sizeHint(); }

void StagedList::scrollTo(const QModelIndex& index, ScrollHint) {
    // The view does not scroll itself: the panel around it does, while the keyboard is in
    // the list. A row made current by a change of the list does not move the panel under
    // the user.
    if (!index.isValid() || !(hasFocus() || remove_->hasFocus())) return;
    // Once the list is laid out again: in the middle of a removal the rows' places are not
    // yet the new ones.
    const bool asked = toShow_.isValid();
    toShow_ = index;
    if (!asked) QMetaObject::invokeMethod(this, &StagedList::showRowAsked, Qt::QueuedConnection);
}

void StagedList::showRowAsked() {
    const QModelIndex index = toShow_;
    toShow_ = QPersistentModelIndex();
    if (!index.isValid()) return;
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(up);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(this)) continue;
        const QRect rect = rowRect(index.row());
        const QRect row(viewport()->mapTo(area->widget(), rect.topLeft()), rect.size());
        area->ensureVisible(row.center().x(), row.center().y(), 0, row.height() / 2 + StagedRowDelegate::kRowGap / 2);
        return;
    }
}

void StagedList::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && event->modifiers() == Qt::NoModifier &&
        currentIndex().isValid()) {
        remove(currentIndex());
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void StagedList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QListView::currentChanged(current, previous);
    placeRemoveButton();
}

void StagedList::updateGeometries() {
    QListView::updateGeometries();
    placeRemoveButton();
}

void StagedList::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    placeRemoveButton();
}

void StagedList::moveEvent(QMoveEvent* event) {
    QListView::moveEvent(event);
    placeRemoveButton();
}

void StagedList::scrollContentsBy(int dx, int dy) {
    QListView::scrollContentsBy(dx, dy);
    placeRemoveButton();
}

bool StagedList::event(QEvent* event) {
    const bool done = QListView::event(event);
    if (event->type() == QEvent::ParentChange) keepRemoveButtonBeside();
    return done;
}

void StagedList::keepRemoveButtonBeside() {
    QWidget* host = parentWidget() ? parentWidget() : viewport();
    if (remove_->parentWidget() != host) remove_->setParent(host);
    remove_->raise();
    setTabOrder(this, remove_);
    placeRemoveButton();
}

void StagedList::remove(const QModelIndex& index) {
    if (!index.isValid()) return;
    const int row = index.row();
    const bool wasCurrent = currentIndex() == index;
    model_.unstage(items_->url(row));
    // The row that took its place is current, as in a list of files: Delete again goes on
    // down the list.
    if (wasCurrent && count() > 0) setCurrentIndex(items_->index(std::min(row, count() - 1)));
}

void StagedList::followRows() {
    // Always a current row, so the remove button stands somewhere Tab can reach.
    if (!currentIndex().isValid() && count() > 0) setCurrentIndex(items_->index(0));
    updateGeometry();
    placeRemoveButton();
}

void StagedList::placeRemoveButton() {
    const QModelIndex current = currentIndex();
    if (!current.isValid()) {
        remove_->hide();
        return;
    }
    QWidget* host = remove_->parentWidget();
    const QString name = this->name(current.row());
    remove_->setAccessibleName(QStringLiteral("Remove ") + name);
    const QRect symbol = removeRect(current.row());
    remove_->setGeometry(QRect(viewport()->mapTo(host, symbol.topLeft()), symbol.size()));
    remove_->show();
}

}  // namespace fw
