// The History and My devices lists at the lengths users reach (a history at its cap of
// 300 entries, an inbox of 100 items): rows are made as they come near the view and stay
// in the model's order, rows kept by id keep the focus, a change while the screen is
// hidden shows when it is shown again, Tab runs on into rows made later, and a row's menu
// made when it opens holds the right actions. Thousands of files staged at once scroll to
// their end at once.

#include "screens/devices/devices_view.h"
#include "screens/history/history_row.h"
#include "screens/history/history_view.h"
#include "screens/devices/inbox_row.h"
#include "screens/inset_list.h"
#include "screens/list_empty_state.h"
#include "screens/send/send_view.h"
#include "screens/send/staging_panel.h"
#include "scripted_states.h"
#include "views/download_job_view.h"
#include "views/drop_zone.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace fw::test {
namespace {

constexpr int kHistoryCap = 300;
constexpr int kInboxItems = 100;

class LongListsTest : public ScreenTest {
protected:
    std::vector<HistoryEntry> fullHistory() {
        std::vector<HistoryEntry> entries;
        for (int i = 0; i < kHistoryCap; ++i)
            entries.push_back(historyEntry(QString("h%1").arg(i), QString("file %1.pdf").arg(i), now().addDays(2)));
        return entries;
    }
    // Shown at the main window's detail size, laid out as a user sees it.
    template <class View>
    void showAtWindowSize(View& view) {
        view.resize(670, 580);
        view.show();
        settle();
    }
    static void scrollToEnd(QAbstractScrollArea* list) {
        // As a user dragging the scroll bar down: the range grows while rows are made.
        for (int i = 0; i < 50 && list->verticalScrollBar()->value() < list->verticalScrollBar()->maximum(); ++i) {
            list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
            settle();
        }
    }
    // Signs in to an account whose inbox on the service holds kInboxItems items and polls
    // it, as the screen does when it appears.
    void signInWithAFullInbox() {
        const std::string token = addSignedInAccount();
        for (int i = 0; i < kInboxItems; ++i) {
            local::SeedSpec spec;
            spec.name = "in " + std::to_string(i) + ".jpg";
            spec.bytes = "photo";
            spec.ownerBearer = token;
            spec.toSelf = true;
            spec.device = "iPhone";
            service().seedTransfer(spec);
        }
        ViewTestAccess::setToken(model(), QString::fromStdString(token));
        model().pollInbox(true);
        ASSERT_TRUE(waitUntil([&] { return model().inbox().size() == static_cast<size_t>(kInboxItems); }));
        waitForIdle();
    }
    static QStringList names(const std::vector<HistoryRow*>& rows) {
        QStringList out;
        for (HistoryRow* row : rows) out << row->values().name;
        return out;
    }
};

TEST_F(LongListsTest, HistoryAtItsCapMakesTheRowsNearTheViewAndTheRestWhenScrolledTo) {
    const std::vector<HistoryEntry> history = fullHistory();
    ViewTestAccess::setHistory(model(), history);
    HistoryView view(model());
    showAtWindowSize(view);

    const std::vector<HistoryRow*> first = view.localRows();
    ASSERT_GE(first.size(), 10u);  // the view is full
    EXPECT_LT(first.size(), 100u);
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i]->values().name, history[i].name);
    // The scroll bar stands for the whole list, not for the rows made.
    const int rowHeight = first[0]->height();
    EXPECT_GT(view.localList()->verticalScrollBar()->maximum(), (kHistoryCap - 20) * rowHeight);

    scrollToEnd(view.localList());
    const std::vector<HistoryRow*> all = view.localRows();
    ASSERT_EQ(all.size(), static_cast<size_t>(kHistoryCap));
    QStringList expected;
    for (const HistoryEntry& entry : history) expected << entry.name;
    EXPECT_EQ(names(all), expected);
    // The rows made first are the same rows still.
    EXPECT_EQ(all[0], first[0]);
    EXPECT_TRUE(all.back()->isVisible());
}

TEST_F(LongListsTest, RowsUpdatedInPlaceKeepTheirFocus) {
    std::vector<HistoryEntry> history = fullHistory();
    ViewTestAccess::setHistory(model(), history);
    HistoryView view(model());
    showAtWindowSize(view);
    HistoryRow* third = view.localRows()[2];
    third->linkButton()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(third->linkButton()->hasFocus());
    // The second row's code, selected for copying.
    QLabel* code = nullptr;
    for (QLabel* label : view.localRows()[1]->findChildren<QLabel*>())
        if (label->text() == "123 456") code = label;
    ASSERT_NE(code, nullptr);
    code->setSelection(0, 3);
    ASSERT_EQ(code->selectedText(), "123");

    // An extension changes the row's expiry; a new send comes in at the top; another
    // entry is forgotten.
    history[2].expiresAt = static_cast<double>(now().addDays(5).toMSecsSinceEpoch());
    history[2].extended = true;
    history.erase(history.begin() + 5);
    history.insert(history.begin(), historyEntry("new", "new.zip", now().addDays(3)));
    ViewTestAccess::setHistory(model(), history);
    settle();

    const std::vector<HistoryRow*> rows = view.localRows();
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[0]->values().name, "new.zip");
    EXPECT_EQ(rows[3], third);
    EXPECT_TRUE(third->linkButton()->hasFocus());
    EXPECT_EQ(code->selectedText(), "123");
    EXPECT_EQ(third->subtitleText(), "2 KB · expires in 5 days");
    EXPECT_FALSE(third->values().canExtend);
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i]->values().name, history[i].name) << i;
}

