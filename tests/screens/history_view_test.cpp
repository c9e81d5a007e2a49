// The History screen and its rows: what the content shows per source and state, the dead
// rows, the menu items and their enabled rules, the delete confirmation, forgetting, and
// the account list's loading (against the local test service where a request is the
// point).

#include "screens/history/history_row.h"
#include "screens/history/history_view.h"
#include "screens/list_empty_state.h"
#include "scripted_states.h"
#include "service/site_links.h"
#include "views/sign_in_sheet.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <iterator>
#include <limits>

namespace fw::test {
namespace {

using Content = HistoryView::Content;
using Source = HistoryView::Source;

// Adds nothing to ScreenTest. Most tests write a state into the model through ViewTestAccess and
// read what the view makes of it; those about requests seed the local service and count the calls
// it received with requestsTo.
class HistoryViewTest : public ScreenTest {};

// The raw value and the label are separate strings. The two raw-value functions must stay inverses
// of each other, so rewording a label must not change what sourceFromRawValue accepts.
TEST_F(HistoryViewTest, SourcesByRawValue) {
    EXPECT_EQ(HistoryView::rawValue(Source::local), "This Mac");
    EXPECT_EQ(HistoryView::rawValue(Source::account), "Account");
    EXPECT_EQ(HistoryView::sourceFromRawValue("Account"), Source::account);
    EXPECT_EQ(HistoryView::sourceFromRawValue("This Mac"), Source::local);
    // Matching is case-sensitive, and an unknown value gives no source at all, so the caller has
    // to choose its own fallback.
    EXPECT_EQ(HistoryView::sourceFromRawValue("account"), std::nullopt);
    // On screen the local list is this computer's.
    EXPECT_EQ(HistoryView::label(Source::local), "This Computer");
    EXPECT_EQ(HistoryView::label(Source::account), "Account");
}

// Each case scripts all five inputs, including ones that should not matter. "local empty" is
// signed in with account rows, for instance, so a view that looked at the wrong list would fail.
TEST_F(HistoryViewTest, ContentBySourceAndState) {
    struct Case {
        const char* what;
        Source source;
        bool signedIn;
        bool history;
        bool account;
        bool loading;
        bool error;
        Content content;
        const char* title;    // of the empty state, when one shows
        const char* message;  // of the empty state
    };
    // The cases fix an order of precedence. The source comes first, then being signed out, which
    // beats rows and an error. After that rows beat an error, an error without rows gives
    // loadError, and a load without rows keeps the still empty list instead of claiming that there
    // are no transfers.
    const Case cases[] = {
        {"local with entries", Source::local, false, true, false, false, false, Content::localList, "", ""},
        {"local empty", Source::local, true, false, true, false, false, Content::localEmpty,
         "Nothing sent from this computer yet", "Transfers you send appear here with their codes and links."},
        {"account signed out", Source::account, false, true, true, false, true, Content::signInPrompt, "", ""},
        {"account error, no rows", Source::account, true, false, false, false, true, Content::loadError,
         "Couldn't load your transfers", "Server unreachable."},
        {"account error with rows", Source::account, true, false, true, false, true, Content::accountList, "", ""},
        {"account empty", Source::account, true, true, false, false, false, Content::accountEmpty,
         "No transfers on your account", "Transfers you send while signed in show up here."},
        {"account empty while loading", Source::account, true, false, false, true, false, Content::accountList, "",
         ""},
        {"account rows", Source::account, true, false, true, false, false, Content::accountList, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Switched while signed out, so that no load runs: the states are the scripted ones.
        ViewTestAccess::setToken(model(), std::nullopt);
        // The view is built before the case's state is set, so the case also checks that the view
        // follows later changes of the model.
        HistoryView view(model());
        view.setSource(c.source);
        ViewTestAccess::setToken(model(), c.signedIn ? std::optional<QString>("token") : std::nullopt);
        ViewTestAccess::setHistory(model(), c.history ? std::vector{historyEntry("h1", "a.txt", now().addDays(1))}
                                                      : std::vector<HistoryEntry>{});
        ViewTestAccess::setAccount(model(), c.account ? std::vector{transferMeta("t1", "b.txt")}
                                                      : std::vector<TransferMeta>{});
        ViewTestAccess::setAccountLoading(model(), c.loading);
        ViewTestAccess::setAccountError(model(), c.error ? std::optional<QString>("Server unreachable.") : std::nullopt);
        EXPECT_EQ(view.content(), c.content);
        // An empty title marks a case without an empty state. A load error does use one: its title
        // is fixed and its message is the model's error text.
        if (std::string(c.title).empty()) continue;
        EXPECT_EQ(view.emptyState()->title(), c.title);
        EXPECT_EQ(view.emptyState()->message(), c.message);
    }
}

TEST_F(HistoryViewTest, HeaderControlsFollowSourceAndLoading) {
    HistoryView view(model());
    // This computer: no Refresh.
    EXPECT_TRUE(view.refreshButton()->isHidden());
    EXPECT_FALSE(view.showsSpinner());
    // Account while signed out: the prompt, and Refresh still there (a load does nothing).
    view.setSource(Source::account);
    EXPECT_EQ(view.content(), Content::signInPrompt);
    EXPECT_FALSE(view.refreshButton()->isHidden());
    EXPECT_EQ(view.signInPrompt()->findChild<QPushButton*>()->text(), "Sign In");
    // The click has to be harmless while signed out, so after settling the service must have seen
    // no list request.
    view.refreshButton()->click();
    settle();
    EXPECT_EQ(requestsTo("GET", "/api/me/transfers"), 0);
    // While a load runs the spinner stands in for Refresh.
    ViewTestAccess::setAccountLoading(model(), true);
    EXPECT_TRUE(view.showsSpinner());
    EXPECT_TRUE(view.refreshButton()->isHidden());
}

// The view stays on the local source throughout, yet the rows of both lists can be read: they are
// built from the model whichever source is chosen.
TEST_F(HistoryViewTest, LocalAndAccountRowInputs) {
    HistoryEntry extended = historyEntry("h1", "report.pdf", now().addDays(2), "654321");
    extended.extended = true;
    extended.toSelf = true;
    ViewTestAccess::setHistory(model(), {extended});
    TransferMeta titled = transferMeta("t1", "IMG_1.jpg", 3 * 1024 * 1024);
    // An account transfer with a title shows it in place of its file name. The second transfer has
    // neither title, code, status nor expiry, to check what is left out.
    titled.title = "Holiday";
    titled.status = "active";
    titled.expiresAt = static_cast<double>(now().addSecs(3 * 3600).toMSecsSinceEpoch());
    TransferMeta bare = transferMeta("t2", "b.bin", 10);
    ViewTestAccess::setAccount(model(), {titled, bare});
    signIn();

    HistoryView view(model());
    ASSERT_EQ(view.localRows().size(), 1u);
    const HistoryRowValues& local = view.localRows()[0]->values();
    EXPECT_EQ(local.name, "report.pdf");
    EXPECT_EQ(local.code, "654321");
    EXPECT_TRUE(local.toSelf);
    // An entry that was already extended cannot be extended again; canExtend is the opposite of
    // the entry's extended flag.
    EXPECT_FALSE(local.canExtend);
    // Whether the callback is set tells the two kinds of row apart: local rows can be forgotten,
    // account rows cannot, and the menu offers the item accordingly.
    EXPECT_TRUE(static_cast<bool>(local.onForget));
    // Grouping into threes is for display only. The stored "654321" stays whole in values(), which
    // is what gets copied.
    EXPECT_EQ(view.localRows()[0]->shownCode(), "654 321");

    ASSERT_EQ(view.accountRows().size(), 2u);
    const HistoryRowValues& account = view.accountRows()[0]->values();
    EXPECT_EQ(account.name, "Holiday");
    EXPECT_EQ(account.url, titled.shareURL());
    EXPECT_TRUE(account.canExtend);
    EXPECT_FALSE(static_cast<bool>(account.onForget));
    // Sizes count in units of 1024, so 3 * 1024 * 1024 bytes read "3 MB". The status "active" is
    // left out of the text.
    EXPECT_EQ(view.accountRows()[0]->subtitleText(), "3 MB · expires in 3 hours");
    // No code and no expiry: no code shown, no expiry part, never dead.
    HistoryRow* second = view.accountRows()[1];
    EXPECT_EQ(second->values().code, "");
    EXPECT_EQ(second->shownCode(), "");
    EXPECT_EQ(second->subtitleText(), "10 bytes");
    EXPECT_FALSE(second->isDead());
    // Without a code the link still works, because it is built from the transfer's id.
    EXPECT_EQ(second->values().url, siteBaseURL() + "/d/t2");
}

// The history file may hold any number as an expiry: a far one reads in years, one beyond
// every date ahead shows none and never expires, one before every date has expired (as the
// tray reads them), and none keeps the window from showing the list.
TEST_F(HistoryViewTest, LocalRowsOfFarAndImpossibleExpiries) {
    // Expiries are milliseconds in a double. 1e17 and -1e18 would still fit a signed 64-bit count,
    // while 1e300 and minus infinity would not, and converting such a double to an integer is
    // undefined in C++. Both sides of that limit are covered in both directions, apart from the
    // ordinary date.
    const struct {
        double expiresAt;
        const char* subtitle;
        bool dead;
    } cases[] = {
        {static_cast<double>(now().addYears(100'000).toMSecsSinceEpoch()), "2 KB · expires in 100000 years", false},
        {1e17, "2 KB", false},
        {-1e18, "2 KB · expired", true},
        {1e300, "2 KB", false},
        {-std::numeric_limits<double>::infinity(), "2 KB · expired", true},
    };
    std::vector<HistoryEntry> history;
    for (const auto& c : cases) {
        // The current size serves as the id, giving "0", "1" and so on, so the entries stay
        // distinct. The helper takes a real date, so the raw number is written over it afterwards.
        history.push_back(historyEntry(QString::number(history.size()), "a.txt", now()));
        history.back().expiresAt = c.expiresAt;
    }
    ViewTestAccess::setHistory(model(), history);
    HistoryView view(model());
    // An entry with an odd expiry must still get its row. The count is asserted first because the
    // loop indexes the rows in the order of the history.
    ASSERT_EQ(view.localRows().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(view.localRows()[i]->subtitleText(), cases[i].subtitle) << cases[i].expiresAt;
        EXPECT_EQ(view.localRows()[i]->isDead(), cases[i].dead) << cases[i].expiresAt;
    }
}

// A row is dead when its expiry lies strictly before now, or when its status is exactly "deleted"
// or "expired". Minus one second is dead and zero seconds is not. With neither an expiry nor such
// a status a row stays live.
TEST_F(HistoryViewTest, DeadRows) {
    struct Case {
        const char* what;
        std::optional<qint64> expiresInSeconds;
        std::optional<QString> status;
        bool dead;
        const char* subtitle;
    };
    // The subtitle joins size, status and expiry. "active" and "ready" are left out, and a missing
    // expiry drops its part. A dead status turns the expiry part into "expired" even with a date
    // ahead, so a status of "expired" shows the word twice: once as the status and once as the
    // expiry.
    const Case cases[] = {
        {"one second past", -1, std::nullopt, true, "2 KB · expired"},
        {"exactly now", 0, std::nullopt, false, "2 KB · expires now"},
        {"future", 2 * 86400, std::nullopt, false, "2 KB · expires in 2 days"},
        {"deleted, future expiry", 86400, QString("deleted"), true, "2 KB · deleted · expired"},
        {"expired status and expiry", 86400, QString("expired"), true, "2 KB · expired · expired"},
        {"active is not shown", 3600, QString("active"), false, "2 KB · expires in 1 hour"},
        {"ready is not shown", 3600, QString("ready"), false, "2 KB · expires in 1 hour"},
        {"other status shown", 3600, QString("pending"), false, "2 KB · pending · expires in 1 hour"},
        {"no expiry, no dead status", std::nullopt, QString("pending"), false, "2 KB · pending"},
        {"no expiry, deleted", std::nullopt, QString("deleted"), true, "2 KB · deleted"},
        {"status compared exactly", 3600, QString("Expired"), false, "2 KB · Expired · expires in 1 hour"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HistoryRowValues values;
        values.name = "a.txt";
        values.size = 2048;
        values.code = "123456";
        values.url = "https://ferrywell.example/d/x";
        // With no offset the expiry stays unset, which is a different case from an offset of zero.
        if (c.expiresInSeconds) values.expires = now().addSecs(*c.expiresInSeconds);
        values.status = c.status;
        HistoryRow row(model(), values);
        EXPECT_EQ(row.isDead(), c.dead);
        EXPECT_EQ(row.subtitleText(), c.subtitle);
        // The values still hold the code of a dead row. It is only the display that drops it,
        // together with the buttons.
        EXPECT_EQ(row.shownCode(), c.dead ? "" : "123 456");
        EXPECT_EQ(row.showsButtons(), !c.dead);
    }
}

// The actions menu: titles in order and which are enabled, per row state.
TEST_F(HistoryViewTest, MenuItemsPresentAndEnabled) {
    // The expected menu is written as a list of strings, so one comparison covers the titles,
    // their order, the separator and the enabled state.
    struct Case {
        const char* what;
        qint64 expiresInSeconds;
        std::optional<QString> status;
        QString code;
        bool canExtend;
        bool forget;
        QStringList items;    // "-" a separator, "!" in front: disabled
    };
    // Items are left out or disabled by different rules. No code leaves out Copy Code and no
    // onForget leaves out the removal, while a dead row keeps its items but disables copying,
    // opening and extending. Delete stays enabled on a row that has merely expired and is disabled
    // once the status is "deleted".
    const Case cases[] = {
        {"live local row", 3600, std::nullopt, "123456", true, true,
         {"Copy Link", "Copy Code", "Open in Browser", "-", "Extend by 3 Days", "Delete…", "Remove from This List"}},
        {"live, extended once", 3600, std::nullopt, "123456", false, true,
         {"Copy Link", "Copy Code", "Open in Browser", "-", "!Extend by 3 Days", "Delete…", "Remove from This List"}},
        {"dead local row", -1, std::nullopt, "123456", true, true,
         {"!Copy Link", "!Copy Code", "!Open in Browser", "-", "!Extend by 3 Days", "Delete…",
          "Remove from This List"}},
        {"account row without code", 3600, QString("active"), "", true, false,
         {"Copy Link", "Open in Browser", "-", "Extend by 3 Days", "Delete…"}},
        {"deleted account row", 3600, QString("deleted"), "123456", true, false,
         {"!Copy Link", "!Copy Code", "!Open in Browser", "-", "!Extend by 3 Days", "!Delete…"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HistoryRowValues values;
        values.name = "a.txt";
        values.code = c.code;
        values.url = "https://ferrywell.example/d/x";
        values.expires = now().addSecs(c.expiresInSeconds);
        values.status = c.status;
        values.canExtend = c.canExtend;
        // The menu looks at whether a callback is set, so an empty one is enough; nothing here
        // triggers it.
        if (c.forget) values.onForget = [] {};
        HistoryRow row(model(), values);
        QStringList items;
        for (QAction* action : row.actionsMenu()->actions())
            items << (action->isSeparator() ? QString("-") : (action->isEnabled() ? "" : "!") + action->text());
        EXPECT_EQ(items, c.items);
    }
}

// The row is built directly from values, without a view. Copying and opening end in the fakes and
// extending in the callback, so nothing reaches the real clipboard or browser.
TEST_F(HistoryViewTest, RowActionsCopyOpenExtendAndQR) {
    int extends = 0;
    HistoryRowValues values;
    values.name = "a.txt";
    values.code = "123456";
    values.url = "https://ferrywell.example/d/x";
    values.expires = now().addDays(1);
    values.onExtend = [&] { ++extends; };
    HistoryRow row(model(), values);
    row.menuAction("Copy Code")->trigger();
    EXPECT_EQ(fakes().clipboard->text, "123456");  // as stored, not grouped
    row.linkButton()->click();
    EXPECT_EQ(fakes().clipboard->text, "https://ferrywell.example/d/x");
    row.menuAction("Open in Browser")->trigger();
    EXPECT_EQ(fakes().urlOpener->opened, QStringList{"https://ferrywell.example/d/x"});
    row.menuAction("Extend by 3 Days")->trigger();
    EXPECT_EQ(extends, 1);

    EXPECT_FALSE(row.showsQR());
    row.qrButton()->click();
    EXPECT_TRUE(row.showsQR());
    ASSERT_NE(row.qrPopover(), nullptr);
    // Closing the popover itself, not clicking the button again, has to clear showsQR as well, or
    // the row would go on believing that the code is open.
    row.qrPopover()->close();
    settle();
    EXPECT_FALSE(row.showsQR());

    // A link that does not parse opens nothing.
    values.url = "not a link";
    // The same row gets new values, so its menu action must use the current link and not the one
    // it was built with.
    row.setValues(values);
    row.menuAction("Open in Browser")->trigger();
    // The one opened link is the one from before; the count must not have grown.
    EXPECT_EQ(fakes().urlOpener->opened.size(), 1);
}

// The first and third entries share the id "a", so forgetting the first must remove both and leave
// "b".
TEST_F(HistoryViewTest, ForgetRemovesEveryLocalEntryWithThatIdAndSaves) {
    ViewTestAccess::setHistory(model(), {historyEntry("a", "a.txt", now().addDays(1)),
                                         historyEntry("b", "b.txt", now().addDays(1)),
                                         historyEntry("a", "a-again.txt", now().addDays(1))});
    // An account transfer with the same id shows that forgetting touches the local list alone: it
    // is still there afterwards, and no deletion is sent to the service.
    ViewTestAccess::setAccount(model(), {transferMeta("a", "a.txt")});
    HistoryView view(model());
    ASSERT_EQ(view.localRows().size(), 3u);
    // The pointer is kept to compare afterwards. The remaining row must be the same widget moved
    // up, not a new one built for the same entry.
    HistoryRow* kept = view.localRows()[1];
    view.localRows()[0]->menuAction("Remove from This List")->trigger();
    settle();
    ASSERT_EQ(view.localRows().size(), 1u);
    EXPECT_EQ(view.localRows()[0], kept);
    EXPECT_EQ(model().account().size(), 1u);
    EXPECT_EQ(requestsTo("DELETE", "/api/transfers/a"), 0);
    // The file is read back and decoded, so the check covers what a later start would load and not
    // just the model in memory.
    const std::filesystem::path file = settings().appSupportFolder() / "history.json";
    ASSERT_TRUE(std::filesystem::exists(file));
    QFile saved(QString::fromStdString(file.string()));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const std::vector<HistoryEntry> onDisk = decodeHistory(saved.readAll());
    ASSERT_EQ(onDisk.size(), 1u);
    EXPECT_EQ(onDisk[0].id, "b");
}

TEST_F(HistoryViewTest, DeleteConfirmation) {
    // The transfer really exists on the local service, and the history entry takes over its id and
    // owner token, so the confirmed deletion can succeed.
    local::SeedSpec spec;
    spec.name = "shared.zip";
    spec.bytes = "zip bytes";
    const local::SeededTransfer seeded = service().seedTransfer(spec);
    const QString id = QString::fromStdString(seeded.id);
    HistoryEntry entry = historyEntry(id, "shared.zip", now().addDays(1));
    entry.ownerToken = QString::fromStdString(seeded.ownerToken);
    ViewTestAccess::setHistory(model(), {entry});
    HistoryView view(model());
    const std::string path = "/api/transfers/" + seeded.id;

    // Asked, then cancelled: nothing is deleted and nothing is pending.
    view.localRows()[0]->menuAction("Delete…")->trigger();
    ASSERT_TRUE(view.confirmDelete().has_value());
    EXPECT_EQ(view.confirmDelete()->id, id);
    QMessageBox* dialog = view.deleteDialog();
    ASSERT_NE(dialog, nullptr);
    // The name stands between U+2068 and U+2069, Unicode's directional isolates. They keep a
    // right-to-left file name from reordering the quotation marks and words around it.
    EXPECT_EQ(dialog->text(), "Delete “\u2068shared.zip\u2069”?");
    EXPECT_EQ(dialog->informativeText(), "The link and code stop working for everyone.");
    // Enter and Escape both lead to Cancel, so deleting takes a deliberate choice of the other
    // button.
    EXPECT_EQ(dialog->defaultButton(), dialog->button(QMessageBox::Cancel));
    EXPECT_EQ(dialog->escapeButton(), dialog->button(QMessageBox::Cancel));
    dialog->button(QMessageBox::Cancel)->click();
    settle();
    EXPECT_FALSE(view.confirmDelete().has_value());
    EXPECT_EQ(requestsTo("DELETE", path), 0);
    EXPECT_EQ(view.localRows().size(), 1u);

    // Confirmed: the pending delete is cleared at once, before the deletion is answered.
    view.localRows()[0]->menuAction("Delete…")->trigger();
    // The dialog is fetched again, since the earlier pointer belongs to the question that was
    // cancelled.
    dialog = view.deleteDialog();
    ASSERT_NE(dialog, nullptr);
    QAbstractButton* confirm = nullptr;
    // The confirming button is found by its text. Its role is checked separately below, so that it
    // is both worded and marked as destructive.
    for (QAbstractButton* button : dialog->buttons())
        if (button->text() == "Delete") confirm = button;
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(dialog->buttonRole(confirm), QMessageBox::DestructiveRole);
    confirm->click();
    EXPECT_FALSE(view.confirmDelete().has_value());
    EXPECT_EQ(view.localRows().size(), 1u);  // the model removes the row, not the screen
    // The row goes once the service has answered and the model has dropped the entry. That needs
    // the event loop, hence the wait before counting requests.
    ASSERT_TRUE(waitUntil([&] { return view.localRows().empty(); }));
    EXPECT_EQ(requestsTo("DELETE", path), 1);
    EXPECT_EQ(view.content(), Content::localEmpty);
}

TEST_F(HistoryViewTest, DeleteDialogHoldsItsMessageOnOneLine) {
    // A short name made the box as narrow as its question, and the message wrapped.
    for (const QString& name : {QString("a.txt"), QString("Quarterly report, final version (2).pdf")}) {
        SCOPED_TRACE(name.toStdString());
        ViewTestAccess::setHistory(model(), {historyEntry("h1", name, now().addDays(1))});
        HistoryView view(model());
        // The view is shown because the label's visibility and width mean something only in a
        // dialog that is really on screen and laid out.
        view.show();
        view.localRows()[0]->menuAction("Delete…")->trigger();
        QMessageBox* dialog = view.deleteDialog();
        ASSERT_NE(dialog, nullptr);
        settle();
        // This object name is Qt's own for the informative text of a message box. If a Qt release
        // renamed it, the lookup would give null and the next line would report that.
        auto* message = dialog->findChild<QLabel*>("qt_msgbox_informativelabel");
        ASSERT_NE(message, nullptr);
        ASSERT_TRUE(message->isVisible());
        // The text is on one line when its full width in the label's font is no more than the room
        // inside the label.
        EXPECT_LE(message->fontMetrics().horizontalAdvance(message->text()), message->contentsRect().width());
        dialog->button(QMessageBox::Cancel)->click();
        settle();
    }
}

TEST_F(HistoryViewTest, PickerSegmentsChooseWithoutTakingTheFocusAndTabReachesTheChosenOne) {
    HistoryView view(model());
    view.show();
    settle();
    // Without this the segment might already have the focus, and the check that a click does not
    // take it would prove nothing.
    view.setFocus(Qt::OtherFocusReason);  // the focus outside the picker
    QAbstractButton* account = view.sourceButton(Source::account);
    QTest::mouseClick(account, Qt::LeftButton);
    EXPECT_EQ(view.source(), Source::account);
    // A click shows no focus rectangle in the chosen segment: it takes no focus, while
    // Tab reaches the chosen segment, the picker's one stop.
    EXPECT_FALSE(account->hasFocus());
    EXPECT_TRUE(account->isChecked());
    EXPECT_FALSE(view.sourceButton(Source::local)->isChecked());
    // The focus policy moves with the choice: the chosen segment accepts Tab and the other accepts
    // no focus. Changing the source therefore has to update both.
    EXPECT_EQ(account->focusPolicy(), Qt::TabFocus);
    EXPECT_EQ(view.sourceButton(Source::local)->focusPolicy(), Qt::NoFocus);
    // A second click on the chosen segment keeps it chosen.
    QTest::mouseClick(account, Qt::LeftButton);
    EXPECT_TRUE(account->isChecked());
    EXPECT_EQ(view.source(), Source::account);
    // The focus policy limits only what the user's input can reach, so setFocus works on the
    // unchosen segment too. Space then has to choose it as a click would.
    view.sourceButton(Source::local)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(view.sourceButton(Source::local), Qt::Key_Space);
    EXPECT_EQ(view.source(), Source::local);
    EXPECT_FALSE(account->isChecked());
}

// The arrows follow the row's direction: right to left, Left goes on to "Account".
TEST_F(HistoryViewTest, PickerArrowsFollowTheRowsDirection) {
    // A new view for each direction starts on the local source again, so both passes make the same
    // trip there and back.
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
        HistoryView view(model());
        view.setLayoutDirection(direction);
        view.show();
        settle();
        // "Onward" means towards the second segment: the Right key from left to right, the Left
        // key when the row is mirrored.
        const Qt::Key onward = direction == Qt::LeftToRight ? Qt::Key_Right : Qt::Key_Left;
        const Qt::Key back = direction == Qt::LeftToRight ? Qt::Key_Left : Qt::Key_Right;
        view.sourceButton(Source::local)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(view.sourceButton(Source::local), onward);
        EXPECT_EQ(HistoryView::rawValue(view.source()), "Account");
        // An arrow moves the focus along with the choice. If the focus stayed behind, it would sit
        // on a segment that Tab can no longer reach, and the next key would go to the wrong
        // button.
        EXPECT_TRUE(view.sourceButton(Source::account)->hasFocus());
        QTest::keyClick(view.sourceButton(Source::account), back);
        EXPECT_EQ(HistoryView::rawValue(view.source()), "This Mac");
        EXPECT_TRUE(view.sourceButton(Source::local)->hasFocus());
    }
}

TEST_F(HistoryViewTest, DevicesMarkIsDrawnAtTheTitlesHeight) {
    HistoryEntry entry = historyEntry("h1", "report.pdf", now().addDays(1));
    // The mark belongs to transfers sent to oneself, so the entry needs this flag for the label to
    // be visible.
    entry.toSelf = true;
    ViewTestAccess::setHistory(model(), {entry});
    HistoryView view(model());
    view.show();
    settle();
    auto* mark = view.localRows()[0]->findChild<QLabel*>("devicesSymbol");
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(mark->isVisible());
    // At caption size (12 px) the laptop and phone were a blur.
    EXPECT_GE(mark->pixmap().deviceIndependentSize().height(), 16);
    EXPECT_FALSE(mark->pixmap().toImage().isNull());
}

// The row itself is called "Holiday", but the question must name the file that would be lost. The
// dialog therefore takes its text from the transfer's file name and not from the row's values.
TEST_F(HistoryViewTest, AccountRowDeleteNamesTheFileNotTheTitle) {
    signIn();
    TransferMeta titled = transferMeta("t1", "IMG_1.jpg");
    titled.title = "Holiday";
    ViewTestAccess::setAccount(model(), {titled});
    HistoryView view(model());
    view.accountRows()[0]->menuAction("Delete…")->trigger();
    ASSERT_NE(view.deleteDialog(), nullptr);
    EXPECT_EQ(view.deleteDialog()->text(), "Delete “\u2068IMG_1.jpg\u2069”?");
    view.deleteDialog()->button(QMessageBox::Cancel)->click();
    settle();
}

// The count of list requests is the thread through this test: 0 on the local source, 1 after
// switching to Account, still 1 after switching back, then 2, 3 and 4 for another switch, a new
// show and Refresh.
TEST_F(HistoryViewTest, AccountListLoadsOnSwitchAndShowButNotOnSwitchBack) {
    const std::string token = addSignedInAccount();
    local::SeedSpec spec;
    spec.name = "on-account.txt";
    spec.bytes = "abc";
    // The seeded transfer belongs to the account behind this token, so the list request made with
    // the same token returns it.
    spec.ownerBearer = token;
    service().seedTransfer(spec);
    // Other tests make do with any text as a token. Here the service answers the request, so the
    // token has to be one that it issued.
    ViewTestAccess::setToken(model(), QString::fromStdString(token));

    HistoryView view(model());
    view.show();
    settle();
    EXPECT_EQ(requestsTo("GET", "/api/me/transfers"), 0);  // shown on this computer: nothing loads

    view.sourceButton(Source::account)->click();
    EXPECT_EQ(view.source(), Source::account);
    ASSERT_TRUE(waitUntil([&] { return view.accountRows().size() == 1; }));
    EXPECT_EQ(requestsTo("GET", "/api/me/transfers"), 1);
    // Without a title the row falls back to the file name.
    EXPECT_EQ(view.accountRows()[0]->values().name, "on-account.txt");

    view.sourceButton(Source::local)->click();
    settle();
    EXPECT_EQ(requestsTo("GET", "/api/me/transfers"), 1);

    // Shown again while on Account: another load; Refresh: another.
    view.sourceButton(Source::account)->click();
    // The wait covers the answer as well as the request, so each step begins with no load running.
    // Refresh in particular is hidden while one runs.
    ASSERT_TRUE(waitUntil([&] { return requestsTo("GET", "/api/me/transfers") == 2 && !model().accountLoading(); }));
    // Hiding and showing the view again stands for coming back to the screen, and this must load
    // anew although the source has not changed.
    view.hide();
    view.show();
    ASSERT_TRUE(waitUntil([&] { return requestsTo("GET", "/api/me/transfers") == 3 && !model().accountLoading(); }));
    view.refreshButton()->click();
    ASSERT_TRUE(waitUntil([&] { return requestsTo("GET", "/api/me/transfers") == 4 && !model().accountLoading(); }));
    // Lets outstanding work finish before the view is destroyed at the end of the test.
    waitForIdle();
}

}  // namespace
}  // namespace fw::test
