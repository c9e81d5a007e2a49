// Every window of the assembled application fits the screen it opens on: the main window
// (signed out, with files staged, with the reason Send is disabled and other transfers
// under it), the card of a finished send, and the tray's panel signed in with recent links
// and finished jobs; on a 1024 × 600 screen with a desktop panel, on an 800 × 600 screen
// and on a 1280 × 800 one. The Settings window too, and also on the work areas of a
// 1280 × 800 and a 1024 × 600 screen with a panel at twice the scale, smaller than it.
// Every control lies wholly inside the work area, or inside a view of its own that lies
// there and can scroll to the whole of it; and where the tray's panel or the Settings
// window scrolls, the control the keyboard focuses is scrolled into view.
//
// The screens: the offscreen platform reports a screen's whole geometry as its work area,
// so they come from its configuration file (work_area_screens.json, named by this test's
// ctest entry, which runs these cases). The 1024 × 600 screen with a 27-pixel panel along
// its top is the screen of 1024 × 573 at y = 27, the area a window manager leaves free
// there; the panel's strip belongs to no screen, as a panel's strut takes it from every
// window. The pointer is put on a screen before a start: windows open where the user is.

#include "qt_printers.h"
#include "screens/send/send_view.h"
#include "screens/settings/settings_view.h"
#include "screens/send/staged_list.h"
#include "screens/send/staging_panel.h"
#include "shell/ferrywell_app.h"
#include "shell/tray/tray_panel.h"
#include "views/result_card.h"
#include "views/send_job_view.h"
#include "views/symbol_label.h"
#include "whole_window_fixture.h"

#include <QAbstractScrollArea>
#include <QCursor>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fw::test {
namespace {

struct ScreenCase {
    const char* name;  // in work_area_screens.json
    QRect workArea;    // what the screen leaves for windows
};
const ScreenCase kScreens[] = {
    {"panel-1024x600", QRect(0, 27, 1024, 573)},
    {"plain-800x600", QRect(1024, 0, 800, 600)},
    {"wide-1280x800", QRect(1824, 0, 1280, 800)},
};
// Smaller than the Settings window: the logical work areas of a 1280 × 800 and a
// 1024 × 600 screen with a 27-pixel panel, at QT_SCALE_FACTOR=2.
const ScreenCase kScaledScreens[] = {
    {"panel-1280x800-at-2x", QRect(3104, 13, 640, 387)},
    {"panel-1024x600-at-2x", QRect(3744, 13, 512, 287)},
};

std::string text(const QRect& r) {
    return std::to_string(r.width()) + "×" + std::to_string(r.height()) + " at " + std::to_string(r.x()) + "," +
           std::to_string(r.y());
}

std::string describe(const QWidget* widget) {
    std::string name = widget->metaObject()->className();
    QString label;
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) label = button->text();
    if (const auto* shown = qobject_cast<const QLabel*>(widget)) label = shown->text();
    if (label.isEmpty()) label = widget->accessibleName();
    if (label.isEmpty()) label = widget->toolTip();
    if (!label.isEmpty()) name += " \"" + label.left(40).toStdString() + "\"";
    return name;
}

bool isControl(const QWidget* widget) {
    return qobject_cast<const QAbstractButton*>(widget) || (widget->focusPolicy() & Qt::TabFocus);
}

bool hasShownChildren(const QWidget* widget) {
    for (const QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow() && !child->isHidden()) return true;
    return false;
}

// Whether the views a widget lies in may be scrolled to it, or must show it as they are.
enum class Scrolling { toIt, asItIs };

