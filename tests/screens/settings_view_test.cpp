// The Settings window: the General tab's folder rows, toggles, login item and appearance,
// the Account tab's rows for the account's variants, and the About tab.

#include "platform/autostart_login_item.h"
#include "screens/settings/about_settings.h"
#include "screens/settings/account_settings.h"
#include "screens/settings/general_settings.h"
#include "screens/settings/settings_view.h"
#include "scripted_states.h"
#include "service/site_links.h"
#include "views/file_icon.h"
#include "views/sign_in_sheet.h"
#include "views/style/theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTest>

#include <fstream>

#include <gtest/gtest.h>

namespace fw::test {
namespace {

// Drives the settings widgets against a model built on fake platform services. A test builds the
// window or a single tab, works its controls, then compares what they show with the settings
// store, the opened links or the requests made. Many checks also run the other way: the store or
// the model is changed directly and the widgets must follow without being rebuilt. Layouts and
// sign-in sheets settle through the event loop, so those tests process events before they read
// sizes or expect a closed sheet to be gone.
class SettingsViewTest : public ScreenTest {
protected:
    // A chosen theme changes the palette of the whole application, which outlives this test's
    // model and widgets. It is put back before the base fixture is torn down, so that the next
    // test does not start dark or light.
    void TearDown() override {
        applyTheme(std::nullopt);
        ScreenTest::TearDown();
    }
};

TEST_F(SettingsViewTest, TabsInOrderAtTheirWidth) {
    SettingsView view(model());
    QTabWidget* tabs = view.tabs();
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), "General");
    EXPECT_EQ(tabs->tabText(1), "Account");
    EXPECT_EQ(tabs->tabText(2), "About");
    // The window is not shown here, so nothing has laid it out yet; adjustSize() does, and the
    // widths can then be read. The window is 40 wider than its tabs, for both sides together.
    view.adjustSize();
    EXPECT_EQ(tabs->width(), 520);
    EXPECT_EQ(view.width(), 560);
}

TEST_F(SettingsViewTest, TheWindowKeepsItsSizeFromTabToTab) {
    SettingsView view(model());
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Lets layout work still pending from the first show finish, since this size is the reference
    // for every later comparison.
    QCoreApplication::processEvents();
    const QSize first = view.size();
    // The second round catches a page that changes the window's size only when it is returned to.
    // Ending a round on tab 0 makes the next round's first step a real switch.
    for (int round = 0; round < 2; ++round) {
        for (int tab : {1, 2, 0}) {
            view.tabs()->setCurrentIndex(tab);
            QCoreApplication::processEvents();
            EXPECT_EQ(view.size(), first) << "tab " << tab;
            // And the shown tab has the room it needs.
            QWidget* page = view.tabs()->currentWidget();
            // A page with wrapping text needs a height that depends on its width. Its size hint
            // may assume another width, so the hint is used only for pages whose height does not
            // vary that way.
            const int needed = page->hasHeightForWidth() ? page->heightForWidth(page->width())
                                                         : page->sizeHint().height();
            EXPECT_GE(page->height(), needed) << "tab " << tab;
        }
    }
}

