// The staging panel's items by keyboard and mouse, and its summary when the panel is
// narrow: the list is one Tab stop whose current row Delete removes, the remove button on
// that row is the next stop and is named after it, the arrows and End bring the current
// row into the panel's view, a click on any row's remove symbol removes that row, and the
// summary shortens the archive's name only, never the count or the size.
#include "send_receive_fixture.h"

#include "screens/send/send_view.h"
#include "screens/send/staged_list.h"
#include "screens/send/staging_panel.h"
#include "views/elided_label.h"

#include <QAccessible>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QToolTip>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>
#include <QHelpEvent>

#include <gtest/gtest.h>

#include <functional>

namespace fw::test {
namespace {

class StagedListTest : public SendReceiveTest {
protected:
    StagingPanel& panel() { return *shownOnce(view_).stagingPanel(); }
    void stageNamed(int count) {
        QList<QUrl> urls;
        for (int i = 0; i < count; ++i) urls << QUrl::fromLocalFile(QStringLiteral("/staged/file %1.txt").arg(i));
        model().stage(urls, std::nullopt);
        QCoreApplication::processEvents();
    }
    QStringList stagedNames() {
        QStringList names;
        for (const QUrl& url : model().staged()) names << url.fileName();
        return names;
    }
    // Whether the row lies wholly inside the panel's view.
    bool rowInView(int row) {
        StagedList* list = panel().stagedList();
        QWidget* viewport = panel().scrollArea()->viewport();
        const QRect rect = list->rowRect(row);
        return viewport->rect().contains(QRect(list->viewport()->mapTo(viewport, rect.topLeft()), rect.size()));
    }
    // Whether the remove button stands, on screen, where the current row draws its symbol.
    bool removeButtonOverCurrentRow() {
        StagedList* list = panel().stagedList();
        QToolButton* button = panel().removeButton();
        const QRect symbol = list->removeRect(list->currentIndex().row());
        return button->isVisible() && QRect(button->mapToGlobal(QPoint(0, 0)), button->size()) ==
                                          QRect(list->viewport()->mapToGlobal(symbol.topLeft()), symbol.size());
    }
    void press(Qt::Key key) {
        QTest::keyClick(QApplication::focusWidget(), key);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<SendView> view_;
};

TEST_F(StagedListTest, TabReachesTheListThenTheRemoveButtonAndDeleteRemovesTheCurrentRow) {
    StagingPanel& p = panel();
    stageNamed(4);
    p.clearButton()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), p.stagedList());
    EXPECT_EQ(p.stagedList()->currentIndex().row(), 0);

    press(Qt::Key_Down);
    press(Qt::Key_Delete);
    EXPECT_EQ(stagedNames(), QStringList({"file 0.txt", "file 2.txt", "file 3.txt"}));
    // The row after the removed one is current, and the button names it.
    EXPECT_EQ(p.stagedList()->currentIndex().row(), 1);
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), p.removeButton());
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(p.removeButton());
    EXPECT_EQ(button->text(QAccessible::Name), "Remove file 2.txt");
    EXPECT_TRUE(p.removeButton()->isVisible());

    // Space presses it; it stays, on the row that moved up, with the focus.
    press(Qt::Key_Space);
    EXPECT_EQ(stagedNames(), QStringList({"file 0.txt", "file 3.txt"}));
    EXPECT_EQ(QApplication::focusWidget(), p.removeButton());
    EXPECT_EQ(button->text(QAccessible::Name), "Remove file 3.txt");
    EXPECT_TRUE(removeButtonOverCurrentRow());
}