TEST_F(LongListsTest, AChangeWhileHiddenShowsWhenShownAgain) {
    std::vector<HistoryEntry> history = fullHistory();
    history[1].expiresAt = static_cast<double>(now().addSecs(60).toMSecsSinceEpoch());
    ViewTestAccess::setHistory(model(), history);
    HistoryView view(model());
    showAtWindowSize(view);
    ASSERT_FALSE(view.localRows()[1]->isDead());
    view.hide();

    // While hidden: an entry is renamed, one is forgotten, and the second one expires.
    history[0].name = "renamed.pdf";
    history.erase(history.begin() + 3);
    ViewTestAccess::setHistory(model(), history);
    clock().advance(std::chrono::minutes(2));
    view.show();
    settle();

    const std::vector<HistoryRow*> rows = view.localRows();
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[0]->values().name, "renamed.pdf");
    EXPECT_TRUE(rows[1]->isDead());
    EXPECT_EQ(rows[1]->subtitleText(), "2 KB · expired");
    EXPECT_EQ(rows[1]->shownCode(), "");
    EXPECT_EQ(rows[3]->values().name, history[3].name);
    EXPECT_EQ(view.localList()->rowsNotMade(), history.size() - rows.size());
}

TEST_F(LongListsTest, TabRunsOnIntoRowsMadeLater) {
    ViewTestAccess::setHistory(model(), fullHistory());
    HistoryView view(model());
    showAtWindowSize(view);
    const size_t madeFirst = view.localRows().size();
    scrollToEnd(view.localList());
    const std::vector<HistoryRow*> rows = view.localRows();
    ASSERT_GT(rows.size(), madeFirst);

    // From the last button of the last row made first, Tab reaches the first button of
    // the next row, and so on to the end of the list.
    for (size_t i = madeFirst - 1; i + 1 < rows.size(); ++i) {
        QWidget* next = rows[i]->menuButton()->nextInFocusChain();
        while (next && !(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
        ASSERT_EQ(next, rows[i + 1]->linkButton()) << "after row " << i;
    }
}

TEST_F(LongListsTest, AMenuMadeWhenItOpensHoldsTheRowsActions) {
    std::vector<HistoryEntry> history = fullHistory();
    ViewTestAccess::setHistory(model(), history);
    HistoryView view(model());
    showAtWindowSize(view);
    HistoryRow* row = view.localRows()[0];
    EXPECT_EQ(row->findChild<QMenu*>(), nullptr);  // no menu until it opens

    row->menuButton()->click();
    QMenu* menu = row->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->isVisible());
    QStringList items;
    for (QAction* action : menu->actions()) items << (action->isSeparator() ? QString("-") : action->text());
    EXPECT_EQ(items, QStringList({"Copy Link", "Copy Code", "Open in Browser", "-", "Extend by 3 Days", "Delete…",
                                  "Remove from This List"}));
    menu->actions()[0]->trigger();
    EXPECT_EQ(fakes().clipboard->text, history[0].url);
    menu->close();
    settle();

    // The entry changes (its code goes, it was extended): opened again, the menu says so.
    history[0].code = "";
    history[0].extended = true;
    ViewTestAccess::setHistory(model(), history);
    row->menuButton()->click();
    ASSERT_TRUE(menu->isVisible());
    items.clear();
    for (QAction* action : menu->actions())
        items << (action->isSeparator() ? QString("-") : (action->isEnabled() ? "" : "!") + action->text());
    EXPECT_EQ(items, QStringList({"Copy Link", "Open in Browser", "-", "!Extend by 3 Days", "Delete…",
                                  "Remove from This List"}));
    // Forgetting from the opened menu removes the row.
    menu->actions().back()->trigger();
    settle();
    EXPECT_EQ(view.localRows()[0]->values().name, history[1].name);
    EXPECT_EQ(model().history().size(), static_cast<size_t>(kHistoryCap - 1));
}

TEST_F(LongListsTest, HiddenPagesTakeNoPartInTheLayoutOfAList) {
    // The empty state's wrapped message was measured on every layout pass of the list.
    ViewTestAccess::setHistory(model(), fullHistory());
    HistoryView view(model());
    showAtWindowSize(view);
    QWidget* content = view.localList()->parentWidget();
    EXPECT_FALSE(view.emptyState()->isVisible());
    EXPECT_FALSE(content->hasHeightForWidth());

    ViewTestAccess::setHistory(model(), {});
    settle();
    EXPECT_TRUE(view.emptyState()->isVisible());
    EXPECT_FALSE(view.localList()->isVisible());
    EXPECT_TRUE(content->hasHeightForWidth());
}

TEST_F(LongListsTest, RowsFillTheViewAlsoWhenTheFirstIsTaller) {
    // The first item's download shows under its row: rows counted by its height alone
    // left the bottom of the view empty.
    signInWithAFullInbox();
    auto job = std::make_shared<DownloadJob>(model().inbox()[0].id, model().inbox()[0].name, 5);
    job->setState(DownloadJobState::failed("Disk full"));
    ViewTestAccess::setDownload(model(), job);
    DevicesView view(model());
    view.resize(670, 900);
    view.show();
    settle();
    ASSERT_TRUE(view.inboxRows()[0]->jobView());
    int covered = 0;
    for (InboxRow* row : view.inboxRows()) covered += row->height();
    EXPECT_GE(covered, view.inboxList()->viewport()->height());
    EXPECT_LT(view.inboxRows().size(), static_cast<size_t>(kInboxItems));
}

TEST_F(LongListsTest, InboxOfAHundredMakesTheRowsNearTheViewAndTheRestWhenScrolledTo) {
    signInWithAFullInbox();
    DevicesView view(model());
    showAtWindowSize(view);
    waitForIdle();
    std::vector<TransferMeta> inbox = model().inbox();
    const std::vector<InboxRow*> first = view.inboxRows();
    ASSERT_GE(first.size(), 5u);
    EXPECT_LT(first.size(), static_cast<size_t>(kInboxItems));

    scrollToEnd(view.inboxList());
    const std::vector<InboxRow*> all = view.inboxRows();
    ASSERT_EQ(all.size(), static_cast<size_t>(kInboxItems));
    for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i]->item().id, inbox[i].id);
    EXPECT_EQ(all[0], first[0]);

    // A poll that brings the same items with one gone keeps every other row.
    InboxRow* kept = all[50];
    inbox.erase(inbox.begin() + 10);
    ViewTestAccess::setInbox(model(), std::move(inbox));
    settle();
    EXPECT_EQ(view.inboxRows().size(), static_cast<size_t>(kInboxItems - 1));
    EXPECT_EQ(view.inboxRows()[49], kept);
}