TEST_F(SettingsViewTest, FolderRows) {
    GeneralSettings general(model());
    FolderRow* downloads = general.downloadFolderRow();
    FolderRow* temp = general.tempFolderRow();

    // Nothing stored: the default folders, no reset button. The temporary files' folder,
    // named after the application's id inside a hidden cache folder, shows where it is.
    const QString defaultTemp = QString::fromStdString(settings().defaultTempRoot().string());
    EXPECT_EQ(downloads->shownName(), "Downloads");
    EXPECT_EQ(downloads->resetButton(), nullptr);
    // The expected name comes from the same function the row is compared with, so this proves only
    // that the two agree. The next line checks the ending by itself, and
    // AFolderPathIsWrittenAsTheUserFindsIt pins the function's results.
    EXPECT_EQ(temp->shownName(), FolderRow::pathAsUserFindsIt(defaultTemp, QDir::homePath()));
    EXPECT_TRUE(temp->shownName().endsWith("/com.quorvex.ferrywell.desktop")) << temp->shownName().toStdString();
    EXPECT_EQ(temp->shownTooltip(), defaultTemp);
    EXPECT_EQ(temp->resetButton(), nullptr);

    // A stored path shows as stored (not checked for existence), with the reset button.
    const QString stored = QString::fromStdString((root() / "big disk" / "Transfers").string());
    // Written straight to the store, not through the row: the existing row has to pick up the
    // change by itself.
    settings().setValue(keys::tempFolder, stored);
    EXPECT_EQ(temp->shownName(), FolderRow::pathAsUserFindsIt(stored, QDir::homePath()));
    EXPECT_EQ(temp->shownPath(), stored);
    EXPECT_EQ(temp->shownTooltip(), stored);
    // The button exists only while a folder of the user's own is stored, so it is fetched again
    // after each change. A pointer kept from before a reset may no longer be valid.
    ASSERT_NE(temp->resetButton(), nullptr);
    EXPECT_EQ(temp->resetButton()->toolTip(), "Use default");
    EXPECT_EQ(downloads->resetButton(), nullptr);
    // That folder is not made yet: it still shows as a folder, not as a document.
    const QLabel* icon = nullptr;
    // Labels that hold text have a null pixmap, so the one left in icon is the row's picture.
    for (const QLabel* label : temp->findChildren<QLabel*>())
        if (!label->pixmap().isNull()) icon = label;
    ASSERT_NE(icon, nullptr);
    // Pixmaps have no comparison by content, so both are turned into images. The expected one is
    // drawn at the row's own pixel ratio, because on a screen with ratio 2 the same 16 by 16 icon
    // can hold 32 by 32 pixels.
    EXPECT_EQ(icon->pixmap().toImage(), folderIcon().pixmap(QSize(16, 16), temp->devicePixelRatioF()).toImage());

    // "Use default" stores the empty string; the key stays.
    temp->resetButton()->click();
    // The key is still there although the reset button goes, so the presence of the key alone
    // cannot tell whether a folder was chosen.
    EXPECT_TRUE(settings().contains(keys::tempFolder));
    EXPECT_EQ(settings().stringValue(keys::tempFolder), "");
    EXPECT_EQ(temp->shownName(), FolderRow::pathAsUserFindsIt(defaultTemp, QDir::homePath()));
    EXPECT_EQ(temp->resetButton(), nullptr);

    // "Choose…" starts in the shown folder and stores what was chosen; cancel keeps all.
    QString startedIn;
    std::optional<QString> answer = QString::fromStdString((root() / "Inbox").string());
    // Stands in for the folder dialog, which would otherwise wait for a user. Both variables are
    // captured by reference: the test reads where the dialog would start, and can change the
    // answer between clicks.
    general.setFolderChooser([&](QWidget*, const QString& start) {
        startedIn = start;
        return answer;
    });
    // Read before the click, because afterwards the row shows the chosen folder instead.
    const QString defaultDownloads = downloads->shownPath();
    EXPECT_TRUE(defaultDownloads.endsWith("/Downloads"));
    downloads->chooseButton()->click();
    EXPECT_EQ(startedIn, defaultDownloads);
    EXPECT_EQ(settings().stringValue(keys::downloadFolder), *answer);
    EXPECT_EQ(downloads->shownName(), "Inbox");
    // An empty optional means the dialog was cancelled. The second click must start in the folder
    // chosen by the first and leave it stored; answer no longer holds that path, so the checks
    // below build it again.
    answer.reset();
    downloads->chooseButton()->click();
    EXPECT_EQ(startedIn, QString::fromStdString((root() / "Inbox").string()));
    EXPECT_EQ(settings().stringValue(keys::downloadFolder), QString::fromStdString((root() / "Inbox").string()));
}

