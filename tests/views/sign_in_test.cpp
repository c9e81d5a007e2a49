#include "views/sign_in_sheet.h"

#include "view_test.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace fw::test {
namespace {

using SignInTest = ViewTest;

TEST_F(SignInTest, SheetRowsFollowTheSignInState) {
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
    EXPECT_EQ(fakes().urlOpener->opened, QStringList{QStringLiteral("https://ferrywell.example/device?code=WDJB-MJHT")});

    ViewTestAccess::setSignIn(model(), SignInState::failed(QStringLiteral("Sign-in was denied in the browser.")));
    processEvents();
    EXPECT_TRUE(sheet.texts().contains(QStringLiteral("Sign-in was denied in the browser.")));
    EXPECT_FALSE(sheet.showsSpinner());
    EXPECT_EQ(sheet.button(QStringLiteral("Open Browser Again")), nullptr);
    EXPECT_NE(sheet.button(QStringLiteral("Try Again")), nullptr);
    for (const char* text : {"Sign in to Ferrywell", "Free account: 2 GB transfers, 7-day links, and your devices inbox."})
        EXPECT_TRUE(sheet.texts().contains(QString::fromUtf8(text))) << text;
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
    ASSERT_NE(presenter.sheet(), nullptr);
    EXPECT_TRUE(presenter.sheet()->isVisible());
    EXPECT_EQ(presenter.sheet()->windowModality(), Qt::WindowModal);

    // Ending by itself (approved) closes the sheet without cancelling anything.
    ViewTestAccess::setSignIn(model(), std::nullopt);
    processEvents();
    EXPECT_EQ(presenter.sheet(), nullptr);

    // Dismissed by the user: the model's sign-in is cancelled.
    ViewTestAccess::setSignIn(model(), SignInState::waiting(QStringLiteral("ABCD"), QStringLiteral("https://x.example/")));
    ASSERT_NE(presenter.sheet(), nullptr);
    QSignalSpy finished(presenter.sheet(), &QDialog::finished);
    presenter.sheet()->reject();
    EXPECT_EQ(model().signIn(), std::nullopt);
    // Closed once, as dismissed (the presenter's own close from inside adds nothing).
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.first().first().toInt(), QDialog::Rejected);
    processEvents();
    EXPECT_EQ(presenter.sheet(), nullptr);
}

TEST_F(SignInTest, PromptStartsASignIn) {
    SignInPrompt prompt(model(), QStringLiteral("Sign in to send files to your phone."));
    prompt.signInButton()->click();
    EXPECT_TRUE(model().signIn().has_value());
    model().cancelSignIn();
}

}  // namespace
}  // namespace fw::test
