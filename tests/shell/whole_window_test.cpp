// The assembled main window, built the way a start builds it (a saved appearance, then the
// scenes and the delegate's launch steps in their order) and driven with real key and mouse
// events on that window: the send options' lists with Return and Escape, Ctrl+V, Tab
// through every screen, the Send screen's buttons at the window's sizes, and one owner for
// every key.

#include "qt_printers.h"
#include "screens/history/history_view.h"
#include "screens/send/options_form.h"
#include "screens/receive/receive_view.h"
#include "screens/send/send_view.h"
#include "screens/send/staging_panel.h"
#include "screens/receive/transfer_card.h"
#include "shell/content_view.h"
#include "views/account_footer.h"
#include "whole_window_fixture.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace fw::test {
namespace {

class WholeWindowTest : public WholeWindowFixture {
protected:
    void expectTabStopsInReadingOrder(const std::vector<std::pair<const char*, std::function<void()>>>& faces);
};

// Every message Qt prints while it lives, so a test can say none was an ambiguous key.
class QtMessages {
public:
    QtMessages() {
        current() = this;
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            current()->lines_ << text;
        });
    }
    ~QtMessages() {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    QStringList matching(const QString& part) const { return lines_.filter(part); }

private:
    static QtMessages*& current() {
        static QtMessages* messages = nullptr;
        return messages;
    }
    QtMessageHandler previous_ = nullptr;
    QStringList lines_;
};

TEST_F(WholeWindowTest, StartNamesTheApplicationForPeopleAndKeepsItsFolderName) {
    start();
    EXPECT_EQ(QCoreApplication::applicationName(), "ferrywell") << "the settings and data folders of existing users";
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "Ferrywell");
    QAccessibleInterface* application = QAccessible::queryAccessibleInterface(QCoreApplication::instance());
    ASSERT_NE(application, nullptr);
    EXPECT_EQ(application->text(QAccessible::Name), "Ferrywell");
    EXPECT_EQ(window().windowTitle(), "Send — Ferrywell");
}

// With a picker's list open, Return picks the item and Escape closes the list; neither
// reaches the screen's Send or Cancel.
TEST_F(WholeWindowTest, ReturnAndEscapeInAnOpenPickerListStayInTheList) {
    start();
    const QUrl staged = stageFile("report.txt");
    auto* send = screen<SendView>();
    ASSERT_NE(send, nullptr);
    OptionsForm* form = send->stagingPanel()->optionsForm();
    // Each case starts from the same staging, whatever the case before it did.
    const auto restage = [&] {
        if (model().staged() == QList<QUrl>{staged} && send->face() == SendView::Face::staging) return;
        model().setFocusedJobID(std::nullopt);
        model().stage({staged}, std::nullopt);
        ASSERT_TRUE(settle([this] { return !model().planning() && model().stagedPlan(); }));
    };

    struct Picker {
        const char* name;
        QComboBox* combo;
        int64_t (*value)(const SendOptions&);
    };
    const Picker pickers[] = {
        {"Expires after", form->expiryPicker(), [](const SendOptions& o) { return o.expiresIn; }},
        {"Download limit", form->downloadLimitPicker(), [](const SendOptions& o) { return o.maxDownloads; }},
    };
    for (const Picker& picker : pickers) {
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
            SCOPED_TRACE(std::string(picker.name) + (key == Qt::Key_Return ? " + Return" : " + Escape"));
            restage();
            QComboBox* combo = picker.combo;
            const size_t jobsBefore = model().jobs().size();
            const int64_t before = picker.value(model().options());
            QTest::mouseClick(combo, Qt::LeftButton, Qt::NoModifier, combo->rect().center());
            ASSERT_TRUE(settle([combo] { return combo->view()->isVisible(); })) << "the list opens";
            // Move to a neighbouring choice, as a user would with the arrows.
            const int current = combo->view()->currentIndex().row();
            const bool last = current == combo->count() - 1;
            press(last ? Qt::Key_Up : Qt::Key_Down);
            const int64_t chosen = combo->itemData(last ? current - 1 : current + 1).toLongLong();
            press(key);

            EXPECT_FALSE(combo->view()->isVisible()) << "the list closes";
            EXPECT_EQ(model().staged(), QList<QUrl>{staged}) << "staging unchanged";
            EXPECT_EQ(model().jobs().size(), jobsBefore) << "nothing sent";
            EXPECT_EQ(send->face(), SendView::Face::staging);
            EXPECT_EQ(picker.value(model().options()), key == Qt::Key_Return ? chosen : before);
        }
    }
    // With the lists closed the keys are the screen's again.
    send->stagingPanel()->optionsForm()->titleField()->setFocus();
    press(Qt::Key_Escape);
    EXPECT_TRUE(model().staged().isEmpty());
}