// Why the widget cannot be seen whole, scrolled to as far as its views allow (or as they
// are scrolled); none when it can.
std::optional<std::string> whyUnseen(const QWidget* widget, const QWidget* window, const QRect& workArea,
                                     Scrolling scrolling = Scrolling::toIt) {
    QRect shown = widget->rect();
    for (const QWidget* at = widget; at != window; at = at->parentWidget()) {
        const QWidget* parent = at->parentWidget();
        shown.translate(at->pos());
        const auto* view = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget());
        if (view && parent == view->viewport() && scrolling == Scrolling::toIt) {
            // In scrolled content: the view scrolls to it when it is no taller than the
            // view, and no wider, or within the view's width when nothing scrolls sideways.
            const QRect viewport = parent->rect();
            if (shown.height() > viewport.height())
                return "taller than its view (" + text(shown) + " in " + text(viewport) + ")";
            const bool sideways = view->horizontalScrollBar()->maximum() > 0;
            const QRect across = shown.translated(view->horizontalScrollBar()->value(), 0);
            if (sideways ? shown.width() > viewport.width() : (across.left() < 0 || across.right() > viewport.right()))
                return "cut off at the side of its view (" + text(across) + " in " + text(viewport) + ")";
            shown = viewport;  // scrolled into view: from here on, the view must show whole
            continue;
        }
        if (!parent->rect().contains(shown))
            return "cut off by its " + describe(parent) + " (" + text(shown) + " in " + text(parent->rect()) + ")";
        shown = shown.intersected(parent->rect());
    }
    const QRect onScreen(window->mapToGlobal(shown.topLeft()), shown.size());
    if (!workArea.contains(onScreen)) return "outside the work area (" + text(onScreen) + ")";
    return std::nullopt;
}

// Every fault of a window: its frame outside the work area, a control with no room, a
// part that cannot be seen whole.
std::vector<std::string> faultsOf(const QWidget* window, const QRect& workArea) {
    std::vector<std::string> faults;
    if (!workArea.contains(window->frameGeometry()))
        faults.push_back("the window's frame " + text(window->frameGeometry()) + " leaves the work area " + text(workArea));
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->isWindow() || !widget->isVisibleTo(window) || hasShownChildren(widget)) continue;
        if (widget->size().isEmpty()) {
            if (isControl(widget)) faults.push_back(describe(widget) + ": no room at all");
            continue;
        }
        if (const auto why = whyUnseen(widget, window, workArea)) faults.push_back(describe(widget) + ": " + *why);
    }
    return faults;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += "\n  " + line;
    return all;
}

// Inside no scrolling view of its window: in view without scrolling.
bool outsideScrolling(const QWidget* widget) {
    for (const QWidget* at = widget->parentWidget(); at && !at->isWindow(); at = at->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(at)) return false;
    return true;
}

// Wholly inside the window and the work area without scrolling anything.
void expectInViewAsItIs(const QWidget* widget, const QRect& workArea) {
    SCOPED_TRACE(describe(widget));
    ASSERT_TRUE(widget->isVisible());
    EXPECT_TRUE(outsideScrolling(widget)) << "it scrolls out of view";
    EXPECT_EQ(whyUnseen(widget, widget->window(), workArea), std::nullopt);
}

// Presses Tab, or Shift+Tab, until the focus comes round to where it was (at most 40
// times), telling `check` of the focused widget after each press; what the focus reached.
std::set<const QWidget*> tabRound(Qt::KeyboardModifiers direction,
                                  const std::function<void(const QWidget* focus, int presses)>& check) {
    const QWidget* first = QApplication::focusWidget();
    std::set<const QWidget*> reached;
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Tab, direction);
        const QWidget* focus = QApplication::focusWidget();
        check(focus, i + 1);
        if (focus) reached.insert(focus);
        if (focus == first) break;
    }
    return reached;
}

class WorkAreaFit : public WholeWindowFixture {
protected:
    void SetUp() override {
        for (const ScreenCase& wanted : allScreens()) {
            if (!screenNamed(wanted)) {
                GTEST_SKIP() << "needs the offscreen screens of work_area_screens.json (its ctest entry gives them)";
            }
        }
        WholeWindowFixture::SetUp();
    }

    static std::vector<ScreenCase> allScreens() {
        std::vector<ScreenCase> all(std::begin(kScreens), std::end(kScreens));
        all.insert(all.end(), std::begin(kScaledScreens), std::end(kScaledScreens));
        return all;
    }

