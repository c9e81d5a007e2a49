/*
 * Checks the names this machine gives itself and the links built on the service's address. Most
 * tests pass fixed input to functions that take everything as arguments, which keeps the results
 * independent of the machine. The last test then ties the argument-free versions to those same
 * functions through the real host name.
 */
#include "service/base_url.h"
#include "service/site_links.h"
#include "text/text_cut.h"

#include <gtest/gtest.h>

namespace fw {
namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

TEST(DeviceLabels, PrefixAndCutToSixtyCharacters) {
    EXPECT_EQ(deviceLabelFor("Studio"), u("Mac · Studio"));
    EXPECT_EQ(signInClientNameFor("Studio"), "Ferrywell for Mac (Studio)");

    const QString sixty = QString(30, 'a') + QString(30, 'b');
    // The prefix takes 6 of the 60 characters, which leaves 54 for the name: all 30 a's and 24 of
    // the b's.
    EXPECT_EQ(deviceLabelFor(sixty), u("Mac · ") + sixty.left(54));
    EXPECT_EQ(characterCount(deviceLabelFor(sixty)), 60);

    // 19 + 41 = 60: the 41st character ends the name and ")" is lost.
    QString fortyFive;
    // The letters run through the alphabet, so a cut one place off gives different text.
    for (int i = 0; i < 45; ++i) fortyFive.append(QChar('A' + i % 26));
    const QString client = signInClientNameFor(fortyFive);
    EXPECT_EQ(client, "Ferrywell for Mac (" + fortyFive.left(41));
    EXPECT_FALSE(client.endsWith(')'));

    // 40 characters fit with the parenthesis (19 + 40 + 1).
    EXPECT_EQ(signInClientNameFor(fortyFive.left(40)), "Ferrywell for Mac (" + fortyFive.left(40) + ")");
}

TEST(DeviceLabels, TheCutNeverSplitsACharacter) {
    // 53 letters, then an accented letter of two units as character 54, then more.
    const QString name = QString(53, 'x') + u("e\u0301") + "zzz";
    EXPECT_EQ(deviceLabelFor(name), u("Mac · ") + QString(53, 'x') + u("e\u0301"));
    // The family is three emoji held together by two joiners, eight UTF-16 units that count as one
    // character. With 6 + 53 before it, it is the 60th and must survive whole.
    const QString emoji = QString(53, 'x') + u("👨‍👩‍👧") + "zzz";
    EXPECT_EQ(deviceLabelFor(emoji), u("Mac · ") + QString(53, 'x') + u("👨‍👩‍👧"));
}

TEST(HostDisplayName, PrettyNameElseHostName) {
    EXPECT_EQ(hostDisplayNameFrom("Ann's Laptop", "ann-laptop"), "Ann's Laptop");
    EXPECT_EQ(hostDisplayNameFrom("", "ann-laptop"), "ann-laptop");
    EXPECT_EQ(deviceLabelFor(hostDisplayNameFrom("", "ann-laptop")), u("Mac · ann-laptop"));
}

TEST(HostDisplayName, ReadsThePrettyNameOfMachineInfo) {
    struct Case {
        const char* contents;
        QString expected;
    };
    // Covers bare, double-quoted and single-quoted values and escaped quotes. The last rows show
    // that the key has to match from the start of its line: a comment or a longer key ending in
    // the same words gives an empty name.
    const Case cases[] = {
        {"PRETTY_HOSTNAME=Plain\n", "Plain"},
        {"PRETTY_HOSTNAME=\"Ann's Laptop\"\n", "Ann's Laptop"},
        {"PRETTY_HOSTNAME='Single quoted'\n", "Single quoted"},
        {"PRETTY_HOSTNAME=\"Say \\\"hi\\\"\"\n", "Say \"hi\""},
        {"ICON_NAME=computer-laptop\nCHASSIS=laptop\nPRETTY_HOSTNAME=\"Zo\xC3\xAB's \xF0\x9F\x92\xBB\"\nDEPLOYMENT=x\n",
         u("Zoë's 💻")},
        {"PRETTY_HOSTNAME=\"\"\n", ""},
        {"ICON_NAME=computer\n", ""},
        {"", ""},
        {"# PRETTY_HOSTNAME=commented\n", ""},
        {"MY_PRETTY_HOSTNAME=other\n", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(prettyHostnameFromMachineInfo(c.contents), c.expected) << c.contents;
}

TEST(AppVersion, BuildVersionElseOneZeroZero) {
    EXPECT_EQ(appVersionFrom("2.3.4"), "2.3.4");
    EXPECT_EQ(appVersionFrom(""), "1.0.0");
    // A null version string is accepted and treated like an empty one.
    EXPECT_EQ(appVersionFrom(nullptr), "1.0.0");
    EXPECT_FALSE(appVersion().isEmpty());
}

TEST(SiteLinks, AllMadeFromTheServiceOrigin) {
    const QString base = QString::fromStdString(serviceBaseURL());
    EXPECT_EQ(siteBaseURL(), base);
    // The paths below start with a slash, so a base that ended in one would double it.
    EXPECT_FALSE(siteBaseURL().endsWith('/'));
    EXPECT_EQ(pricingURL(), base + "/pricing");
    EXPECT_EQ(termsURL(), base + "/legal/terms");
    EXPECT_EQ(privacyURL(), base + "/legal/privacy");
    EXPECT_EQ(updateManifestURL(), base + "/downloads/desktop.json");
    EXPECT_EQ(latestDownloadURL(), base + "/downloads/Ferrywell-mac.zip");
}

TEST(DeviceLabels, ProcessValuesAreMadeFromTheHostName) {
    EXPECT_FALSE(hostDisplayName().isEmpty());
    // The real host name differs between machines, so the result is compared with the function
    // tested above and not with a fixed text.
    EXPECT_EQ(deviceLabel(), deviceLabelFor(hostDisplayName()));
    EXPECT_EQ(signInClientName(), signInClientNameFor(hostDisplayName()));
}

}  // namespace
}  // namespace fw
