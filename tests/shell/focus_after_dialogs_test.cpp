// Where the keyboard is after a dialog or sheet over the main window closes, in the assembled
// window with real keys: on a control the user can see, from which Tab goes on; after a
// staging change, where Return sends.

#include "views/style/appearance_style.h"
#include "platform/settings.h"
#include "screens/files_and_folders_dialog.h"
#include "screens/history/history_row.h"
#include "screens/history/history_view.h"
#include "screens/send/send_view.h"
#include "screens/send/staging_panel.h"
#include "shell/reading_order.h"
#include "text/code_text.h"
#include "views/account_footer.h"
#include "views/result_card.h"
#include "views/send_job_view.h"
#include "views/sign_in_sheet.h"
#include "whole_window_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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
        auto* poll = new QTimer(&window());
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
        EXPECT_EQ(QApplication::focusWidget(), screen<SendView>()->stagingPanel()->sendButton());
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

    // The code taken by a click to select it keeps the focus through a visit elsewhere.
    QLabel* code = nullptr;
    for (QLabel* label : card->findChildren<QLabel*>())
        if (label->accessibleName().startsWith(QLatin1String("Code "))) code = label;
    ASSERT_NE(code, nullptr);
    QTest::mouseClick(code, Qt::LeftButton, {}, code->rect().center());
    ASSERT_EQ(QApplication::focusWidget(), code);
    QWidget elsewhere;
    elsewhere.show();
    QApplication::setActiveWindow(&elsewhere);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    windowActiveAgain();
    EXPECT_EQ(QApplication::focusWidget(), code);
}

// "Sign In" by keys; the approval comes while the sheet waits, the sheet goes and the
// button with it (the account takes its place): the focus is on a control of the window.
TEST_F(FocusAfterDialogsTest, AfterTheSignInSheetTheFocusIsOnAControl) {
    const std::string account = service().addAccount({});
    service().setAutoApprove(account);
    service().setLoginTiming(1, 600);
    start("light");
    auto* signIn = content().accountFooter()->findChild<QPushButton*>();
    ASSERT_NE(signIn, nullptr);
    ASSERT_TRUE(tabTo(signIn));
    press(Qt::Key_Return);
    ASSERT_TRUE(settle([this] { return content().signInSheet() && content().signInSheet()->isVisible(); }));
    ASSERT_TRUE(settle([this] { return clock().pendingCalls() > 0; }));
    clock().advance(std::chrono::seconds(1));
    ASSERT_TRUE(settle([this] { return model().isSignedIn() && !content().signInSheet(); }));
    windowActiveAgain();
    EXPECT_EQ(focusProblem(&window()), "");
    tabGoesOn();
}

// The colour a symbol is drawn in: the strongest of its opaque pixels.
QColor symbolColor(const QIcon& icon) {
    const QImage image = icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
    QColor found;
    int best = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QRgb pixel = image.pixel(x, y); qAlpha(pixel) > best) {
                best = qAlpha(pixel);
                found = QColor::fromRgb(pixel);
            }
    return found;
}

// A platform style that gives the standard buttons of dialogs symbols of their own, as
// KDE's and qt6ct's do (Cancel's is a red stop sign).
class StandardButtonSymbols : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* answer) const override {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 1;
        return QProxyStyle::styleHint(hint, option, widget, answer);
    }
};

// "Delete…" from a History row's menu, by keys: the question marks Delete as what cannot be
// undone and leaves Cancel plain; answered, the focus is back on a control of the window,
// also when the row it was on is gone.
TEST_F(FocusAfterDialogsTest, TheDeleteQuestionMarksDeleteAndGivesTheFocusBack) {
    Access::setHistory(model(), {historyEntry(QStringLiteral("gone-1"), QStringLiteral("notes.txt"), 86'400),
                                 historyEntry(QStringLiteral("kept-2"), QStringLiteral("photo.jpg"), 86'400)});
    // The platform's look, over a style that gives standard buttons symbols.
    start("system");
    QApplication::setStyle(new AppearanceStyle(new StandardButtonSymbols(QStyleFactory::create(QStringLiteral("Fusion"))),
                                               AppearanceStyle::Look::platform));
    struct PlatformStyleAfter {
        ~PlatformStyleAfter() {
            QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
            applyTheme(QStringLiteral("system"));
        }
    } platformStyleAfter;
    model().setTab(AppTab::history);
    QCoreApplication::processEvents();
    const auto ask = [this]() -> QMessageBox* {
        HistoryRow* row = screen<HistoryView>()->localRows().front();
        EXPECT_TRUE(tabTo(row->menuButton()));
        press(Qt::Key_Return);
        EXPECT_TRUE(settle([] { return QApplication::activePopupWidget() != nullptr; }));
        press(Qt::Key_Up);  // "Remove from This List"
        press(Qt::Key_Up);  // "Delete…"
        press(Qt::Key_Return);
        QMessageBox* dialog = screen<HistoryView>()->deleteDialog();
        EXPECT_TRUE(dialog && settle([dialog] { return dialog->isVisible() && dialog->isActiveWindow(); }));
        return dialog;
    };
    {
        SCOPED_TRACE("asked, then Escape");
        QMessageBox* dialog = ask();
        ASSERT_NE(dialog, nullptr);
        QAbstractButton* confirm = nullptr;
        for (QAbstractButton* button : dialog->buttons())
            if (dialog->buttonRole(button) == QMessageBox::DestructiveRole) confirm = button;
        ASSERT_NE(confirm, nullptr);
        QAbstractButton* cancel = dialog->button(QMessageBox::Cancel);
        EXPECT_FALSE(confirm->icon().isNull()) << "Delete carries no mark";
        const QColor mark = symbolColor(confirm->icon());
        EXPECT_TRUE(mark.red() > mark.green() + 60 && mark.red() > mark.blue() + 60) << mark.name().toStdString();
        EXPECT_TRUE(cancel->icon().isNull()) << "Cancel, the safe choice, carries a symbol";
        EXPECT_EQ(dialog->defaultButton(), cancel);

        QWidget* before = screen<HistoryView>()->localRows().front()->menuButton();
        const QPointer<QMessageBox> open = dialog;  // it goes once answered
        press(Qt::Key_Escape);
        ASSERT_TRUE(settle([&open] { return !open || !open->isVisible(); }));
        windowActiveAgain();
        EXPECT_EQ(screen<HistoryView>()->localRows().size(), 2u);
        EXPECT_EQ(QApplication::focusWidget(), before) << "the focus did not come back to the menu";
    }
    {
        SCOPED_TRACE("asked, then Delete");
        QMessageBox* dialog = ask();
        ASSERT_NE(dialog, nullptr);
        for (int i = 0; i < 3 && dialog->focusWidget() == dialog->button(QMessageBox::Cancel); ++i) press(Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        ASSERT_EQ(QApplication::focusWidget()->property("text").toString(), "Delete");
        press(Qt::Key_Space);
        ASSERT_TRUE(settle([this] { return screen<HistoryView>()->localRows().size() == 1u; }));
        windowActiveAgain();
        EXPECT_EQ(focusProblem(&window()), "");
        tabGoesOn();
    }
}

}  // namespace
}  // namespace fw::test