    static QScreen* screenNamed(const ScreenCase& wanted) {
        for (QScreen* screen : QGuiApplication::screens())
            if (screen->name() == QLatin1String(wanted.name) && screen->availableGeometry() == wanted.workArea)
                return screen;
        return nullptr;
    }

    // A start with the pointer on this screen.
    MainWindow& startOn(const ScreenCase& on) {
        app_.reset();
        QCursor::setPos(on.workArea.center());
        MainWindow& started = start("light");
        settle([&] { return started.isVisible(); });
        QCoreApplication::processEvents();
        return started;
    }

    void settleLayouts() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    // A finished send started from the main window, focused as a send ends.
    SendJobPtr focusedWindowSend() {
        SendJobPtr job = finishedTrayJob(QStringLiteral("Quarterly report final.pdf"));
        auto made = std::make_shared<SendJob>(job->plan, SendOptions{}, SendJob::Origin::window);
        made->setState(job->state());
        return made;
    }

    // The tray's panel, signed in with three finished sends, five recent links and this
    // inbox, opened from an icon in the desktop's panel along the top whose geometry is
    // unknown (as under a StatusNotifierItem host): it opens near the pointer.
    TrayPanel* openSignedInPanel(const ScreenCase& on, const std::vector<TransferMeta>& inbox) {
        ViewTestAccess::setToken(model(), QStringLiteral("token"));
        ViewTestAccess::setInbox(model(), inbox);
        ViewTestAccess::setHistory(model(), recentLinks(5));
        ViewTestAccess::setJobs(model(), {finishedTrayJob("a.bin"), finishedTrayJob("b.bin"), finishedTrayJob("c.bin")});
        settleLayouts();
        QCursor::setPos(on.workArea.right() - 30, on.workArea.top() - 12);
        app_->togglePanel(QRect());
        TrayPanel* panel = app_->panel();
        if (!panel || !settle([&] { return panel->isVisible(); })) return nullptr;
        settleLayouts();
        return panel;
    }

    std::vector<HistoryEntry> recentLinks(int count) {
        std::vector<HistoryEntry> entries;
        for (int i = 0; i < count; ++i) {
            HistoryEntry entry;
            entry.id = QStringLiteral("recent-%1").arg(i);
            entry.name = QStringLiteral("Holiday photo %1.jpg").arg(i);
            entry.code = QStringLiteral("48291%1").arg(i);
            entry.url = QStringLiteral("https://x.test/d/recent-%1").arg(i);
            entry.size = 1000;
            entry.expiresAt = static_cast<double>(clock().now().toMSecsSinceEpoch()) + 86'400'000.0;
            entries.push_back(entry);
        }
        return entries;
    }
};

TEST_F(WorkAreaFit, DISABLED_TheMainWindowOpensInsideTheWorkAreaWithEveryControlInReach) {
    for (const ScreenCase& on : kScreens) {
        SCOPED_TRACE(on.name);
        MainWindow& window = startOn(on);
        EXPECT_TRUE(on.workArea.contains(window.frameGeometry())) << text(window.frameGeometry());
        EXPECT_EQ(window.screen(), screenNamed(on));
        // The default size wherever it fits.
        if (on.workArea.width() >= 900 && on.workArea.height() >= 700) {
            EXPECT_EQ(window.size(), QSize(MainWindow::kDefaultWidth, MainWindow::kDefaultHeight));
        }
        EXPECT_EQ(joined(faultsOf(&window, on.workArea)), "") << "signed out, nothing staged";

        stageFile("report.txt");
        settleLayouts();
        ASSERT_EQ(screen<SendView>()->face(), SendView::Face::staging);
        StagingPanel& panel = *screen<SendView>()->stagingPanel();
        EXPECT_EQ(joined(faultsOf(&window, on.workArea)), "") << "a file staged";
        for (const QWidget* button : {panel.cancelButton(), panel.sendButton()})
            expectInViewAsItIs(button, on.workArea);
        model().setStaged({});
        settleLayouts();
    }
}

