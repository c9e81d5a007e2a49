/*
 * Drives the notice banner, the update banner and the account footer through their own buttons and
 * menu, then reads the result from the model and from the fakes for settings and link opening.
 * State is put into the model first, through its setters or ViewTestAccess, and the widgets are
 * expected to show it or act on it. The footer tests also change the model while the widget
 * exists, so they depend on it following those changes.
 */
#include "view_test.h"
#include "service/site_links.h"
#include "views/account_footer.h"
#include "views/formatters.h"
#include "views/notice_banner.h"
#include "views/update_banner.h"

#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace fw::test {
namespace {

using BannersTest = ViewTest;

TEST_F(BannersTest, NoticeCrossClearsTheNotice) {
    model().setNotice(QStringLiteral("Extended by 3 days."));
    // The notice has to be set beforehand, since the optional is dereferenced here.
    NoticeBanner banner(model(), *model().notice());
    EXPECT_EQ(banner.text(), QStringLiteral("Extended by 3 days."));
    // Assistive tools get the same words for the button as the tooltip shows.
    EXPECT_EQ(banner.closeButton()->accessibleName(), banner.closeButton()->toolTip());
    banner.closeButton()->click();
    EXPECT_EQ(model().notice(), std::nullopt);
}

TEST_F(BannersTest, UpdateBannerTitleNotesAndDownloadLink) {
    UpdateBanner plain(model(), UpdateInfo{QStringLiteral("1.4.0"), std::nullopt, std::nullopt});
    EXPECT_EQ(plain.titleText(), QStringLiteral("Ferrywell 1.4.0 is available"));
    EXPECT_FALSE(plain.notesShown());
    // An empty notes string counts as no notes, just like a missing one.
    UpdateBanner empty(model(), UpdateInfo{QStringLiteral("1.4.0"), std::nullopt, QString()});
    EXPECT_FALSE(empty.notesShown());
    UpdateBanner notes(model(), UpdateInfo{QStringLiteral("1.4.0"), std::nullopt, QStringLiteral("Faster uploads.")});
    EXPECT_TRUE(notes.notesShown());

    // Pairs of an offered link and the link expected from it. The https one is kept; a missing,
    // empty or malformed link and a file: link all give way to the general download address.
    const std::pair<std::optional<QString>, QString> links[] = {
        {QStringLiteral("https://cdn.example/Ferrywell-1.4.0.zip"), QStringLiteral("https://cdn.example/Ferrywell-1.4.0.zip")},
        {std::nullopt, latestDownloadURL()},
        {QString(), latestDownloadURL()},
        {QStringLiteral("::not a url::"), latestDownloadURL()},
        {QStringLiteral("file:///etc/passwd"), latestDownloadURL()},
    };
    for (const auto& [mac, expected] : links)
        EXPECT_EQ(UpdateBanner::downloadLink({QStringLiteral("1.4.0"), mac, std::nullopt}), expected);
    EXPECT_TRUE(latestDownloadURL().endsWith(QStringLiteral("/downloads/Ferrywell-mac.zip")));

    // This banner's update has no link of its own, so the click must open the fallback, and
    // exactly once, as the whole list of opened links is compared.
    plain.downloadButton()->click();
    EXPECT_EQ(fakes().urlOpener->opened, QStringList{latestDownloadURL()});
}

TEST_F(BannersTest, UpdateCrossDismissesTheOffer) {
    ViewTestAccess::setUpdate(model(), UpdateInfo{QStringLiteral("1.4.0"), std::nullopt, std::nullopt});
    UpdateBanner banner(model(), *model().update());
    banner.closeButton()->click();
    EXPECT_EQ(model().update(), std::nullopt);
    // What is stored is the dismissed version, not a plain yes or no.
    EXPECT_EQ(fakes().settings->stringValue(keys::dismissedUpdate), QStringLiteral("1.4.0"));
}

TEST_F(BannersTest, FooterHasTwoFacesAndSwitchesWithTheToken) {
    // Built while signed out and kept for the whole test, so each later change of face comes from
    // the model's signals or state, not from a new widget.
    AccountFooter footer(model());
    EXPECT_FALSE(footer.showsSignedIn());
    EXPECT_EQ(footer.signInButton()->text(), QStringLiteral("Sign In"));

    ViewTestAccess::setToken(model(), QStringLiteral("token"));
    EXPECT_TRUE(footer.showsSignedIn());
    // Before the account record arrives.
    EXPECT_EQ(footer.nameText(), QStringLiteral("Signed in"));
    EXPECT_EQ(footer.planText(), QStringLiteral("Free · ") + formatByteCount(524288000));
    // Emitting the signal by hand runs the menu's preparation without opening a popup.
    footer.menu()->aboutToShow();
    QStringList items;
    for (QAction* action : footer.menu()->actions())
        if (!action->isSeparator()) items << action->text();
    EXPECT_EQ(items, (QStringList{QStringLiteral("Signed in"),
                                  QStringLiteral("Free plan · up to ") + formatByteCount(524288000),
                                  QStringLiteral("Upgrade…"), QStringLiteral("Sign Out")}));

    MeResponse me;
    me.signedIn = true;
    me.user = UserInfo{};
    me.user->email = QStringLiteral("a.very.long.address.for.testing@example.org");
    // The plan name arrives in lower case under the "transfer" key, and the footer capitalises
    // each word: "pro plus" becomes "Pro Plus".
    me.plans = std::map<QString, QString>{{QStringLiteral("transfer"), QStringLiteral("pro plus")}};
    ViewTestAccess::setMe(model(), me);
    EXPECT_EQ(footer.nameText(), QStringLiteral("a.very.long.address.for.testing@example.org"));
    EXPECT_TRUE(footer.planText().startsWith(QStringLiteral("Pro Plus · ")));

    footer.menu()->aboutToShow();
    const auto actions = footer.menu()->actions();
    // These positions count separators, unlike the filtered list above: Upgrade is third there but
    // has index 3 here, and Sign Out has index 4.
    actions[3]->trigger();  // Upgrade…
    EXPECT_EQ(fakes().urlOpener->opened, QStringList{pricingURL()});
    actions[4]->trigger();  // Sign Out
    EXPECT_FALSE(model().isSignedIn());
    EXPECT_FALSE(footer.showsSignedIn());
}

TEST_F(BannersTest, FooterSignInStartsTheSignIn) {
    AccountFooter footer(model());
    footer.signInButton()->click();
    EXPECT_TRUE(model().signIn().has_value());
    // Ends the sign-in that the click began, so that none is still pending when the fixture is
    // torn down.
    model().cancelSignIn();
}

}  // namespace
}  // namespace fw::test
