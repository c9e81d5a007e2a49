// What a screen reader is told over the accessibility bus (AT-SPI), read with pyatspi, the
// library the Orca screen reader is written with: run by the ctest test
// shell.x11_accessibility on an Xvfb display under a window manager, in a session whose bus
// starts at-spi2-core's accessibility bus when the application asks for it.

#include "screens/files_and_folders_dialog.h"
#include "screens/history/history_row.h"
#include "screens/history/history_view.h"
#include "screens/send/send_view.h"
#include "screens/settings/settings_view.h"
#include "screens/send/staged_list.h"
#include "screens/send/staging_panel.h"
#include "shell/tray/tray_panel.h"
#include "views/account_footer.h"
#include "views/sign_in_sheet.h"
#include "whole_window_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace fw::test {
namespace {

constexpr int kBound = 20000;  // generous: the test only waits for answers

// The windows of the application named "Ferrywell" and its controls of these names, one
// line each: role, name, and "checked" when checked. Our event loop serves the questions
// while the reader asks them.
const char* const kReader = R"(
import sys, pyatspi
names = set(sys.argv[1:])
def walk(node, depth):
    for child in node:
        if child is None:
            continue
        states = child.getState()
        if depth == 0 or child.name in names:
            line = [child.getRoleName(), child.name]
            if states.contains(pyatspi.STATE_CHECKED):
                line.append('checked')
            print('\t'.join(line))
        if depth < 40 and states.contains(pyatspi.STATE_SHOWING):
            walk(child, depth + 1)
for app in pyatspi.Registry.getDesktop(0):
    if app is not None and app.name == 'Ferrywell':
        walk(app, 0)
)";

// A screen reader's focus listener, as Orca registers it: one line for each focus it is
// told of, "role<TAB>name" of the control (the current row for a list).
const char* const kFocusListener = R"(
import pyatspi
def heard(event):
    try:
        if event.type.startswith('object:state-changed:focused') and not event.detail1:
            return
        if event.type.startswith('window:'):
            return
        print(event.source.getRoleName() + '\t' + (event.source.name or ''), flush=True)
    except Exception:
        pass
for kind in ('object:state-changed:focused', 'focus:', 'window:activate'):
    pyatspi.Registry.registerEventListener(heard, kind)
print('listening', flush=True)
pyatspi.Registry.start()
)";

class FocusListener {
public:
    FocusListener() {
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] {
            while (process_.canReadLine()) lines_ << QString::fromUtf8(process_.readLine()).trimmed();
        });
        process_.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(kFocusListener)});
    }
    ~FocusListener() {
        process_.kill();
        process_.waitForFinished();
    }
    bool listening() const { return lines_.contains(QStringLiteral("listening")); }
    qsizetype heardCount() const { return lines_.size(); }
    // The name in the last focus told, "" before any.
    QString lastName() const {
        if (lines_.size() < 2) return {};
        return lines_.back().section(QLatin1Char('\t'), 1);
    }
    QString last() const { return lines_.isEmpty() ? QString() : lines_.back(); }

private:
    QProcess process_;
    QStringList lines_;
};

// A key as the keyboard gives it: through the X server to the window that has the
// keyboard (XTest), not to a widget chosen by the test.
void realKey(const char* keys) { QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(keys)}); }

// Whether `name` is what a screen reader is told for the focused control: its name, or for a
// list its current row's.
bool namesFocus(const QString& name, QWidget* focus) {
    QAccessibleInterface* told = QAccessible::queryAccessibleInterface(focus);
    if (!told || name.isEmpty()) return false;
    if (told->text(QAccessible::Name) == name) return true;
    QAccessibleInterface* row = told->focusChild();
    return row && row->text(QAccessible::Name) == name;
}