// The button stands beside the list, not inside it, and follows the row as the panel
// around it changes.
TEST_F(StagedListTest, TheRemoveButtonStaysOverTheCurrentRowsSymbol) {
    StagingPanel& p = panel();
    stageNamed(60);
    StagedList* list = p.stagedList();
    list->setCurrentIndex(list->model()->index(40, 0));
    QCoreApplication::processEvents();
    const struct Change {
        const char* what;
        std::function<void()> make;
    } changes[] = {
        {"the current row", [list] { list->setCurrentIndex(list->model()->index(41, 0)); }},
        {"the window narrower", [this] { view_->resize(560, 680); }},
        {"the window wider", [this] { view_->resize(900, 680); }},
        {"the panel scrolled",
         [&p] {
             QScrollBar* bar = p.scrollArea()->verticalScrollBar();
             bar->setValue(bar->maximum());
         }},
        {"the list lower in the card", [list] { list->move(list->x(), list->y() + 30); }},
        {"right to left", [this] { view_->setLayoutDirection(Qt::RightToLeft); }},
        {"the list in another widget",
         [list, &p] {
             list->setParent(p.scrollArea()->widget());
             list->show();
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.make();
        QCoreApplication::processEvents();
        EXPECT_TRUE(removeButtonOverCurrentRow());
    }
}

TEST_F(StagedListTest, ThePanelScrollsToTheCurrentRowAsTheKeysMoveIt) {
    StagingPanel& p = panel();
    constexpr int kStaged = 2000;
    stageNamed(kStaged);
    p.stagedList()->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    ASSERT_FALSE(rowInView(kStaged - 1));

    press(Qt::Key_End);
    EXPECT_EQ(p.stagedList()->currentIndex().row(), kStaged - 1);
    EXPECT_TRUE(rowInView(kStaged - 1));
    press(Qt::Key_Home);
    EXPECT_TRUE(rowInView(0));
    for (int i = 0; i < 30; ++i) press(Qt::Key_Down);
    EXPECT_TRUE(rowInView(30));
}

// Page Down and Page Up step by the rows the panel shows, not by the list's own height
// (which holds every row), and the row they reach is in the panel's view.
TEST_F(StagedListTest, PageKeysMoveByTheRowsThePanelShows) {
    for (const int staged : {200, 2000}) {
        SCOPED_TRACE(staged);
        if (!model().staged().empty()) panel().clearButton()->click();
        stageNamed(staged);
        StagingPanel& p = panel();
        StagedList* list = p.stagedList();
        list->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Home);
        const int viewHeight = p.scrollArea()->viewport()->height();
        ASSERT_LT(viewHeight, staged * list->rowPitch()) << "the list fits the view";

        int before = list->currentIndex().row();
        for (int page = 1; page <= 3; ++page) {
            press(Qt::Key_PageDown);
            const int now = list->currentIndex().row();
            EXPECT_GT(now - before, 1) << "page " << page;
            EXPECT_LE((now - before) * list->rowPitch(), viewHeight) << "more than a view at page " << page;
            EXPECT_TRUE(rowInView(now)) << "page " << page;
            before = now;
        }
        for (int page = 1; page <= 3; ++page) press(Qt::Key_PageUp);
        EXPECT_EQ(list->currentIndex().row(), 0);
        EXPECT_TRUE(rowInView(0));
        // At the end a page goes no further than the last row.
        press(Qt::Key_End);
        press(Qt::Key_PageDown);
        EXPECT_EQ(list->currentIndex().row(), staged - 1);
    }
}

// Removing a row far down by keyboard leaves the rows around it where they stood: the
// panel scrolled to the rows' places from before the removal and back.
TEST_F(StagedListTest, DeleteFarDownLeavesTheRowsWhereTheyStand) {
    StagingPanel& p = panel();
    stageNamed(300);
    // Short of the end, where the view growing as "Counting files…" goes moves nothing.
    ASSERT_TRUE(settle([this] { return !model().planning(); }));
    QScrollBar* bar = p.scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum() - 100);
    QCoreApplication::processEvents();
    StagedList* list = p.stagedList();
    ASSERT_TRUE(rowInView(298));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->rowRect(298).center());
    QCoreApplication::processEvents();
    ASSERT_TRUE(list->hasFocus());
    const QWidget* viewport = p.scrollArea()->viewport();
    const int before = list->viewport()->mapTo(viewport, list->rowRect(298).topLeft()).y();

    press(Qt::Key_Delete);
    ASSERT_TRUE(settle([this] { return !model().planning(); }));
    EXPECT_EQ(stagedNames().size(), 299);
    EXPECT_EQ(list->currentIndex().row(), 298);
    EXPECT_EQ(list->viewport()->mapTo(viewport, list->rowRect(298).topLeft()).y(), before);
}