// Ctrl+V belongs to the window's Edit menu; on the Send screen it stages the files on the
// clipboard, and in a text field it pastes text. Neither is ever ambiguous.
TEST_F(WholeWindowTest, CtrlVStagesClipboardFilesAndPastesTextInAField) {
    QtMessages messages;
    start();
    const QUrl file = fileURL("pasted.txt", "x");

    content().sidebar()->setFocus();
    auto* files = new QMimeData;
    files->setUrls({file});
    QApplication::clipboard()->setMimeData(files);
    press(Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(settle([this] { return !model().staged().isEmpty(); }));
    EXPECT_EQ(model().staged(), QList<QUrl>{file});
    EXPECT_EQ(model().tab(), AppTab::send);

    // Text on the clipboard, in the title field: the field takes it.
    ASSERT_TRUE(settle([this] { return screen<SendView>()->face() == SendView::Face::staging; }));
    QLineEdit* title = screen<SendView>()->stagingPanel()->optionsForm()->titleField();
    title->setFocus();
    QApplication::clipboard()->setText(QStringLiteral("my title"));
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(title->text(), "my title");
    EXPECT_EQ(model().options().title, "my title");
    EXPECT_EQ(model().staged(), QList<QUrl>{file});

    // Text on the clipboard elsewhere: nothing staged, no notice.
    screen<SendView>()->stagingPanel()->addButton()->setFocus();
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(model().staged(), QList<QUrl>{file});
    EXPECT_FALSE(model().notice());

    // "Paste Files to Send" keeps its own key.
    EXPECT_EQ(window().command(QStringLiteral("Paste Files to Send"))->shortcut(),
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
    EXPECT_EQ(messages.matching(QStringLiteral("Ambiguous")), QStringList());
}

// What Tab may stop on: controls, never the boxes that hold them.
bool isControl(const QWidget* widget) {
    if (qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
        qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSlider*>(widget))
        return true;
    // Scroll areas are containers, except the ones that are controls themselves.
    return qobject_cast<const QAbstractItemView*>(widget) || qobject_cast<const QPlainTextEdit*>(widget);
}

QString describe(const QWidget* widget) {
    if (!widget) return QStringLiteral("(none)");
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) name += QStringLiteral(" “") + button->text() + "”";
    if (!widget->accessibleName().isEmpty()) name += QStringLiteral(" [") + widget->accessibleName() + "]";
    return name;
}

// The stops of Tab from the sidebar round to it again.
std::vector<QWidget*> tabStops(QWidget* first) {
    first->setFocus(Qt::TabFocusReason);
    std::vector<QWidget*> stops{QApplication::focusWidget()};
    for (int i = 0; i < 200; ++i) {
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        if (!focus || focus == stops.front()) break;
        stops.push_back(focus);
    }
    return stops;
}

// Reading order: the sidebar before the detail column; within a column, top to bottom,
// and left to right along one row.
bool readsBefore(const QWidget* a, const QWidget* b, const QWidget* sidebarColumn) {
    const bool aSide = sidebarColumn->isAncestorOf(a);
    const bool bSide = sidebarColumn->isAncestorOf(b);
    if (aSide != bSide) return aSide;
    const QWidget* window = a->window();
    const QRect ra(a->mapTo(window, QPoint(0, 0)), a->size());
    const QRect rb(b->mapTo(window, QPoint(0, 0)), b->size());
    if (ra.bottom() < rb.top()) return true;
    if (rb.bottom() < ra.top()) return false;
    return ra.left() < rb.left();
}

// Tab from the sidebar round to it again, in each face: every shown control is a stop, in
// reading order, and no container is one.
void WholeWindowTest::expectTabStopsInReadingOrder(
    const std::vector<std::pair<const char*, std::function<void()>>>& faces) {
    QWidget* sidebarColumn = content().findChild<QWidget*>(QStringLiteral("sidebar"));
    ASSERT_NE(sidebarColumn, nullptr);
    for (const auto& [name, reach] : faces) {
        SCOPED_TRACE(name);
        reach();
        QCoreApplication::processEvents();
        const std::vector<QWidget*> stops = tabStops(content().sidebar());
        QStringList order;
        for (QWidget* stop : stops) order << describe(stop);
        SCOPED_TRACE(order.join(QStringLiteral(" → ")).toStdString());

        for (QWidget* stop : stops) EXPECT_TRUE(isControl(stop)) << "a container is a stop: " << describe(stop).toStdString();
        const std::set<QWidget*> reached(stops.begin(), stops.end());
        for (QWidget* widget : window().findChildren<QWidget*>()) {
            if (!isControl(widget) || !widget->isVisible() || !widget->isEnabled() ||
                !(widget->focusPolicy() & Qt::TabFocus) || widget->window() != &window())
                continue;
            EXPECT_TRUE(reached.count(widget)) << "never reached: " << describe(widget).toStdString();
        }
        for (size_t i = 1; i < stops.size(); ++i)
            EXPECT_FALSE(readsBefore(stops[i], stops[i - 1], sidebarColumn))
                << describe(stops[i]).toStdString() << " after " << describe(stops[i - 1]).toStdString();
    }
}

TEST_F(WholeWindowTest, TabReachesEveryControlOfEachScreenInReadingOrderAndNoContainer) {
    Access::setHistory(model(), {historyEntry(QStringLiteral("h1"), QStringLiteral("notes.txt"), 86'400)});
    start();
    QPushButton* signIn = content().accountFooter()->findChild<QPushButton*>();
    ASSERT_NE(signIn, nullptr);
    expectTabStopsInReadingOrder({
        {"Send, empty", [this] { model().setTab(AppTab::send); }},
        {"Send, staging", [this] { stageFile("report.txt"); }},
        {"Send, a finished job in full",
         [this] {
             model().setStaged({});
             Access::setJobs(model(), {finishedTrayJob(QStringLiteral("tray.txt"))});
             screen<SendView>()->tapOtherTransfer(model().jobs().front());
         }},
        {"Receive, a transfer found",
         [this] {
             model().setTab(AppTab::receive);
             model().setReceiveInput(QStringLiteral("123 456"));
             TransferMeta meta;
             meta.id = QStringLiteral("t1");
             meta.name = QStringLiteral("album.zip");
             meta.size = 2000;
             meta.isZip = true;
             meta.files = std::vector<FileEntry>{{QStringLiteral("a.jpg"), 1000}, {QStringLiteral("b.jpg"), 1000}};
             meta.hasPassword = true;
             Access::setLookup(model(), LookupState::found(meta));
         }},
        {"My devices", [this] { model().setTab(AppTab::devices); }},
        {"History", [this] { model().setTab(AppTab::history); }},
    });
    // The sidebar footer's "Sign In" is a stop on every screen (checked above); once more
    // by name, since it was once left out.
    EXPECT_TRUE(signIn->isVisible());
    const std::vector<QWidget*> stops = tabStops(content().sidebar());
    EXPECT_NE(std::find(stops.begin(), stops.end(), signIn), stops.end()) << "“Sign In”";
}

TEST_F(WholeWindowTest, TabReachesEveryControlWhileSignedIn) {
    // A real account, so that the model's own account refresh keeps it signed in.
    addSignedInAccount();
    start();
    expectTabStopsInReadingOrder({
        {"My devices, an item in the inbox",
         [this] {
             TransferMeta item;
             item.id = QStringLiteral("i1");
             item.name = QStringLiteral("photo.jpg");
             item.size = 10;
             Access::setInbox(model(), {item});
             model().setTab(AppTab::devices);
         }},
        {"Send, staging", [this] { stageFile("report.txt"); }},
    });
}

// History's "This Computer | Account" is one radio group, as a screen reader is told and as
// the keyboard drives it: one Tab stop, the chosen segment; the arrows choose and take the
// focus along, and stop at the ends.
TEST_F(WholeWindowTest, HistorysSourcePickerIsOneRadioGroup) {
    start();
    model().setTab(AppTab::history);
    QCoreApplication::processEvents();
    auto* history = screen<HistoryView>();
    ASSERT_NE(history, nullptr);
    using Source = HistoryView::Source;
    QAbstractButton* segments[] = {history->sourceButton(Source::local), history->sourceButton(Source::account)};
    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(segments[0]->parentWidget());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->role(), QAccessible::Grouping);

    // What each press leaves: the source, the focused segment and the segments Tab stops on.
    const auto expectChosen = [&](Source chosen, const char* after) {
        SCOPED_TRACE(after);
        QAbstractButton* expected = history->sourceButton(chosen);
        EXPECT_EQ(HistoryView::rawValue(history->source()), HistoryView::rawValue(chosen));
        if (after[0] != '\0') {  // a key was pressed in the group: the focus went with the choice
            EXPECT_EQ(QApplication::focusWidget(), expected) << describe(QApplication::focusWidget()).toStdString();
        }
        for (QAbstractButton* segment : segments) {
            QAccessibleInterface* radio = QAccessible::queryAccessibleInterface(segment);
            ASSERT_NE(radio, nullptr);
            EXPECT_EQ(radio->role(), QAccessible::RadioButton);
            EXPECT_EQ(bool(radio->state().checked), segment == expected) << segment->text().toStdString();
        }
        const std::vector<QWidget*> stops = tabStops(content().sidebar());
        std::vector<QWidget*> segmentStops;
        for (QWidget* stop : stops)
            if (stop->parentWidget() == segments[0]->parentWidget()) segmentStops.push_back(stop);
        EXPECT_EQ(segmentStops, std::vector<QWidget*>{expected});
        // Back to the picker by Tab, for the next press.
        for (int i = 0; i < 40 && QApplication::focusWidget() != expected; ++i) press(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), expected);
    };
    expectChosen(Source::local, "");  // as the screen starts
    const std::pair<Qt::Key, Source> presses[] = {
        {Qt::Key_Right, Source::account}, {Qt::Key_Right, Source::account}, {Qt::Key_Left, Source::local},
        {Qt::Key_Left, Source::local},    {Qt::Key_Down, Source::account},  {Qt::Key_Up, Source::local},
    };
    for (const auto& [key, chosen] : presses) {
        press(key);
        expectChosen(chosen, QKeySequence(key).toString().toUtf8().constData());
    }
}

// The main controls as a screen reader names them.
TEST_F(WholeWindowTest, MainControlsHaveAccessibleNames) {
    start();
    const auto nameOf = [](QObject* object) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
        return accessible ? accessible->text(QAccessible::Name) : QString();
    };
    QAccessibleInterface* tabs = QAccessible::queryAccessibleInterface(content().sidebar());
    ASSERT_NE(tabs, nullptr);
    QStringList tabNames;
    for (int i = 0; i < tabs->childCount(); ++i)
        if (QAccessibleInterface* child = tabs->child(i); child && child->role() == QAccessible::ListItem)
            tabNames << child->text(QAccessible::Name);
    EXPECT_EQ(tabNames, (QStringList{"Send", "Receive", "My devices", "History"}));
    EXPECT_EQ(nameOf(content().accountFooter()->findChild<QPushButton*>()), "Sign In");

    stageFile("report.txt");
    EXPECT_EQ(nameOf(screen<SendView>()->stagingPanel()->sendButton()), "Send");

    model().setTab(AppTab::receive);
    auto* receive = screen<ReceiveView>();
    ASSERT_NE(receive, nullptr);
    EXPECT_EQ(nameOf(receive->codeField()), "Code or link");
    EXPECT_EQ(nameOf(receive->findButton()), "Find");
    TransferMeta meta;
    meta.id = QStringLiteral("t1");
    meta.name = QStringLiteral("a.txt");
    meta.size = 10;
    Access::setLookup(model(), LookupState::found(meta));
    ASSERT_NE(receive->transferCard(), nullptr);
    EXPECT_EQ(nameOf(receive->transferCard()->downloadButton()), "Download");
}

// A new staging shows its top, and the Cancel/Send row stays in the window at its default
// and its smallest size, under four finished sends from elsewhere.
TEST_F(WholeWindowTest, CancelAndSendStayInTheWindowUnderOtherTransfers) {
    start();
    std::vector<SendJobPtr> jobs;
    for (const char* name : {"one.txt", "two.txt", "three.txt", "four.txt"})
        jobs.push_back(finishedTrayJob(QString::fromLatin1(name)));
    Access::setJobs(model(), jobs);
    stageFile("report.txt");
    auto* send = screen<SendView>();
    ASSERT_EQ(send->otherTransferRows().size(), 4u);

    for (const QSize size : {QSize(MainWindow::kDefaultWidth, MainWindow::kDefaultHeight),
                             QSize(MainWindow::kMinimumWidth, MainWindow::kMinimumHeight)}) {
        SCOPED_TRACE(QStringLiteral("%1 × %2").arg(size.width()).arg(size.height()).toStdString());
        window().resize(size);
        ASSERT_TRUE(settle([&] { return window().size() == size; }));
        QCoreApplication::processEvents();
        const QRect inside = window().centralWidget()->geometry();
        for (QPushButton* button : {send->stagingPanel()->cancelButton(), send->stagingPanel()->sendButton()}) {
            const QRect shown(button->mapTo(&window(), QPoint(0, 0)), button->size());
            EXPECT_TRUE(button->isVisible()) << button->text().toStdString();
            EXPECT_TRUE(inside.contains(shown)) << button->text().toStdString();
            EXPECT_EQ(button->visibleRegion().boundingRect(), button->rect()) << button->text().toStdString();
        }
    }
}

// Every key has one owner in every state of the window: a key claimed twice in one
// context runs neither claim.
TEST_F(WholeWindowTest, NoKeySequenceIsClaimedTwiceInOneContext) {
    start();
    struct Claim {
        QKeySequence keys;
        Qt::ShortcutContext context;
        QWidget* scope;
        QString owner;
    };
    const auto claimsNow = [this] {
        std::vector<Claim> claims;
        for (QAction* action : window().findChildren<QAction*>()) {
            if (!action->isEnabled()) continue;
            for (const QKeySequence& keys : action->shortcuts())
                claims.push_back({keys, action->shortcutContext(), &window(), action->text()});
        }
        for (QShortcut* shortcut : window().findChildren<QShortcut*>()) {
            auto* scope = qobject_cast<QWidget*>(shortcut->parent());
            if (!shortcut->isEnabled() || !scope || !scope->isVisible()) continue;
            for (const QKeySequence& keys : shortcut->keys())
                claims.push_back({keys, shortcut->context(), scope, describe(scope)});
        }
        return claims;
    };
    // Two claims meet where both are active at once: a window-wide one meets every other;
    // widget ones meet when one holds the other.
    const auto meet = [](const Claim& a, const Claim& b) {
        const auto wide = [](const Claim& c) {
            return c.context == Qt::WindowShortcut || c.context == Qt::ApplicationShortcut;
        };
        if (wide(a) || wide(b)) return true;
        return a.scope == b.scope || a.scope->isAncestorOf(b.scope) || b.scope->isAncestorOf(a.scope);
    };

    Access::setJobs(model(), {finishedTrayJob(QStringLiteral("tray.txt"))});
    const std::pair<const char*, std::function<void()>> states[] = {
        {"Send, empty", [] {}},
        {"Send, staging", [this] { stageFile("report.txt"); }},
        {"Send, a finished job in full",
         [this] {
             model().setStaged({});
             screen<SendView>()->tapOtherTransfer(model().jobs().front());
         }},
        {"Receive", [this] { model().setTab(AppTab::receive); }},
        {"My devices", [this] { model().setTab(AppTab::devices); }},
        {"History", [this] { model().setTab(AppTab::history); }},
    };
    for (const auto& [name, reach] : states) {
        SCOPED_TRACE(name);
        reach();
        QCoreApplication::processEvents();
        const std::vector<Claim> claims = claimsNow();
        for (size_t i = 0; i < claims.size(); ++i)
            for (size_t j = i + 1; j < claims.size(); ++j)
                if (claims[i].keys == claims[j].keys && meet(claims[i], claims[j]))
                    ADD_FAILURE() << claims[i].keys.toString().toStdString() << " is claimed by "
                                  << claims[i].owner.toStdString() << " and by " << claims[j].owner.toStdString();
    }
}

}  // namespace
}  // namespace fw::test