class AccessibilityBusX11 : public WholeWindowFixture {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
        if (QProcess::execute(QStringLiteral("/usr/bin/python3"), {"-c", "import pyatspi"}) != 0)
            GTEST_SKIP() << "pyatspi (Debian python3-pyatspi) is not installed";
        WholeWindowFixture::SetUp();
        ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, kBound))
            << "Qt did not join the accessibility bus (is at-spi2-core installed?)";
    }

    // Three Tabs as the keyboard gives them: each moves the focus to another control that is
    // shown, and the listener is told of it.
    static void tabsAreTold(const FocusListener& listener) {
        std::set<QWidget*> seen{QApplication::focusWidget()};
        for (int i = 0; i < 3; ++i) {
            QWidget* before = QApplication::focusWidget();
            const qsizetype told = listener.heardCount();
            realKey("Tab");
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    QWidget* now = QApplication::focusWidget();
                    return now && now != before && now->isVisible() && listener.heardCount() > told &&
                           namesFocus(listener.lastName(), now);
                },
                kBound))
                << "Tab " << i + 1 << " moved nothing that was told; last told: " << listener.last().toStdString();
            seen.insert(QApplication::focusWidget());
        }
        EXPECT_EQ(seen.size(), 4u);
    }

    // Tab, as the keyboard gives it, until `target` has the focus.
    static bool tabTo(QWidget* target) {
        for (int i = 0; i < 12 && QApplication::focusWidget() != target; ++i) {
            QWidget* before = QApplication::focusWidget();
            realKey("Tab");
            (void)QTest::qWaitFor([before] { return QApplication::focusWidget() != before; }, kBound);
        }
        return QApplication::focusWidget() == target;
    }

    // Once a window over `main` has closed: `main` is active again, the focus on a control
    // it shows, and that control is what the listener was last told of.
    static void focusIsBackAndTold(QWidget* main, const FocusListener& listener) {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                QWidget* focus = QApplication::focusWidget();
                return main->isActiveWindow() && focus && focus->window() == main && focus->isVisible() &&
                       namesFocus(listener.lastName(), focus);
            },
            kBound))
            << "last told: " << listener.last().toStdString();
    }

    // A window over the main one, opened and left by real keys.
    struct WindowOver {
        const char* what;
        std::function<void()> open;
        std::function<QWidget*()> over;
        std::function<void(QWidget*)> leave;
    };
    // Opens it until it has the keyboard, leaves it, runs `afterLeaving`, then: the main
    // window is active again, its focus told, and Tab goes on from it.
    void focusComesBackAfter(const WindowOver& c, const FocusListener& listener,
                             const std::function<void()>& afterLeaving = {}) {
        SCOPED_TRACE(c.what);
        MainWindow* main = &window();
        ASSERT_TRUE(QTest::qWaitFor([main] { return main->isActiveWindow(); }, kBound));
        c.open();
        ASSERT_TRUE(QTest::qWaitFor(
            [&c] {
                QWidget* over = c.over();
                return over && over->isVisible() && QGuiApplication::focusWindow() == over->windowHandle();
            },
            kBound));
        const QPointer<QWidget> over = c.over();
        c.leave(over);
        ASSERT_TRUE(QTest::qWaitFor([&over] { return !over || !over->isVisible(); }, kBound));
        if (afterLeaving) afterLeaving();
        focusIsBackAndTold(main, listener);
        tabsAreTold(listener);
    }

    static QStringList heard(const QStringList& names) {
        QProcess reader;
        reader.start(QStringLiteral("/usr/bin/python3"), QStringList{"-c", kReader} + names);
        if (!reader.waitForStarted(10000)) return {};
        if (!QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, kBound)) reader.kill();
        return QString::fromUtf8(reader.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }
};

TEST_F(AccessibilityBusX11, DISABLED_SettingsIsAFrameAndHistorysPickerARadioGroup) {
    start();
    model().setTab(AppTab::history);
    app_->showSettingsWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app_->settingsWindow()));
    const QStringList lines = heard({QStringLiteral("This Computer"), QStringLiteral("Account")});
    SCOPED_TRACE(lines.join(QStringLiteral(" | ")).toStdString());
    EXPECT_TRUE(lines.contains(QStringLiteral("frame\tSettings")));
    EXPECT_TRUE(lines.contains(QStringLiteral("radio button\tThis Computer\tchecked")));
    EXPECT_TRUE(lines.contains(QStringLiteral("radio button\tAccount")));
}

// The staged files: the list says what it holds, each row reads its item's name, and the
// remove button that takes the focus after the list is there to be found and named.
TEST_F(AccessibilityBusX11, DISABLED_TheStagedListIsNamedAndItsRemoveButtonIsInTheTree) {
    start();
    model().stage({fileURL("first.txt", "a"), fileURL("second.txt", "b")}, std::nullopt);
    ASSERT_TRUE(settle([this] { return !model().planning() && model().stagedPlan(); }));
    StagingPanel* panel = screen<SendView>()->stagingPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([panel] { return panel->removeButton()->isVisible(); }, kBound));
    const QStringList lines = heard({QStringLiteral("Items to send"), QStringLiteral("first.txt"),
                                     QStringLiteral("second.txt"), QStringLiteral("Remove first.txt")});
    SCOPED_TRACE(lines.join(QStringLiteral(" | ")).toStdString());
    EXPECT_TRUE(lines.contains(QStringLiteral("list\tItems to send")));
    EXPECT_TRUE(lines.contains(QStringLiteral("list item\tfirst.txt")));
    EXPECT_TRUE(lines.contains(QStringLiteral("list item\tsecond.txt")));
    EXPECT_TRUE(lines.contains(QStringLiteral("push button\tRemove first.txt")));
}