// The list does not scroll itself: a turn of the wheel over its rows scrolls the panel.
TEST_F(StagedListTest, TheWheelOverTheRowsScrollsThePanel) {
    StagingPanel& p = panel();
    stageNamed(200);
    StagedList* list = p.stagedList();
    QScrollBar* bar = p.scrollArea()->verticalScrollBar();
    ASSERT_EQ(bar->value(), 0);
    QWidget* window = list->window();
    const QPoint over = list->viewport()->mapTo(window, list->rowRect(2).center());
    QWheelEvent wheel(over, window->mapToGlobal(over), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::instance()->notify(window->windowHandle(), &wheel);
    QCoreApplication::processEvents();
    EXPECT_GT(bar->value(), 0);
}

TEST_F(StagedListTest, AClickOnARowsRemoveSymbolRemovesThatRow) {
    StagingPanel& p = panel();
    stageNamed(3);
    StagedList* list = p.stagedList();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->removeRect(2).center());
    EXPECT_EQ(stagedNames(), QStringList({"file 0.txt", "file 1.txt"}));
    // A click on a row elsewhere removes nothing.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->rowRect(1).center());
    EXPECT_EQ(stagedNames(), QStringList({"file 0.txt", "file 1.txt"}));
}

// What the pointer shows over a row: "Remove" over its remove symbol, the whole name over
// a name that is shortened, nothing over a name shown whole.
TEST_F(StagedListTest, ThePointerOverARowShowsWhatItCannotRead) {
    StagingPanel& p = panel();
    const QString longName = QString(300, QLatin1Char('x')) + QStringLiteral(".txt");
    model().stage({QUrl::fromLocalFile(QStringLiteral("/staged/short.txt")),
                   QUrl::fromLocalFile(QStringLiteral("/staged/") + longName)},
                  std::nullopt);
    QCoreApplication::processEvents();
    StagedList* list = p.stagedList();
    ASSERT_NE(list->shownName(1), longName) << "the long name is shortened";
    const auto tipAt = [list](const QPoint& at) {
        // A tip goes a moment after it is told to.
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
        QHelpEvent event(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &event);
        QCoreApplication::processEvents();
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    const QRect shortRow = list->rowRect(0), longRow = list->rowRect(1);
    EXPECT_EQ(tipAt(list->removeRect(1).center()), "Remove");
    EXPECT_EQ(tipAt(QPoint(longRow.left() + 60, longRow.center().y())), longName);
    EXPECT_EQ(tipAt(QPoint(shortRow.left() + 60, shortRow.center().y())), "");
    QToolTip::hideText();
}

TEST_F(StagedListTest, ANarrowSummaryShortensTheNameNeverTheCountOrTheSize) {
    // Longer than the summary's two lines hold at these widths.
    const QString longName = QStringLiteral("Ferrywell files from the shared folder of the northern and the southern "
                                            "region, the final and the draft versions 20261219-0936.zip");
    const struct Case {
        const char* what;
        SendPlan plan;
        QString before, after;  // kept whole
    } cases[] = {
        {"fifteen files zipped", zipPlan(longName, 15, 1992294), QStringLiteral("15 files · 1.9 MB · sent as \u2068"),
         QStringLiteral("\u2069")},
        {"one file", singlePlan(QStringLiteral("Quarterly report of the northern and the southern region, the final and the "
                                                "draft versions with every appendix.pdf"),
                                 2048),
         QStringLiteral("\u2068"), QStringLiteral("\u2069 · 2 KB")},
    };
    for (const Case& c : cases) {
        Access::setStaged(model(), {QUrl::fromLocalFile(QStringLiteral("/staged/a"))});
        Access::setStagedPlan(model(), c.plan);
        for (const int width : {500, 560, 620}) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(width));
            StagingPanel staging(model());
            staging.resize(width, 500);
            staging.show();
            QCoreApplication::processEvents();
            const QString shown = staging.summaryLabel()->text();
            ASSERT_NE(shown, staging.summaryText()) << "the line is shortened at this width";
            EXPECT_TRUE(shown.startsWith(c.before)) << shown.toStdString();
            EXPECT_TRUE(shown.endsWith(c.after)) << shown.toStdString();
            EXPECT_TRUE(shown.contains(QStringLiteral("…"))) << shown.toStdString();
            // In the summary's lines, none wider than it.
            EXPECT_LE(staging.summaryLabel()->heightForWidth(staging.summaryLabel()->width()),
                      staging.summaryLabel()->height());
        }
    }
}

}  // namespace
}  // namespace fw::test