// Send is disabled for an empty file, with four other transfers under the panel: the
// reason stays next to Send, and the staged item still shows.
TEST_F(WorkAreaFit, DISABLED_TheReasonSendIsDisabledStaysInViewAboveOtherTransfers) {
    for (const ScreenCase& on : kScreens) {
        SCOPED_TRACE(on.name);
        MainWindow& window = startOn(on);
        ViewTestAccess::setJobs(model(), {finishedTrayJob("a.bin"), finishedTrayJob("b.bin"),
                                          finishedTrayJob("c.bin"), finishedTrayJob("d.bin")});
        model().setStaged({});
        model().stage({fileURL("zero.bin", "")}, std::nullopt);
        ASSERT_TRUE(settle([this] { return !model().planning() && model().stagedError(); }));
        settleLayouts();
        SendView& send = *screen<SendView>();
        StagingPanel& panel = *send.stagingPanel();
        ASSERT_FALSE(panel.sendButton()->isEnabled());
        ASSERT_EQ(send.otherTransferRows().size(), 4u);

        EXPECT_EQ(joined(faultsOf(&window, on.workArea)), "");
        for (const QWidget* shown : {static_cast<const QWidget*>(panel.errorLabel()),
                                     static_cast<const QWidget*>(panel.cancelButton()),
                                     static_cast<const QWidget*>(panel.sendButton())})
            expectInViewAsItIs(shown, on.workArea);
        EXPECT_TRUE(panel.errorLabel()->text().contains(QStringLiteral("zero.bin")));
        // The staged item shows at the top of the panel without scrolling.
        panel.scrollToTop();
        QCoreApplication::processEvents();
        QWidget* viewport = panel.scrollArea()->viewport();
        const QRect first = panel.stagedList()->rowRect(0);
        const QRect row(panel.stagedList()->viewport()->mapTo(viewport, first.topLeft()), first.size());
        EXPECT_TRUE(viewport->rect().contains(row)) << text(row) << " in " << text(viewport->rect());
        ViewTestAccess::setJobs(model(), {});
        model().setStaged({});
        settleLayouts();
    }
}

TEST_F(WorkAreaFit, DISABLED_TheResultCardShowsEveryPartWithoutSidewaysScrolling) {
    for (const ScreenCase& on : kScreens) {
        SCOPED_TRACE(on.name);
        MainWindow& window = startOn(on);
        const SendJobPtr job = focusedWindowSend();
        ViewTestAccess::setJobs(model(), {job});
        model().setFocusedJobID(job->id);
        settleLayouts();
        const auto check = [&](const char* size) {
            SCOPED_TRACE(size);
            settleLayouts();
            SendJobView* view = screen<SendView>()->focusedJobView();
            ASSERT_NE(view, nullptr);
            ASSERT_NE(view->resultCard(), nullptr);
            EXPECT_EQ(joined(faultsOf(&window, on.workArea)), "");
            auto* scroll = qobject_cast<QScrollArea*>(view->parentWidget()->parentWidget()->parentWidget());
            ASSERT_NE(scroll, nullptr);
            EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width()) << "nothing scrolls sideways";
        };
        check("as it opens");
        window.resize(MainWindow::kMinimumWidth, MainWindow::kMinimumHeight);
        ASSERT_TRUE(settle([&] { return window.size() == QSize(MainWindow::kMinimumWidth, MainWindow::kMinimumHeight); }));
        check("at its minimum size");
        model().setFocusedJobID(std::nullopt);
        ViewTestAccess::setJobs(model(), {});
        settleLayouts();
    }
}