// The tray's panel is a window ("frame", as AT-SPI calls one) named as the application, not
// a "filler", and the cards of the staged files and of the options are groups named by
// what they hold.
TEST_F(AccessibilityBusX11, DISABLED_TheTrayPanelIsAWindowAndTheStagingCardsNamedGroups) {
    start();
    model().stage({fileURL("first.txt", "a")}, std::nullopt);
    ASSERT_TRUE(settle([this] { return !model().planning() && model().stagedPlan(); }));
    app_->togglePanel(QRect());
    ASSERT_NE(app_->panel(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app_->panel()));
    const QStringList lines = heard({QStringLiteral("Files to send"), QStringLiteral("Send options")});
    SCOPED_TRACE(lines.join(QStringLiteral(" | ")).toStdString());
    EXPECT_TRUE(lines.contains(QStringLiteral("frame\tFerrywell")));
    EXPECT_TRUE(lines.filter(QStringLiteral("filler")).isEmpty());
    EXPECT_TRUE(lines.contains(QStringLiteral("panel\tFiles to send")));
    EXPECT_TRUE(lines.contains(QStringLiteral("panel\tSend options")));
    app_->panel()->hide();
}

// "Choose Files…", "Add…" and Ctrl+O by real keys with a screen reader's listener registered,
// a path typed into the real file dialog, Return. The dialog is slow to close with the bridge
// busy telling the listener, and the window system gives the keyboard back to the main window
// while a popup of the dialog's is still open (its name field's completion list, gone only
// with the dialog); the picker here holds the dialog that long. The window is then active
// again, Send has the focus and is announced, and each Tab moves the focus to a control that
// is announced.
TEST_F(AccessibilityBusX11, DISABLED_AfterTheFileDialogTheFocusIsAnnouncedAndTabGoesOn) {
    if (QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("version")}) != 0)
        GTEST_SKIP() << "xdotool is not installed";
    start("light");
    FocusListener listener;
    ASSERT_TRUE(QTest::qWaitFor([&listener] { return listener.listening(); }, kBound));
    MainWindow* main = &window();
    model().setFilePicker([main](const QString& prompt, const QString& message) -> std::optional<QList<QUrl>> {
        FilesAndFoldersDialog dialog(prompt, message, main);
        const bool chose = dialog.exec() == QDialog::Accepted;
        QMenu completion(&dialog);
        completion.addAction(QStringLiteral("notes.txt"));
        completion.popup(dialog.geometry().center());
        (void)QTest::qWaitFor([main] { return QGuiApplication::focusWindow() == main->windowHandle(); }, kBound);
        if (!chose || dialog.chosenURLs().isEmpty()) return std::nullopt;
        return dialog.chosenURLs();
    });
    // Types the path and Return into the dialog once it has the keyboard.
    const auto answerWith = [main](const QString& path) {
        auto* poll = new QTimer(main);
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, [poll, path] {
            auto* dialog = qobject_cast<FilesAndFoldersDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || !dialog->isActiveWindow() ||
                QGuiApplication::focusWindow() != dialog->windowHandle())
                return;
            poll->stop();
            poll->deleteLater();
            QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                                         QStringLiteral("5"), path});
            realKey("Return");
        });
        poll->start();
    };
    struct Case {
        const char* what;
        int stagedBefore;
        std::function<QPushButton*()> button;  // none: Ctrl+O
    };
    const Case cases[] = {
        {"“Choose Files…”", 0, [this] { return screen<SendView>()->chooseButton(); }},
        {"“Add…”", 1, [this] { return screen<SendView>()->stagingPanel()->addButton(); }},
        {"Ctrl+O", 1, nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model().setFocusedJobID(std::nullopt);
        model().setStaged({});
        for (int i = 0; i < c.stagedBefore; ++i) stageFile("before-" + std::to_string(n++) + ".txt");
        QCoreApplication::processEvents();
        const QUrl chosen = fileURL("notes-" + std::to_string(n++) + ".txt", "notes");
        answerWith(chosen.toLocalFile());
        if (c.button) {
            ASSERT_TRUE(tabTo(c.button()));
            realKey("Return");
        } else {
            realKey("ctrl+o");
        }
        ASSERT_TRUE(settle([this, &chosen] { return model().staged().contains(chosen); }));
        ASSERT_TRUE(settle([this] { return !model().planning() && model().stagedPlan().has_value(); }));
        QPushButton* send = screen<SendView>()->stagingPanel()->sendButton();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == send && listener.lastName() == "Send"; },
                                    kBound))
            << "focus on " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing")
            << ", last told: " << listener.last().toStdString() << ", window active: " << main->isActiveWindow();
        tabsAreTold(listener);
        model().setStaged({});
        QCoreApplication::processEvents();
    }
}