// The home folder is passed in, so the cases give the same result on any machine and for any user.
TEST_F(SettingsViewTest, AFolderPathIsWrittenAsTheUserFindsIt) {
    const QString home = "/home/ann";
    // Paths are tidied as well as shortened: "/home/ann/big disk//tmp/" loses its doubled and its
    // trailing slash, then the leading "/home/ann" becomes "~", which leaves "~/big disk/tmp".
    const std::pair<const char*, const char*> cases[] = {
        {"/home/ann/.cache/com.quorvex.ferrywell.desktop", "~/.cache/com.quorvex.ferrywell.desktop"},
        {"/home/ann", "~"},
        {"/home/ann/", "~"},
        {"/home/ann/big disk//tmp/", "~/big disk/tmp"},
        {"/home/anna/tmp", "/home/anna/tmp"},  // another user's home, not below this one
        {"/mnt/ssd/Transfers", "/mnt/ssd/Transfers"},
        {"/", "/"},
    };
    for (const auto& [path, shown] : cases) EXPECT_EQ(FolderRow::pathAsUserFindsIt(path, home), shown) << path;
    // A home of "/" leaves every path whole rather than writing "~mnt".
    EXPECT_EQ(FolderRow::pathAsUserFindsIt("/mnt/ssd", "/"), "/mnt/ssd");

    // The row shows the default temporary folder below the home as "~/…".
    GeneralSettings general(model());
    const QString defaultTemp = QString::fromStdString(settings().defaultTempRoot().string());
    // The default temporary folder need not lie below the home, and then there is no "~" to
    // expect. The added slash keeps a neighbour such as "/home/anna" from counting as below
    // "/home/ann".
    if (defaultTemp.startsWith(QDir::homePath() + "/")) {
        EXPECT_TRUE(general.tempFolderRow()->shownName().startsWith("~/"))
            << general.tempFolderRow()->shownName().toStdString();
    }
}

TEST_F(SettingsViewTest, TogglesAreBoundLive) {
    GeneralSettings general(model());
    // toggle() finds a box by its visible title, so rewording a title in the tab makes the lookup
    // fail here until this table is changed too.
    const std::pair<const char*, const char*> bound[] = {
        {"Unzip folders after download", keys::unzipAfterDownload},
        {"Auto-download files from my devices", keys::autoDownload},
        {"Show notifications", keys::notifications},
        {"Show in system tray", keys::showMenuBarExtra},
    };
    for (const auto& [title, key] : bound) {
        SCOPED_TRACE(title);
        QCheckBox* toggle = general.toggle(title);
        ASSERT_NE(toggle, nullptr);
        EXPECT_EQ(toggle->isChecked(), settings().boolValue(key));  // the registered default
        toggle->click();
        EXPECT_EQ(settings().boolValue(key), toggle->isChecked());
        // Writes the opposite of what the box shows, so the last check cannot pass on an old
        // state. With a default of true, the click stores false, this line stores true, and the
        // box must be ticked again.
        settings().setValue(key, !toggle->isChecked());
        EXPECT_EQ(toggle->isChecked(), settings().boolValue(key));
    }
}

TEST_F(SettingsViewTest, NotificationsToggleAsksForPermissionOnceAndOnlyAsTheApp) {
    GeneralSettings general(model());
    QCheckBox* toggle = general.toggle("Show notifications");
    // The count below depends on starting ticked: the four clicks then go off, on, off, on.
    ASSERT_TRUE(toggle->isChecked());
    toggle->click();  // off: nothing asked
    EXPECT_EQ(fakes().notifications->permissionRequests, 0);
    toggle->click();  // on
    toggle->click();
    toggle->click();
    // The box was switched on twice, but only the first time asked for permission.
    EXPECT_EQ(fakes().notifications->permissionRequests, 1);
}

TEST_F(SettingsViewTest, AppearanceAppliesEachChoiceAtOnce) {
    GeneralSettings general(model());
    QComboBox* picker = general.appearancePicker();
    ASSERT_EQ(picker->count(), 3);
    EXPECT_EQ(picker->itemText(0), "System");
    EXPECT_EQ(picker->currentIndex(), 0);
    // Taken from the style before any choice is made, as the reference for the "System" entry.
    const QColor systemWindow = QApplication::style()->standardPalette().color(QPalette::Window);
    struct Case {
        int index;
        const char* stored;
    };
    // The picker starts at index 0, and setting a combo box to its current index signals no
    // change, so the first case has to be another one. Dark comes back at the end to show that a
    // theme still applies after a return to "System".
    for (const Case& c : {Case{2, "dark"}, Case{1, "light"}, Case{0, "system"}, Case{2, "dark"}}) {
        SCOPED_TRACE(c.stored);
        picker->setCurrentIndex(c.index);
        EXPECT_EQ(settings().stringValue(keys::theme), c.stored);
        const QColor window = QApplication::palette().color(QPalette::Window);
        if (QString(c.stored) == "dark") {
            // Lightness runs from 0 to 255. The wide bounds leave room to adjust the shades, while
            // the system window colour must match exactly.
            EXPECT_LT(window.lightness(), 100);
        } else if (QString(c.stored) == "light") {
            EXPECT_GT(window.lightness(), 180);
        } else {
            EXPECT_EQ(window, systemWindow);
        }
    }
    // A theme written elsewhere shows in the picker.
    settings().setValue(keys::theme, "light");
    // The loop ended on dark, index 2, so index 1 can only come from the write to the store.
    EXPECT_EQ(picker->currentIndex(), 1);
}