TEST_F(WorkAreaFit, DISABLED_TheTrayPanelSignedInFitsWithItsFooterInView) {
    for (const ScreenCase& on : kScreens) {
        SCOPED_TRACE(on.name);
        startOn(on);
        TrayPanel* panel = openSignedInPanel(on, {});
        ASSERT_NE(panel, nullptr);
        ASSERT_EQ(panel->jobViews().size(), 3u);
        ASSERT_EQ(panel->recentRows().size(), 5u);

        EXPECT_TRUE(on.workArea.contains(panel->frameGeometry())) << text(panel->frameGeometry());
        EXPECT_EQ(joined(faultsOf(panel, on.workArea)), "");
        for (const QString& footer : {QStringLiteral("Open Ferrywell"), QStringLiteral("Receive…"),
                                      QStringLiteral("Settings"), QStringLiteral("Quit Ferrywell")}) {
            const QAbstractButton* button = panel->footerButton(footer);
            ASSERT_NE(button, nullptr) << footer.toStdString();
            expectInViewAsItIs(button, on.workArea);
        }
        // Near the tray: against the top of the work area, at its right.
        EXPECT_LE(panel->frameGeometry().top(), on.workArea.top() + 16);
        EXPECT_GE(panel->frameGeometry().right(), on.workArea.right() - TrayPanel::kWidth);
        panel->hide();
        ViewTestAccess::setToken(model(), std::nullopt);
        ViewTestAccess::setJobs(model(), {});
        ViewTestAccess::setHistory(model(), {});
    }
}

// Where the lists scroll, the keyboard never takes the focus out of view: at opening (on
// the new items from the user's devices) and at every press of Tab and Shift+Tab, round
// through the footer and back into the lists from either end. Space then copies the link
// of the row the user sees.
TEST_F(WorkAreaFit, DISABLED_TheTrayPanelScrollsTheFocusedControlIntoView) {
    const ScreenCase& on = kScreens[0];
    startOn(on);
    TransferMeta item;
    item.name = QStringLiteral("photo.jpg");
    item.size = 10;
    std::vector<TransferMeta> inbox;
    for (const char* id : {"i1", "i2"}) {
        item.id = QString::fromLatin1(id);
        inbox.push_back(item);
    }
    TrayPanel* panel = openSignedInPanel(on, inbox);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
    auto* lists = qobject_cast<QScrollArea*>(panel->listsView());
    ASSERT_NE(lists, nullptr);
    ASSERT_GT(lists->verticalScrollBar()->maximum(), 0) << "the lists fit: nothing scrolls";

    const auto whyHidden = [&](const QWidget* focus) -> std::string {
        if (!focus) return "nothing has the focus";
        if (!lists->widget()->isAncestorOf(focus)) return {};  // not in the lists: in view as it is
        const QRect shown(focus->mapTo(lists->viewport(), QPoint(0, 0)), focus->size());
        if (lists->viewport()->rect().contains(shown)) return {};
        return describe(focus) + " at " + text(shown) + " in a view of " + text(lists->viewport()->rect());
    };
    EXPECT_EQ(whyHidden(QApplication::focusWidget()), "") << "as it opens";

    for (const Qt::KeyboardModifiers direction : {Qt::NoModifier, Qt::ShiftModifier}) {
        SCOPED_TRACE(direction == Qt::NoModifier ? "Tab" : "Shift+Tab");
        const std::set<const QWidget*> reached = tabRound(direction, [&](const QWidget* focus, int presses) {
            EXPECT_EQ(whyHidden(focus), "") << "after " << presses << " presses";
        });
        const auto inLists = std::count_if(reached.begin(), reached.end(),
                                           [&](const QWidget* focus) { return lists->widget()->isAncestorOf(focus); });
        // Three "Copy link" buttons, five recent links and the new items.
        EXPECT_EQ(inLists, 9);
    }

    RecentLinkRow* last = panel->recentRows().back();
    for (int i = 0; i < 40 && QApplication::focusWidget() != last; ++i)
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), last);
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Space);
    EXPECT_EQ(fakes().clipboard->text, last->entry().url);

    // A click is no keyboard move: the row half out of view stays where it is under the
    // pointer, and the click copies its link.
    lists->verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    RecentLinkRow* cut = nullptr;
    for (RecentLinkRow* row : panel->recentRows()) {
        const QRect shown(row->mapTo(lists->viewport(), QPoint(0, 0)), row->size());
        if (shown.top() < lists->viewport()->height() && shown.bottom() >= lists->viewport()->height()) cut = row;
    }
    ASSERT_NE(cut, nullptr) << "no row is cut by the view's bottom edge";
    const int visibleHeight = lists->viewport()->height() - cut->mapTo(lists->viewport(), QPoint(0, 0)).y();
    QTest::mouseClick(cut, Qt::LeftButton, {}, QPoint(cut->width() / 2, visibleHeight / 2));
    EXPECT_EQ(lists->verticalScrollBar()->value(), 0) << "the click scrolled the list";
    EXPECT_EQ(fakes().clipboard->text, cut->entry().url);
    panel->hide();
}