// As a file manager's "Open With" on a large selection hands them over.
QList<QUrl> stagedFiles(int count) {
    QList<QUrl> urls;
    for (int i = 0; i < count; ++i) urls << QUrl::fromLocalFile(QString("/nowhere/file %1.txt").arg(i));
    return urls;
}

TEST_F(LongListsTest, ThousandsOfStagedFilesScrollToTheEndWithTheRangeRightFromTheStart) {
    // A few rows, then thousands: the panel is made of as many widgets for both, so the
    // window's work does not grow with the list wherever it is scrolled to.
    SendView view(model());
    showAtWindowSize(view);
    StagingPanel& panel = *view.stagingPanel();
    QScrollBar* bar = panel.scrollArea()->verticalScrollBar();
    model().stage(stagedFiles(5), std::nullopt);
    settle();
    ASSERT_EQ(view.face(), SendView::Face::staging);
    const qsizetype widgetsForFew = panel.findChildren<QWidget*>().size();
    const int rangeForFew = bar->maximum();

    constexpr int kStaged = 16000;
    model().setStaged({});
    model().stage(stagedFiles(kStaged), std::nullopt);
    settle();
    ASSERT_EQ(view.face(), SendView::Face::staging);
    // The range stands for every row from the start: a drag to the end stays there.
    const int range = bar->maximum();
    EXPECT_GT(range - rangeForFew, (kStaged - 5) * 28) << "every row at least as tall as its icon";
    bar->setValue(range);
    settle();
    EXPECT_EQ(bar->maximum(), range) << "the range changed once scrolled";
    EXPECT_EQ(bar->value(), bar->maximum()) << "the thumb jumped back";
    EXPECT_EQ(panel.findChildren<QWidget*>().size(), widgetsForFew) << "widgets made for rows scrolled to";

    // The last row stands in view, over "Drop more here", and reads its name.
    const QWidget* viewport = panel.scrollArea()->viewport();
    const QRect dropZone(panel.dropZone()->mapTo(viewport, QPoint(0, 0)), panel.dropZone()->size());
    EXPECT_TRUE(viewport->rect().intersects(dropZone));
    const QWidget* shown = viewport->childAt(viewport->rect().center().x(), dropZone.top() - 20);
    ASSERT_NE(shown, nullptr);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(shown));
    while (list && list->role() != QAccessible::List) list = list->parent();
    ASSERT_NE(list, nullptr) << "a list under the last row";
    const QPoint lastRow = shown->mapToGlobal(shown->mapFrom(viewport, QPoint(viewport->width() / 2, dropZone.top() - 20)));
    QAccessibleInterface* row = list->childAt(lastRow.x(), lastRow.y());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(QAccessible::Name), QString("file %1.txt").arg(kStaged - 1));
}

}  // namespace
}  // namespace fw::test
