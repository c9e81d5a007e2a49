/*
 * Exercises the card shown for a finished transfer: its copy buttons with their temporary "Copied"
 * mark, its texts, and its share and open actions. Each test builds a card on the fixture's model,
 * clicks its buttons and reads the results from the fake clipboard and URL opener. Time moves only
 * when a test advances the fake clock, so the mark's expiry can be checked to the millisecond. The
 * email link is a static function and is tested without the fixture.
 */
#include "views/result_card.h"

#include "view_test.h"
#include "views/formatters.h"
#include "views/share_button.h"

#include <QPushButton>
#include <QTest>

namespace fw::test {
namespace {

using namespace std::chrono_literals;

class ResultCardTest : public ViewTest {
protected:
    static QString linkTitle(const ResultCard& card) { return card.copyLinkButton()->text(); }
    static QString codeTitle(const ResultCard& card) { return card.copyCodeButton()->text(); }
};

TEST_F(ResultCardTest, CopiedMarkLastsItsOwnDuration) {
    EXPECT_EQ(ResultCard::kCopiedDuration, 1500ms);
    ResultCard card(model(), entry());
    EXPECT_EQ(linkTitle(card), QStringLiteral("Copy link"));
    EXPECT_EQ(codeTitle(card), QStringLiteral("Copy code"));

    // Link, then code 1 s later: the link button is back at once, the code keeps its full time.
    card.copyLinkButton()->click();
    EXPECT_EQ(fakes().clipboard->text, entry().url);
    EXPECT_EQ(linkTitle(card), QStringLiteral("Copied"));
    clock().advance(1000ms);
    card.copyCodeButton()->click();
    EXPECT_EQ(fakes().clipboard->text, QStringLiteral("123456"));  // stored form, no space
    // One mark exists at a time: copying the code takes it from the link at 1000 ms, before the
    // link's own 1500 ms are over.
    EXPECT_EQ(linkTitle(card), QStringLiteral("Copy link"));
    EXPECT_EQ(codeTitle(card), QStringLiteral("Copied"));
    clock().advance(500ms);  // the link's reset fires and leaves the code alone
    EXPECT_EQ(codeTitle(card), QStringLiteral("Copied"));
    // The code was copied at 1000 ms, so its mark ends at 2500 ms. This step reaches 2499 ms and
    // the next one lands exactly on the end.
    clock().advance(999ms);
    EXPECT_EQ(codeTitle(card), QStringLiteral("Copied"));
    clock().advance(1ms);
    EXPECT_EQ(codeTitle(card), QStringLiteral("Copy code"));
    EXPECT_EQ(card.copied(), std::nullopt);
}

TEST_F(ResultCardTest, CopiedKeepsTheButtonsInPlace) {
    ResultCard card(model(), entry());
    // An explicit size and a shown window give the buttons real geometry; before layout the
    // rectangles would say nothing about movement.
    card.resize(760, card.sizeHint().height());
    card.show();
    processEvents();
    const auto places = [&card] {
        std::vector<QRect> rects;
        for (QWidget* button : {static_cast<QWidget*>(card.copyLinkButton()), static_cast<QWidget*>(card.copyCodeButton()),
                                static_cast<QWidget*>(card.shareButton()), static_cast<QWidget*>(card.openButton())})
            rects.push_back(button->geometry());
        return rects;
    };
    const std::vector<QRect> before = places();
    // The clock stands still in this loop, so the second pass also covers the link's label
    // changing back while the code's becomes "Copied".
    for (QPushButton* copy : {card.copyLinkButton(), card.copyCodeButton()}) {
        copy->click();
        processEvents();
        ASSERT_EQ(copy->text(), QStringLiteral("Copied"));
        // "Copied" is shorter than either title, so a button sized to its current text would shift
        // its neighbours. The tooltip tells which button failed.
        EXPECT_EQ(places(), before) << copy->toolTip().toStdString();
    }
    clock().advance(ResultCard::kCopiedDuration);
    processEvents();
    EXPECT_EQ(places(), before);
}

TEST_F(ResultCardTest, SecondCopyOfTheSameKeyDoesNotExtendTheMark) {
    ResultCard card(model(), entry());
    card.copyLinkButton()->click();
    clock().advance(1000ms);
    card.copyLinkButton()->click();
    // The second click does write to the clipboard again; only the mark keeps its first deadline.
    EXPECT_EQ(fakes().clipboard->copies, 2);
    clock().advance(500ms);  // 1.5 s after the first click
    EXPECT_EQ(linkTitle(card), QStringLiteral("Copy link"));
    // The clock now stands at 2500 ms, when a reset counted from the second click would be due.
    clock().advance(1000ms);  // the second click's reset finds nothing to clear
    EXPECT_EQ(linkTitle(card), QStringLiteral("Copy link"));
}

TEST_F(ResultCardTest, ResetAfterTheCardIsGoneChangesNothing) {
    auto card = std::make_unique<ResultCard>(model(), entry());
    card->copyLinkButton()->click();
    // The card goes while its reset is still pending; the advance to 2000 ms then passes the 1500
    // ms deadline.
    card.reset();
    clock().advance(2000ms);  // must not touch the deleted card
    SUCCEED();
}

TEST_F(ResultCardTest, ShortcutCopiesTheLink) {
    QWidget window;
    // The parent window owns the card, so the test does not delete it.
    auto* card = new ResultCard(model(), entry(), {}, &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Qt delivers shortcuts by active window, so the window has to be exposed and activated before
    // the key is sent. The key goes to the window, not the card, to show that the card needs no
    // focus.
    window.activateWindow();
    QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(fakes().clipboard->text, entry().url);
    EXPECT_EQ(card->copied(), std::optional<QString>(QStringLiteral("link")));
}

TEST_F(ResultCardTest, TextsFollowTheEntry) {
    auto e = entry(QStringLiteral("123456"));
    ResultCard ready(model(), e);
    EXPECT_EQ(ready.statusText(), QStringLiteral("Ready to share"));
    EXPECT_EQ(ready.codeText(), QStringLiteral("123 456"));
    EXPECT_EQ(ready.detailsText(), formatByteCount(e.size) + QStringLiteral(" · expires in 3 days"));
    EXPECT_EQ(ready.sendMoreButton(), nullptr);  // no footer without an action

    // The first card is already built and checked, so the entry can be changed and reused for the
    // next one.
    e.toSelf = true;
    // Only the six-digit code was split into two groups; five digits stay as they are.
    e.code = QStringLiteral("98765");
    // 7200 seconds before the fake now gives "2 hours ago". The entry holds its expiry as
    // milliseconds since the epoch in a double.
    e.expiresAt = static_cast<double>(clock().now().addSecs(-7200).toMSecsSinceEpoch());
    int done = 0;
    // Passing a callback is what makes the "Send More" footer appear, and the click must run it
    // exactly once.
    ResultCard mine(model(), e, [&] { ++done; });
    EXPECT_EQ(mine.statusText(), QStringLiteral("Sent to your devices"));
    EXPECT_EQ(mine.codeText(), QStringLiteral("98765"));
    EXPECT_TRUE(mine.detailsText().endsWith(QStringLiteral(" · expires 2 hours ago")));
    ASSERT_NE(mine.sendMoreButton(), nullptr);
    mine.sendMoreButton()->click();
    EXPECT_EQ(done, 1);

    e.code.clear();
    ResultCard empty(model(), e);
    empty.copyCodeButton()->click();
    EXPECT_EQ(fakes().clipboard->text, QString());
    // An empty text alone would not prove that anything was copied, so the count shows that the
    // click reached the clipboard.
    EXPECT_EQ(fakes().clipboard->copies, 1);
}

TEST_F(ResultCardTest, LinkThatIsNoURLShowsButSharesAndOpensNothing) {
    ResultCard good(model(), entry());
    EXPECT_EQ(good.shareButton()->items(), QList<QUrl>{QUrl(entry().url)});
    good.openButton()->click();
    EXPECT_EQ(fakes().urlOpener->opened, QStringList{entry().url});

    // The opener keeps a record of what it was given; clearing it makes the later emptiness check
    // speak for the bad card alone.
    fakes().urlOpener->opened.clear();
    ResultCard bad(model(), entry(QStringLiteral("123456"), QStringLiteral("not a link")));
    EXPECT_TRUE(bad.shareButton()->items().isEmpty());
    bad.openButton()->click();
    EXPECT_TRUE(fakes().urlOpener->opened.isEmpty());
    // Copying needs no valid URL: the text goes to the clipboard as stored.
    bad.copyLinkButton()->click();
    EXPECT_EQ(fakes().clipboard->text, QStringLiteral("not a link"));
}

TEST(ShareButton, EmailLinkCarriesTheLinkInTheBody) {
    const QUrl mail = ShareButton::emailURL({QUrl(QStringLiteral("https://ferrywell.example/d/a?b=c&d"))});
    EXPECT_EQ(mail.scheme(), QStringLiteral("mailto"));
    // The link's own "?" and "&" must be percent-encoded, as a bare "&" would end the body field
    // and cut the link short at "b=c".
    EXPECT_EQ(mail.toString(QUrl::FullyEncoded),
              QStringLiteral("mailto:?body=https%3A%2F%2Fferrywell.example%2Fd%2Fa%3Fb%3Dc%26d"));
}

}  // namespace
}  // namespace fw::test