TEST_F(SettingsViewTest, LoginItemFailureShowsItsErrorAndTheRealState) {
    // The real autostart entry, with its folder blocked by a plain file.
    const std::filesystem::path config = root() / "config";
    std::filesystem::create_directories(config);
    std::ofstream(config / "autostart") << "not a folder";
    // The fixture's own model uses the fake login item, so this test takes a copy of the fake
    // platform, swaps in the real one and builds a model of its own. The shared pointer is kept so
    // the test can ask the entry for its true state.
    Platform platform = fakes().platform();
    auto loginItem = std::make_shared<AutostartLoginItem>("/usr/bin/ferrywell");
    platform.loginItem = loginItem;
    AppModel model(platform);

    GeneralSettings general(model);
    QCheckBox* toggle = general.toggle("Launch at login");
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->isChecked());
    // The click ticks the box before the outcome is known; when the entry cannot be written, the
    // box has to go back to off and the error has to stay.
    toggle->click();
    EXPECT_FALSE(loginItem->isEnabled());
    EXPECT_FALSE(toggle->isChecked());  // re-read: still off
    EXPECT_FALSE(general.loginErrorText().isEmpty());
    // Re-reading did not run the handler again, so the error is still there to read.
    general.show();
    settle();
    EXPECT_FALSE(general.loginErrorText().isEmpty());

    // Unblocked: the next change succeeds and clears the error.
    std::filesystem::remove(config / "autostart");
    // The failed attempt left the box off, so this click asks to switch on again. Had it stayed
    // ticked, the same click would ask to switch off.
    toggle->click();
    EXPECT_TRUE(loginItem->isEnabled());
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(general.loginErrorText(), "");

    // Changed elsewhere while the tab was hidden: showing it re-reads the status.
    general.hide();
    loginItem->setEnabled(false);
    general.show();
    settle();
    EXPECT_FALSE(toggle->isChecked());
}