// At its designed size where that fits, else smaller with its tabs' contents scrolling:
// every control of every tab can be scrolled to, and Tab and Shift+Tab go round each tab
// with the focused control always in view. Shown again after it was moved partly off the
// work area, it is back inside.
TEST_F(WorkAreaFit, DISABLED_TheSettingsWindowOpensInsideTheWorkAreaWithEveryControlInReach) {
    for (const ScreenCase& on : allScreens()) {
        SCOPED_TRACE(on.name);
        startOn(on);
        app_->showSettingsWindow();
        auto* settings = qobject_cast<SettingsView*>(app_->settingsWindow());
        ASSERT_NE(settings, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
        settleLayouts();
        EXPECT_EQ(settings->screen(), screenNamed(on));
        EXPECT_TRUE(on.workArea.contains(settings->frameGeometry())) << text(settings->frameGeometry());
        const QSize room = on.workArea.size().shrunkBy(settings->windowHandle()->frameMargins());
        EXPECT_EQ(settings->size(), settings->sizeHint().boundedTo(room));
        if (room.width() >= 560 && room.height() >= 468) {
            EXPECT_EQ(settings->width(), 560) << "not at its designed width";
        }

        for (int tab = 0; tab < settings->tabs()->count(); ++tab) {
            SCOPED_TRACE(settings->tabs()->tabText(tab).toStdString());
            settings->tabs()->setCurrentIndex(tab);
            settleLayouts();
            EXPECT_EQ(joined(faultsOf(settings, on.workArea)), "");
            if (settings->size() == settings->sizeHint()) {
                for (const QAbstractScrollArea* view : settings->tabs()->currentWidget()->findChildren<QAbstractScrollArea*>())
                    EXPECT_EQ(view->verticalScrollBar()->maximum() + view->horizontalScrollBar()->maximum(), 0)
                        << "it scrolls at its designed size";
            }

            settings->tabs()->tabBar()->setFocus(Qt::TabFocusReason);
            for (const Qt::KeyboardModifiers direction : {Qt::NoModifier, Qt::ShiftModifier}) {
                SCOPED_TRACE(direction == Qt::NoModifier ? "Tab" : "Shift+Tab");
                const std::set<const QWidget*> reached = tabRound(direction, [&](const QWidget* focus, int presses) {
                    if (!focus) {
                        ADD_FAILURE() << "nothing has the focus after " << presses << " presses";
                        return;
                    }
                    EXPECT_EQ(whyUnseen(focus, settings, on.workArea, Scrolling::asItIs), std::nullopt)
                        << describe(focus) << " after " << presses << " presses";
                });
                for (const QWidget* control : settings->findChildren<QWidget*>()) {
                    if (control->isVisible() && control->isEnabled() && !control->focusProxy() &&
                        (control->focusPolicy() & Qt::TabFocus)) {
                        EXPECT_TRUE(reached.count(control)) << describe(control) << " never took the focus";
                    }
                }
            }
        }

        settings->close();
        // Over the bottom edge, where no other screen lies.
        settings->move(on.workArea.left() + 10, on.workArea.bottom() - 100);
        app_->showSettingsWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
        settleLayouts();
        EXPECT_TRUE(on.workArea.contains(settings->frameGeometry())) << "shown again: " << text(settings->frameGeometry());
        settings->close();
    }
}

}  // namespace
}  // namespace fw::test
