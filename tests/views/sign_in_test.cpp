/*
 * Tests the sign-in dialog, the presenter that opens and closes it, and the prompt that starts a
 * sign-in. The model's optional sign-in state drives them all: tests publish a state through the
 * access class, and the open sheet must replace its rows to match. In the other direction,
 * dismissing the sheet must clear that state. Events are processed after a change so that queued
 * work and deferred deletes are done before the widgets are inspected.
 */
#include "views/sign_in_sheet.h"

#include "view_test.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace fw::test {
namespace {

using SignInTest = ViewTest;

TEST_F(SignInTest, SheetRowsFollowTheSignInState) {
    // The sheet is created once and kept for the whole test, so each later check is about an
    // update, not a new sheet.
    SignInSheet sheet(model());
    // No state (or starting): the spinner row only.
    EXPECT_TRUE(sheet.showsSpinner());
    EXPECT_EQ(sheet.button(QStringLiteral("Open Browser Again")), nullptr);
    EXPECT_EQ(sheet.button(QStringLiteral("Try Again")), nullptr);

    ViewTestAccess::setSignIn(model(), SignInState::waiting(QStringLiteral("WDJB-MJHT"), QStringLiteral("https://ferrywell.example/device?code=WDJB-MJHT")));
    processEvents();
    EXPECT_TRUE(sheet.texts().contains(QStringLiteral("WDJB-MJHT")));
    EXPECT_TRUE(sheet.texts().contains(QStringLiteral("Waiting for approval…")));
    ASSERT_NE(sheet.button(QStringLiteral("Open Browser Again")), nullptr);
    sheet.button(QStringLiteral("Open Browser Again"))->click();
    // The button opens the full link from the waiting state, including its code.
    EXPECT_EQ(fakes().urlOpener->opened, QStringList{QStringLiteral("https://ferrywell.example/device?code=WDJB-MJHT")});

    ViewTestAccess::setSignIn(model(), SignInState::failed(QStringLiteral("Sign-in was denied in the browser.")));
    processEvents();
    EXPECT_TRUE(sheet.texts().contains(QStringLiteral("Sign-in was denied in the browser.")));
    EXPECT_FALSE(sheet.showsSpinner());
    EXPECT_EQ(sheet.button(QStringLiteral("Open Browser Again")), nullptr);
    EXPECT_NE(sheet.button(QStringLiteral("Try Again")), nullptr);
    // The heading and the account text belong to no single state; they are checked last, after the
    // rows have been replaced.
    for (const char* text : {"Sign in to Ferrywell", "Free account: 2 GB transfers, 7-day links, and your devices inbox."})
        EXPECT_TRUE(sheet.texts().contains(QString::fromUtf8(text))) << text;
}

// Every row of the state shown is on screen at full height and inside the sheet, and so
// is "Cancel" below them.
void expectRowsShown(const SignInSheet& sheet, const std::string& step) {
    const QList<QWidget*> rows = sheet.stateRows();
    // A fatal assertion here leaves only this helper, not the calling test, which goes on to its
    // next step.
    ASSERT_FALSE(rows.isEmpty()) << step;
    QList<QWidget*> all = rows;
    all.append(sheet.cancelButton());
    for (QWidget* row : all) {
        const std::string what = step + ", " + row->metaObject()->className();
        EXPECT_TRUE(row->isVisible()) << what;
        // Being visible is not enough, since a squeezed layout can leave a row too low to read.
        // Both the font height and the row's own minimum must fit.
        EXPECT_GE(row->height(), row->fontMetrics().height()) << what;
        EXPECT_GE(row->height(), row->minimumSizeHint().height()) << what;
        // The position is mapped into the sheet's coordinates because a row's own geometry is
        // relative to its direct parent.
        const QRect inSheet(row->mapTo(&sheet, QPoint(0, 0)), row->size());
        EXPECT_TRUE(sheet.rect().contains(inSheet)) << what << " at " << inSheet.y() << "+" << inSheet.height()
                                                    << " in a sheet " << sheet.height() << " high";
    }
}

TEST_F(SignInTest, EveryStateShowsAllItsRowsWhileTheSheetStaysOpen) {
    ViewTestAccess::setSignIn(model(), SignInState::starting());
    SignInSheet sheet(model());
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    expectRowsShown(sheet, "starting");

    const auto waiting = [] {
        return SignInState::waiting(QStringLiteral("WDJB-MJHT"), QStringLiteral("https://ferrywell.example/device"));
    };
    // The order makes the content both shrink and grow in one open sheet. Going from one row to
    // four is the hard case, as a sheet that kept its old height would clip the new rows.
    const std::pair<const char*, std::optional<SignInState>> steps[] = {
        {"waiting", waiting()},
        {"failed", SignInState::failed(QStringLiteral("Sign-in was denied in the browser."))},
        {"starting again", SignInState::starting()},
        {"waiting again", waiting()},
        {"none", std::nullopt},
    };
    // Matched to the steps by index alone; the names are not compared, so both lists must keep the
    // same order.
    const std::pair<const char*, size_t> rowCounts[] = {{"waiting", 4}, {"failed", 2}, {"starting again", 1},
                                                         {"waiting again", 4}, {"none", 1}};
    for (size_t i = 0; i < std::size(steps); ++i) {
        const auto& [step, state] = steps[i];
        ViewTestAccess::setSignIn(model(), state);
        processEvents();
        ASSERT_TRUE(sheet.isVisible()) << step;
        EXPECT_EQ(static_cast<size_t>(sheet.stateRows().size()), rowCounts[i].second) << step;
        expectRowsShown(sheet, step);
    }
}

TEST_F(SignInTest, CancelAndEscapeAbandonTheSignIn) {
    for (const bool escape : {false, true}) {
        ViewTestAccess::setSignIn(model(), SignInState::failed(QStringLiteral("x")));
        SignInSheet sheet(model());
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        if (escape)
            QTest::keyClick(&sheet, Qt::Key_Escape);
        else
            sheet.cancelButton()->click();
        // The Cancel button and the Escape key must both clear the model's state, not just hide
        // the sheet.
        EXPECT_EQ(model().signIn(), std::nullopt) << escape;
        EXPECT_FALSE(sheet.isVisible());
    }
}

TEST_F(SignInTest, PresenterShowsTheSheetWhileASignInRunsAndDismissalCancels) {
    QWidget window;
    window.show();
    SignInSheetPresenter presenter(model(), &window);
    EXPECT_EQ(presenter.sheet(), nullptr);

    ViewTestAccess::setSignIn(model(), SignInState::starting());
    // No events are processed first: the presenter has to create the sheet while the state change
    // is being announced.
    ASSERT_NE(presenter.sheet(), nullptr);
    EXPECT_TRUE(presenter.sheet()->isVisible());
    EXPECT_EQ(presenter.sheet()->windowModality(), Qt::WindowModal);

    // Ending by itself (approved) closes the sheet without cancelling anything.
    ViewTestAccess::setSignIn(model(), std::nullopt);
    // Runs the deferred deletion of the closed sheet; after that the presenter must no longer
    // return it.
    processEvents();
    EXPECT_EQ(presenter.sheet(), nullptr);

    // Dismissed by the user: the model's sign-in is cancelled.
    ViewTestAccess::setSignIn(model(), SignInState::waiting(QStringLiteral("ABCD"), QStringLiteral("https://x.example/")));
    ASSERT_NE(presenter.sheet(), nullptr);
    // The spy has to be attached before the rejection, or it would miss the signal.
    QSignalSpy finished(presenter.sheet(), &QDialog::finished);
    presenter.sheet()->reject();
    // Checked before events run, so the dismissal must cancel the sign-in at once.
    EXPECT_EQ(model().signIn(), std::nullopt);
    // Closed once, as dismissed (the presenter's own close from inside adds nothing).
    ASSERT_EQ(finished.count(), 1);
    // Clearing the state makes the presenter close the sheet while the rejection is still under
    // way. The single result must stay Rejected and not be replaced by that inner close.
    EXPECT_EQ(finished.first().first().toInt(), QDialog::Rejected);
    processEvents();
    EXPECT_EQ(presenter.sheet(), nullptr);
}

TEST_F(SignInTest, PromptStartsASignIn) {
    SignInPrompt prompt(model(), QStringLiteral("Sign in to send files to your phone."));
    prompt.signInButton()->click();
    EXPECT_TRUE(model().signIn().has_value());
    // Ends the sign-in that the click started, so it is not left running into teardown.
    model().cancelSignIn();
}

}  // namespace
}  // namespace fw::test