TEST_F(SettingsViewTest, AccountRowsForMeAndPlans) {
    const QString device = "This computer shows as";
    // A user is attached only when an email or a name is given. Passing neither makes an account
    // that is signed in but has no user, which the tab shows as "Signed in".
    auto me = [](std::optional<std::map<QString, QString>> plans, std::optional<QString> email,
                 std::optional<QString> name) {
        MeResponse response;
        response.signedIn = true;
        if (email || name) {
            UserInfo user;
            user.id = "u1";
            user.email = email;
            user.name = name;
            response.user = user;
        }
        response.plans = std::move(plans);
        return response;
    };
    using Rows = QList<std::pair<QString, QString>>;
    const std::pair<QString, QString> defaultLimits[] = {{"Max transfer size", "500 MB"},
                                                         {"Link expiry", "1 hour, 1 day, 3 days"}};
    struct Case {
        const char* what;
        std::optional<MeResponse> me;
        Rows signedInRows;
    };
    // The account row prefers the email, then the name, then "Signed in". Until the account has
    // loaded, the media and upload API rows are left out; once it has, a plan missing from the
    // answer reads "Free". Plan names are recased word by word, so "PRO plus" becomes "Pro Plus".
    const Case cases[] = {
        {"me not loaded yet", std::nullopt, {{"Account", "Signed in"}, {"Transfer plan", "Free"}, {device, deviceLabel()}}},
        {"plans without media or api",
         me(std::map<QString, QString>{{"transfer", "PRO plus"}}, QString("ann@example.com"), QString("Ann")),
         {{"Account", "ann@example.com"},
          {"Transfer plan", "Pro Plus"},
          {"Media plan", "Free"},
          {"Upload API plan", "Free"},
          {device, deviceLabel()}}},
        {"empty plans, name only", me(std::map<QString, QString>{}, std::nullopt, QString("Ann")),
         {{"Account", "Ann"},
          {"Transfer plan", "Free"},
          {"Media plan", "Free"},
          {"Upload API plan", "Free"},
          {device, deviceLabel()}}},
        {"every plan",
         me(std::map<QString, QString>{{"transfer", "team"}, {"media", "CREATOR"}, {"api", "scale"}}, std::nullopt,
            std::nullopt),
         {{"Account", "Signed in"},
          {"Transfer plan", "Team"},
          {"Media plan", "Creator"},
          {"Upload API plan", "Scale"},
          {device, deviceLabel()}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        signIn();
        // Set before the tab is built, so the rows come from its construction. The first case
        // leaves the account empty, which shows that being signed in does not depend on it having
        // loaded.
        ViewTestAccess::setMe(model(), c.me);
        AccountSettings account(model());
        EXPECT_TRUE(account.showsSignedIn());
        Rows expected = c.signedInRows;
        for (const auto& row : defaultLimits) expected.append(row);
        EXPECT_EQ(account.rows(), expected);
        // The tab is not shown in this test, so isVisible() would be false for both buttons.
        // isVisibleTo() tells whether they would appear once the tab does.
        EXPECT_TRUE(account.signOutButton()->isVisibleTo(&account));
        EXPECT_FALSE(account.signInButton()->isVisibleTo(&account));
    }

    // The account's own limits, in ascending order.
    MeResponse limited = me(std::map<QString, QString>{}, std::nullopt, std::nullopt);
    // The first factor is widened because 2 GB is 2147483648 bytes, one more than a 32-bit int
    // holds. The expiries are in seconds and out of order on purpose: 3600, 86400 and 604800 must
    // read 1 hour, 1 day, 7 days.
    limited.limits = Limits{int64_t(2) * 1024 * 1024 * 1024, {604800, 3600, 86400}};
    ViewTestAccess::setMe(model(), limited);
    AccountSettings account(model());
    const Rows rows = account.rows();
    ASSERT_GE(rows.size(), 2);
    EXPECT_EQ(rows[rows.size() - 2], std::make_pair(QString("Max transfer size"), QString("2 GB")));
    EXPECT_EQ(rows.back(), std::make_pair(QString("Link expiry"), QString("1 hour, 1 day, 7 days")));
}

TEST_F(SettingsViewTest, AccountSignedOutAndItsButtons) {
    AccountSettings account(model());
    EXPECT_FALSE(account.showsSignedIn());
    EXPECT_EQ(account.notSignedInText(),
              "Without an account you can send up to 500 MB, with links that last up to 3 days. A free account raises "
              "that to 2 GB and 7 days and turns on the devices inbox.");
    EXPECT_EQ(account.rows().size(), 2);  // the limits are shown signed out too
    EXPECT_TRUE(account.signInButton()->isVisibleTo(&account));
    EXPECT_TRUE(account.upgradeButton()->isVisibleTo(&account));
    account.upgradeButton()->click();
    // Compares the whole list, so a second link opened by the same click would fail too.
    EXPECT_EQ(fakes().urlOpener->opened, QStringList{pricingURL()});

    // Signing in swaps the sections at once.
    signIn();
    EXPECT_TRUE(account.showsSignedIn());
    EXPECT_EQ(account.notSignedInText(), "");
}

TEST_F(SettingsViewTest, AccountTabRefreshesTheAccountEachTimeItIsShown) {
    SettingsView view(model());
    view.show();
    settle();
    // Showing the window may already have asked for the account, so the later counts are measured
    // from here.
    const int before = requestsTo("GET", "/api/me");
    view.tabs()->setCurrentIndex(1);
    ASSERT_TRUE(waitUntil([&] { return requestsTo("GET", "/api/me") == before + 1; }));
    // Selecting the tab that is already current would not show it again, so the test leaves it
    // first.
    view.tabs()->setCurrentIndex(2);
    view.tabs()->setCurrentIndex(1);
    ASSERT_TRUE(waitUntil([&] { return requestsTo("GET", "/api/me") == before + 2; }));
    // Lets the last refresh finish before the view goes.
    waitForIdle();
}

TEST_F(SettingsViewTest, AccountTabPresentsTheSignInSheetWhileASignInRuns) {
    SettingsView view(model());
    view.show();
    view.tabs()->setCurrentIndex(1);
    settle();
    // The presenter stays while sheets come and go, so the sheet is asked for again after every
    // change of state.
    SignInSheetPresenter* presenter = view.account()->sheetPresenter();
    ASSERT_NE(presenter, nullptr);
    EXPECT_EQ(presenter->sheet(), nullptr);

    // A sign-in started anywhere shows the sheet here; the model ending it closes it.
    ViewTestAccess::setSignIn(model(), SignInState::waiting("WXYZ-1234", "https://ferrywell.example/device"));
    // Checked without settling: the sheet has to be there as soon as the state is set. Its closing
    // is checked only after settle().
    ASSERT_NE(presenter->sheet(), nullptr);
    EXPECT_TRUE(presenter->sheet()->isVisible());
    ViewTestAccess::setSignIn(model(), std::nullopt);
    settle();
    EXPECT_EQ(presenter->sheet(), nullptr);

    // Dismissing the sheet cancels the sign-in.
    ViewTestAccess::setSignIn(model(), SignInState::starting());
    ASSERT_NE(presenter->sheet(), nullptr);
    // States reached while it is shown show all their rows, at full height, inside it.
    for (const SignInState& state :
         {SignInState::waiting("WXYZ-1234", "https://ferrywell.example/device"), SignInState::failed("Denied.")}) {
        ViewTestAccess::setSignIn(model(), state);
        settle();
        SignInSheet* sheet = presenter->sheet();
        ASSERT_NE(sheet, nullptr);
        for (QWidget* row : sheet->stateRows()) {
            EXPECT_TRUE(row->isVisible()) << row->metaObject()->className();
            EXPECT_GE(row->height(), row->fontMetrics().height()) << row->metaObject()->className();
            // Maps the row's bottom edge into the sheet: a row at 100 with a height of 20 ends at
            // 120, and the sheet must be at least that tall.
            EXPECT_LE(row->mapTo(sheet, QPoint(0, row->height())).y(), sheet->height()) << row->metaObject()->className();
        }
    }
    // The state is a failed sign-in by now, so the button must clear an attempt that has already
    // ended, not just one still running.
    presenter->sheet()->cancelButton()->click();
    settle();
    EXPECT_FALSE(model().signIn().has_value());
    EXPECT_EQ(presenter->sheet(), nullptr);

    // The "Sign In…" button starts one, and the sheet follows.
    view.account()->signInButton()->click();
    EXPECT_TRUE(model().signIn().has_value());
    EXPECT_NE(presenter->sheet(), nullptr);
    // The button started a sign-in through the model itself, so it is cancelled and its requests
    // are left to finish before the view goes.
    model().cancelSignIn();
    settle();
    waitForIdle();
}

TEST_F(SettingsViewTest, AboutTab) {
    AboutSettings about(model());
    const QStringList texts = about.texts();
    EXPECT_TRUE(texts.contains("Ferrywell"));
    EXPECT_TRUE(texts.contains("Version " + appVersion()));
    EXPECT_TRUE(texts.contains("Free, fast file transfer."));
    EXPECT_TRUE(texts.contains("Ferrywell is made by Quorvex LLC."));
    // The site's link is titled with its host, so the title is taken from the address rather than
    // spelled out here.
    const QString host = QUrl(siteBaseURL()).host();
    const std::pair<QString, QString> links[] = {{host, siteBaseURL()}, {"Terms", termsURL()}, {"Privacy", privacyURL()}};
    for (const auto& [title, url] : links) {
        ASSERT_NE(about.link(title), nullptr) << title.toStdString();
        about.link(title)->click();
        // The fake opener keeps every address it was given, so the newest one belongs to this
        // click.
        EXPECT_EQ(fakes().urlOpener->opened.back(), url);
    }
    // The links stand 16 apart, their titles barely more (a button's margins would push
    // short titles far apart).
    about.resize(520, about.sizeHint().height());
    about.show();
    QCoreApplication::processEvents();
    for (size_t i = 1; i < std::size(links); ++i) {
        const QAbstractButton* left = about.link(links[i - 1].first);
        const QAbstractButton* right = about.link(links[i].first);
        // Measures between the texts, which stand centred in their buttons, not between the
        // buttons. With a left button at 0, 40 wide with a 36 wide title, the text ends at 38.
        // With the right one at 56, 50 wide with a 46 wide title, its text starts at 58. The gap
        // is 20: the 16 between the buttons and 2 of margin on either side.
        const int titleGap = (right->x() + (right->width() - right->fontMetrics().horizontalAdvance(right->text())) / 2) -
                             (left->x() + (left->width() + left->fontMetrics().horizontalAdvance(left->text())) / 2);
        EXPECT_GE(titleGap, 16) << links[i].first.toStdString();
        EXPECT_LE(titleGap, 22) << links[i].first.toStdString();
    }
}

}  // namespace
}  // namespace fw::test