// Settings and Preview over the main window, closed by real keys with a screen reader's
// listener registered: the main window is active again, the focus on a control it shows,
// told, and Tab goes on from it.
TEST_F(AccessibilityBusX11, DISABLED_AfterSettingsAndPreviewTheFocusIsToldAndTabGoesOn) {
    if (QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("version")}) != 0)
        GTEST_SKIP() << "xdotool is not installed";
    start("dark");
    FocusListener listener;
    ASSERT_TRUE(QTest::qWaitFor([&listener] { return listener.listening(); }, kBound));
    stageFile("seen.txt");
    const QUrl shown = fileURL("shown.txt", "shown");
    const WindowOver cases[] = {
        {"Settings", [] { realKey("ctrl+comma"); }, [this] { return app_->settingsWindow(); },
         [](QWidget*) { realKey("ctrl+w"); }},
        {"Preview", [this, &shown] { model().setPreviewURL(shown); },
         [this]() -> QWidget* { return content().preview(); }, [](QWidget*) { realKey("Escape"); }},
    };
    for (const WindowOver& c : cases) focusComesBackAfter(c, listener);
}

// The sign-in sheet and History's Delete question, each opened by real keys and left by
// Escape or by Tab to its Cancel and Space, with a screen reader's listener registered: the
// main window is active again, the focus on a control it shows, told, and Tab goes on.
TEST_F(AccessibilityBusX11, DISABLED_AfterTheSignInSheetAndTheDeleteQuestionTheFocusIsToldAndTabGoesOn) {
    if (QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("version")}) != 0)
        GTEST_SKIP() << "xdotool is not installed";
    service().addAccount({});  // never approved: the sheet waits until it is left
    Access::setHistory(model(), {historyEntry(QStringLiteral("kept-1"), QStringLiteral("notes.txt"), 86'400),
                                 historyEntry(QStringLiteral("kept-2"), QStringLiteral("photo.jpg"), 86'400)});
    start("light");
    FocusListener listener;
    ASSERT_TRUE(QTest::qWaitFor([&listener] { return listener.listening(); }, kBound));
    model().setTab(AppTab::history);
    QCoreApplication::processEvents();
    const auto openSignIn = [this] {
        ASSERT_TRUE(tabTo(content().accountFooter()->signInButton()));
        realKey("Return");
    };
    const auto signInSheet = [this]() -> QWidget* { return content().signInSheet(); };
    // "Delete…" from the first local row's menu.
    const auto askDelete = [this] {
        ASSERT_TRUE(tabTo(screen<HistoryView>()->localRows().front()->menuButton()));
        realKey("Return");
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, kBound));
        realKey("Up");  // "Remove from This List"
        realKey("Up");  // "Delete…"
        realKey("Return");
    };
    const auto deleteQuestion = [this]() -> QWidget* { return screen<HistoryView>()->deleteDialog(); };
    const auto escape = [](QWidget*) { realKey("Escape"); };
    const auto cancel = [](QWidget* over) {
        QAbstractButton* button = nullptr;
        if (auto* sheet = qobject_cast<SignInSheet*>(over)) button = sheet->cancelButton();
        if (auto* question = qobject_cast<QMessageBox*>(over)) button = question->button(QMessageBox::Cancel);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(tabTo(button));
        realKey("space");
    };
    const WindowOver cases[] = {
        {"sign-in sheet, Escape", openSignIn, signInSheet, escape},
        {"sign-in sheet, Cancel", openSignIn, signInSheet, cancel},
        {"Delete question, Escape", askDelete, deleteQuestion, escape},
        {"Delete question, Cancel", askDelete, deleteQuestion, cancel},
    };
    for (const WindowOver& c : cases)
        focusComesBackAfter(c, listener, [this] {
            EXPECT_FALSE(model().signIn().has_value());
            EXPECT_EQ(screen<HistoryView>()->localRows().size(), 2u);
        });
}

}  // namespace
}  // namespace fw::test
