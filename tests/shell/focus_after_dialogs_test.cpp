// Where the keyboard is after a dialog or sheet over the main window closes, in the assembled
// window with real keys: on a control the user can see, from which Tab goes on; after a
// staging change, where Return sends.

#include "screens/files_and_folders_dialog.h"
#include "screens/send_view.h"
#include "screens/staging_panel.h"
#include "shell/reading_order.h"
#include "text/code_text.h"
#include "views/result_card.h"
#include "views/send_job_view.h"
#include "whole_window_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

namespace fw::test {
namespace {

class FocusAfterDialogsTest : public WholeWindowFixture {
protected:
    // The window active again once a dialog over it has gone, as the window manager gives
    // it back.
    void windowActiveAgain() {
        QApplication::setActiveWindow(&window());
        window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
        QCoreApplication::processEvents();
    }

    // Presses Tab until `widget` has the focus; false when a round of every stop did not
    // reach it.
    bool tabTo(QWidget* widget) {
        const size_t stops = tabStopsInReadingOrder(&window()).size();
        for (size_t i = 0; i <= stops && QApplication::focusWidget() != widget; ++i) press(Qt::Key_Tab);
        return QApplication::focusWidget() == widget;
    }

    // Types `typed` and Return into the file dialog once it is open: real keys, to the
    // dialog's own focus (its name field).
    void answerTheFileDialogWith(const QString& typed) {
        auto* poll = new QTimer;
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, [poll, typed] {
            auto* dialog = qobject_cast<FilesAndFoldersDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || !dialog->isActiveWindow()) return;
            poll->stop();
            poll->deleteLater();
            QTest::keyClicks(nullptr, typed);
            press(Qt::Key_Return);
        });
        poll->start();
    }

    // Where the focus is: a visible control of the window, not the window or a page.
    static std::string focusProblem(QWidget* window) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus) return "no focus";
        if (focus->window() != window) return "the focus is in another window";
        if (!focus->isVisible()) return "the focus is on a hidden " + std::string(focus->metaObject()->className());
        const std::vector<QWidget*> stops = tabStopsInReadingOrder(window);
        if (std::find(stops.begin(), stops.end(), focus) == stops.end())
            return "the focus is on a " + std::string(focus->metaObject()->className()) + ", no control";
        return {};
    }

    // Tab moves the focus on, to a visible control each time.
    void tabGoesOn() {
        std::set<QWidget*> seen{QApplication::focusWidget()};
        for (int i = 0; i < 3; ++i) {
            press(Qt::Key_Tab);
            EXPECT_EQ(focusProblem(&window()), "") << "after Tab " << i + 1;
            seen.insert(QApplication::focusWidget());
        }
        EXPECT_EQ(seen.size(), 4u) << "three Tabs reached " << seen.size() - 1 << " new controls";
    }

    bool planned() { return !model().planning() && model().stagedPlan().has_value(); }
};

// "Choose Files…" on the empty screen and "Add…" on the staging: Tab to the button, Return,
// a path typed into the dialog, Return. The next Return sends the staging, the chosen file
// with it, and Tab goes on from where the focus is.
TEST_F(FocusAfterDialogsTest, AfterChoosingFilesReturnSendsAndTabGoesOn) {
    struct Case {
        const char* what;
        int stagedBefore;
        std::function<QPushButton*()> button;
    };
    const Case cases[] = {
        {"“Choose Files…”", 0, [this] { return screen<SendView>()->chooseButton(); }},
        {"“Add…”", 1, [this] { return screen<SendView>()->stagingPanel()->addButton(); }},
    };
    start("light");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model().setFocusedJobID(std::nullopt);
        model().setStaged({});
        for (int i = 0; i < c.stagedBefore; ++i) stageFile("before-" + std::to_string(n++) + ".txt");
        QCoreApplication::processEvents();
        const QUrl chosen = fileURL("chosen-" + std::to_string(n++) + ".txt", "chosen");
        ASSERT_TRUE(tabTo(c.button()));

        answerTheFileDialogWith(chosen.toLocalFile());
        press(Qt::Key_Return);
        ASSERT_TRUE(model().staged().contains(chosen));
        ASSERT_TRUE(settle([this] { return planned(); }));
        windowActiveAgain();
        EXPECT_EQ(focusProblem(&window()), "");
        QWidget* placed = QApplication::focusWidget();
        tabGoesOn();
        for (int i = 0; i < 3; ++i) press(Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), placed) << "Shift+Tab went back another way";

        const size_t jobsBefore = model().jobs().size();
        const QList<QUrl> staged = model().staged();
        press(Qt::Key_Return);
        EXPECT_TRUE(QApplication::activeModalWidget() == nullptr) << "Return opened a dialog";
        ASSERT_EQ(model().jobs().size(), jobsBefore + 1) << "Return did not send; staged: "
                                                         << model().staged().size() << " of " << staged.size();
        EXPECT_EQ(model().jobs().front()->plan.items.size(), static_cast<size_t>(staged.size()));
        ASSERT_TRUE(settle([this] { return !model().jobs().front()->state().isRunning(); }));
    }
}

// Return on Send: the staging goes, the job's card takes its place and then the finished
// send's card takes the job's. The keyboard follows to the finished card's first control,
// which says the code and the link; not the sidebar, nor the page around the card.
TEST_F(FocusAfterDialogsTest, AFinishedSendTakesTheFocusAndSaysItsCodeAndLink) {
    start("system");
    stageFile("told.txt");
    ASSERT_TRUE(tabTo(screen<SendView>()->stagingPanel()->sendButton()));
    press(Qt::Key_Return);
    ASSERT_EQ(model().jobs().size(), 1u);
    const SendJobPtr job = model().jobs().front();
    ASSERT_TRUE(settle([&job] { return job->state().kind == SendJobState::Kind::done; }));
    ASSERT_TRUE(settle([this] {
        SendJobView* view = screen<SendView>()->focusedJobView();
        return view && view->resultCard() && view->resultCard()->isVisible();
    }));
    QCoreApplication::processEvents();

    ResultCard* card = screen<SendView>()->focusedJobView()->resultCard();
    EXPECT_EQ(QApplication::focusWidget(), card->copyLinkButton());
    EXPECT_EQ(focusProblem(&window()), "");
    QAccessibleInterface* told = QAccessible::queryAccessibleInterface(card->copyLinkButton());
    ASSERT_NE(told, nullptr);
    const QString heard = told->text(QAccessible::Name) + QLatin1Char(' ') + told->text(QAccessible::Description);
    const HistoryEntry& entry = card->entry();
    EXPECT_TRUE(heard.contains(groupedCode(entry.code))) << heard.toStdString();
    EXPECT_TRUE(heard.contains(entry.url)) << heard.toStdString();
    tabGoesOn();
}

}  // namespace
}  // namespace fw::test
